#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// Maps a frame of any library for writing and fills it from a CPU frame
// through the CPU image converter.
class MemoryToAbstractBlit : public CAbstractFrameConversionNode {
public:
    MemoryToAbstractBlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
