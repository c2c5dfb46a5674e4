#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// Uploads a CPU frame into an existing CUDA frame of the same format and
// size, plane by plane, under the CUDA device's context lock.
class MemoryToCudaBlit : public CAbstractFrameConversionNode {
public:
    MemoryToCudaBlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
