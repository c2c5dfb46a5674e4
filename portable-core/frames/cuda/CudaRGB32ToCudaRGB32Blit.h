#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// 32-bit RGB to the same format between CUDA frames of one device, scaled
// through a texture slot; a copy of each texel when no colour changes.
class CudaRGB32ToCudaRGB32Blit : public CAbstractFrameConversionNode {
public:
    CudaRGB32ToCudaRGB32Blit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
