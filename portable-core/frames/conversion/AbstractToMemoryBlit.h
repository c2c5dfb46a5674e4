#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// Maps a frame of any library for reading and converts it into a CPU frame
// through the CPU image converter.
class AbstractToMemoryBlit : public CAbstractFrameConversionNode {
public:
    AbstractToMemoryBlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;

    // Whether the step copies the mapped pixels as they are: no sub-trees,
    // the same traits on both sides, plain geometry, and options that ask
    // for nothing.
    bool CopiesUnchanged() const;
};
