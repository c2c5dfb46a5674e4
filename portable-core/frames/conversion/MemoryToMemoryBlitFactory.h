#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

// Makes MemoryToMemoryBlit nodes.
class MemoryToMemoryBlitFactory : public CAbstractFrameConversionNodeFactory {
public:
    using CAbstractFrameConversionNodeFactory::CAbstractFrameConversionNodeFactory;

    // Both sides carry traits the CPU image converter can convert with the
    // options. Else -1.
    int32_t GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter* converter) const override;
    // Null when the node cannot be made.
    CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const override;
};
