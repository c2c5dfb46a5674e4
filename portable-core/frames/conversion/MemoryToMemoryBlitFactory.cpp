#include "portable-core/frames/conversion/MemoryToMemoryBlitFactory.h"

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CPUConversionConditions.h"
#include "portable-core/frames/conversion/MemoryToMemoryBlit.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"
#include "portable-core/objects/SafeNew.h"

int32_t MemoryToMemoryBlitFactory::GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter*) const
{
    return CanBlitOnCPU(conversion) ? GetRegisteredCost() : -1;
}

CCountedPtr<CAbstractFrameConversionNode> MemoryToMemoryBlitFactory::MakeNode(const CAbstractFrameConversionNodeArgs& args) const
{
    CCountedPtr<MemoryToMemoryBlit> node;
    const CAbstractFrameConversionNodeFactory* factory = this;
    if (SafeNewLocal(node, args, factory) != 0)
        return nullptr;
    return node;
}
