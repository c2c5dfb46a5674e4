/*
 * Quotes the registered cost when the CPU converter can handle the conversion, or -1 to decline,
 * and makes the blit node. Unlike the factory for mappable destinations, it adds no frame type
 * test of its own.
 */
#include "portable-core/frames/conversion/MemoryToMemoryBlitFactory.h"

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CPUConversionConditions.h"
#include "portable-core/frames/conversion/MemoryToMemoryBlit.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"

int32_t MemoryToMemoryBlitFactory::GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter*) const
{
    return CanBlitOnCPU(conversion) ? GetRegisteredCost() : -1;
}

CCountedPtr<CAbstractFrameConversionNode> MemoryToMemoryBlitFactory::MakeNode(const CAbstractFrameConversionNodeArgs& args) const
{
    return MakeNodeOf<MemoryToMemoryBlit>(args);
}
