#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// Downloads a CUDA frame into an existing CPU frame of the same format and
// size, plane by plane, under the CUDA device's context lock.
class CudaToMemoryBlit : public CAbstractFrameConversionNode {
public:
    CudaToMemoryBlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
