/*
 * Offers a node that fills a frame of another library from a CPU frame. It quotes the registered
 * cost when the destination type can be mapped and the CPU can convert the pixels, and otherwise
 * declines with -1.
 */
#include "portable-core/frames/conversion/MemoryToAbstractBlitFactory.h"

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CPUConversionConditions.h"
#include "portable-core/frames/conversion/MemoryToAbstractBlit.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"

int32_t MemoryToAbstractBlitFactory::GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter*) const
{
    const CAbstractFrameSpec& dest = conversion.GetDest().mSpec;
    // The frame type is tested first, so CanBlitOnCPU is not asked about a destination that fails
    // the mapping test.
    return IsMappableFrameType(dest.GetType(), dest.GetSubtype(), 2) && CanBlitOnCPU(conversion) ? GetRegisteredCost() : -1;
}

CCountedPtr<CAbstractFrameConversionNode> MemoryToAbstractBlitFactory::MakeNode(const CAbstractFrameConversionNodeArgs& args) const
{
    return MakeNodeOf<MemoryToAbstractBlit>(args);
}
