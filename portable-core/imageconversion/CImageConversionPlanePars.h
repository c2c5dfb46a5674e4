#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CImageConversionPars.h"
#include "portable-core/imageconversion/CImageConversionSampleFactors.h"
#include "portable-core/imageconversion/ConversionPlaneTransforms.h"

// Flags of ConfigureConversionPlane.
constexpr int kPlaneParsNormalisedWhenFiltering = 1;
constexpr int kPlaneParsNormalisedOtherwise = 2;
constexpr int kPlaneParsIgnorePlacement = 4;

// How one output plane of a shader conversion is computed: which source
// planes feed it, its part of the colour matrix, and per feeding plane the
// transform from output texels to that plane's texture coordinates.
struct CImageConversionPlanePars {
    int32_t mOutputPlane = 0;
    // The feeding planes' colour-channel counts as decimal digits, in feeding
    // order (12: a one-channel plane, then a two-channel one).
    int32_t mSourceChannelDigits = 0;
    int32_t mSourceCount = 0;
    // Plane indices, ascending.
    int32_t mSourcePlanes[4] = {};
    // Row-major like the conversion matrix: a row per source channel, a
    // column per output channel of this plane.
    CColorSpec::Matrix mPlaneMatrix{};
    // One per feeding plane, in the order of mSourcePlanes; unused ones are 0.
    Matrix3x3 mTexTransforms[4] = {};
    bool mNeedsFiltering = false;
    bool mHasMatrix = false;
};

// Fills the plane pars of one output plane; the flags choose normalised or
// texel coordinates and whether the placement is ignored.
void ConfigureConversionPlane(CImageConversionPlanePars& planePars, const CImageConversionPars& pars,
                              const CImageConversionSampleFactors& factors, int outputPlane, int flags);
