#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// 32-bit RGB to semi-planar 4:2:0 between CUDA frames of one device, scaled
// through one of the three texture slots.
class CudaRGB32ToCudaSemiPlanarTexBlit : public CAbstractFrameConversionNode {
public:
    CudaRGB32ToCudaSemiPlanarTexBlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
