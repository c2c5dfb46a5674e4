#include "portable-core/frames/cuda/AbstractToCudaAliasFactory.h"

#include "portable-core/frames/cuda/AbstractToCudaAlias.h"
#include "portable-core/objects/SafeNew.h"

CCountedPtr<CAbstractFrameConversionNode> AbstractToCudaAliasFactory::MakeNode(
    const CAbstractFrameConversionNodeArgs& args) const
{
    CCountedPtr<AbstractToCudaAlias> node;
    const CAbstractFrameConversionNodeFactory* factory = this;
    if (SafeNewLocal(node, args, factory) != 0)
        return nullptr;
    return node;
}
