/*
 * Offers the alias node at its registered cost when the conversion and the source's frame type
 * both allow it, and builds the node on request.
 */
#include "portable-core/frames/conversion/AbstractToMemoryAliasFactory.h"

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CPUConversionConditions.h"
#include "portable-core/frames/conversion/AbstractToMemoryAlias.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"

int32_t AbstractToMemoryAliasFactory::GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter*) const
{
    const CAbstractFrameSpec& source = conversion.GetSource().mSpec;
    // The && binds tighter than the ?:, so both tests together choose between cost and -1.
    return CanAliasOnCPU(conversion) &&
        IsMappableFrameType(source.GetType(), source.GetSubtype(), 1) ? GetRegisteredCost() : -1;
}

CCountedPtr<CAbstractFrameConversionNode> AbstractToMemoryAliasFactory::MakeNode(const CAbstractFrameConversionNodeArgs& args) const
{
    return MakeNodeOf<AbstractToMemoryAlias>(args);
}
