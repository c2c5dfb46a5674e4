#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// Shows a CPU frame's memory in another CPU frame; a pooled source stays
// held (through a mapped block) while the destination lives.
class MemoryToMemoryAlias : public CAbstractFrameConversionNode {
public:
    MemoryToMemoryAlias(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
