#pragma once

#include <cstdint>
#include <string>

#include "platform/metal/MTLPixelFormat.h"
#include "portable-core/frames/metal/shaders/CMetalShaderData.h"
#include "portable-core/imageconversion/CImageConversionPars.h"
#include "portable-core/imageconversion/CImageConversionPlanePars.h"
#include "portable-core/imageconversion/CImageConversionSampleFactors.h"


// Carries a source plane's texel range onto the output plane's.
class CMetalSampleFactors : public CImageConversionSampleFactors {
public:
    CMetalSampleFactors(int32_t sourcePixelFormat, int32_t destPixelFormat);

    // 1 for a plane beyond either format's textures.
    double GetFactor(int sourcePlane, int outputPlane) const override;

    int32_t sourcePlaneCount = 0;
    int32_t destPlaneCount = 0;
    // 0-3 the source planes, 4-7 the destination planes.
    MTLPixelFormat planeFormats[8] = {};
};

// One shader pass of a conversion: what the shader of one output plane
// reads, with which matrix and limits, over which rectangle, and its name.
class CMetalShaderConfig : public CMetalSampleFactors, public CImageConversionPlanePars {
public:
    enum Layout : int32_t { kLayoutBase = 0, kLayoutUYVY = 1, kLayoutYUYV = 2 };

    CMetalShaderConfig(const CImageConversionPars& pars, int outputPlane);

    // "UMVBlit_..." (the render path's fragment function) or
    // "UMVConvert_..." (the compute path's kernel).
    std::string GetFunctionName(bool blit) const;

    CMetalShaderData shaderData{};
    // left, top, right, bottom in the output plane's texels.
    double planeRect[4] = {};
    int32_t layout = kLayoutBase;
    int32_t outputTexelType = 0;
    int32_t sourceTexelTypes[4] = {};
};
