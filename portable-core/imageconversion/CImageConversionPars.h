#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CImageConversionOptions.h"
#include "portable-core/imageconversion/CImageRect.h"
#include "portable-core/imageconversion/CImageTraits.h"
#include "portable-core/imageconversion/ConversionPlaneTransforms.h"

// What a shader conversion is configured with, worked out on the CPU: the
// colour matrix, both traits (the source with the options' overscan), where
// the picture goes in the destination, the rotation, the resolved scaling
// mode and the range every output component is clamped to.
struct CImageConversionPars {
    CColorSpec::Matrix mConversionMatrix;
    CImageTraits mSourceTraits;
    CImageTraits mDestTraits;
    CImageRect mPlacement;
    int32_t mRotation = kRotationUnchanged;
    // 0 to 20, or kScalingImpossible when the placement does not fit.
    int32_t mResolvedScaling = kScalingNone;
    // 16 to 235 (in every channel) for video-range YUV, else the full range
    // of the destination's component width.
    uint32_t mOutputMin = 0;
    uint32_t mOutputMax = 0;

    CImageConversionPars(const CImageTraits& source, const CImageTraits& destination,
                         const CImageConversionOptions& options);

    // Output texel coordinates of the output plane to the source plane's
    // normalised and texel coordinates (either out may be null); true when
    // the source is scaled, so sampling must filter.
    static bool GetPlaneTransforms(const CImageConversionPars& pars, Matrix3x3* normalised, Matrix3x3* texel,
                                   int sourcePlane, int outputPlane, bool ignorePlacement);
};
