/*
 * Offers the blit node at its registered cost for sources of a mappable type that the CPU can
 * blit, and builds the node on request.
 */
#include "portable-core/frames/conversion/AbstractToMemoryBlitFactory.h"

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CPUConversionConditions.h"
#include "portable-core/frames/conversion/AbstractToMemoryBlit.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"

int32_t AbstractToMemoryBlitFactory::GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter*) const
{
    const CAbstractFrameSpec& source = conversion.GetSource().mSpec;
    // The frame type is looked up first, so CanBlitOnCPU is asked only about mappable sources;
    // failing either gives -1.
    return IsMappableFrameType(source.GetType(), source.GetSubtype(), 1) && CanBlitOnCPU(conversion) ? GetRegisteredCost() : -1;
}

CCountedPtr<CAbstractFrameConversionNode> AbstractToMemoryBlitFactory::MakeNode(const CAbstractFrameConversionNodeArgs& args) const
{
    return MakeNodeOf<AbstractToMemoryBlit>(args);
}
