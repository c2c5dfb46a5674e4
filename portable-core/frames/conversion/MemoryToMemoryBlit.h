#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// Converts the pixels of one CPU frame into another through the CPU image
// converter.
class MemoryToMemoryBlit : public CAbstractFrameConversionNode {
public:
    MemoryToMemoryBlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
