/*
 * Builds the alias node through the base class's MakeNodeOf, passing the arguments on unchanged.
 */
#include "portable-core/frames/cuda/AbstractToCudaAliasFactory.h"

#include "portable-core/frames/cuda/AbstractToCudaAlias.h"

CCountedPtr<CAbstractFrameConversionNode> AbstractToCudaAliasFactory::MakeNode(
    const CAbstractFrameConversionNodeArgs& args) const
{
    return MakeNodeOf<AbstractToCudaAlias>(args);
}
