#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// Maps a frame of any library for writing and fills it from a CPU frame
// through the CPU image converter.
class MemoryToAbstractBlit : public CAbstractFrameConversionNode {
public:
    MemoryToAbstractBlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
    // Behind a step that copies a mapped frame unchanged into CPU memory
    // (AbstractToMemoryBlit), converts from the mapped source frame itself:
    // the pixels this node would read from the copy. Both frames are mapped
    // at once, so only frames that can be (distinct mapping identities) are
    // taken, and only when their planes do not overlap; any map that cannot
    // be had at once, or anything unusual, leaves the run to the two steps.
    bool PerformWithSourceNode(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                               const CAbstractFramePtr& destination) const override;
};
