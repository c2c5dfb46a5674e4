#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// BGRA to NV12 between CUDA frames of one device and one size: the fixed
// BT.601 kernels for the default colour spec, else the matrix kernels.
class CudaBGRAToCudaNV12PlainBlit : public CAbstractFrameConversionNode {
public:
    CudaBGRAToCudaNV12PlainBlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
