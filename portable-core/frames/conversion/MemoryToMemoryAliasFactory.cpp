/*
 * Quotes the registered cost for conversions that CanAliasOnCPU accepts, or -1 to decline, and
 * makes the alias node. Only the conversion is judged here; the frames themselves are checked when
 * the node runs.
 */
#include "portable-core/frames/conversion/MemoryToMemoryAliasFactory.h"

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CPUConversionConditions.h"
#include "portable-core/frames/conversion/MemoryToMemoryAlias.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"

int32_t MemoryToMemoryAliasFactory::GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter*) const
{
    return CanAliasOnCPU(conversion) ? GetRegisteredCost() : -1;
}

CCountedPtr<CAbstractFrameConversionNode> MemoryToMemoryAliasFactory::MakeNode(const CAbstractFrameConversionNodeArgs& args) const
{
    return MakeNodeOf<MemoryToMemoryAlias>(args);
}
