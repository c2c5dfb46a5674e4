#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// NV12 to BGRA between CUDA frames of one device and one size through the
// matrix kernel.
class CudaNV12ToCudaBGRABlit : public CAbstractFrameConversionNode {
public:
    CudaNV12ToCudaBGRABlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
