#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/cuda/CCudaOnDeviceSpec.h"
#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/logging/CRelayLogger.h"

// What a texture conversion works out before it launches: the colour
// matrix, the mapping from destination samples to source texels, the clamp
// range of the destination format and the destination cropped to the
// placement the scaling options ask for. Never throws; every refusal is
// logged and leaves valid false.
struct CCudaTransformPars {
    CCudaTransformPars(const CCudaOnDeviceSpec& source, const CCudaOnDeviceSpec& dest,
                       const CAbstractFrameConversion& conversion, const CRelayLoggerPtr& logger);

    CColorSpec::Matrix mMatrix{};
    // x scale, y scale, x offset, y offset.
    float mTexTransform[4] = {};
    CCudaOnDeviceSpec mSource;
    CCudaOnDeviceSpec mDest;
    const CAbstractFrameConversion* mConversion = nullptr;
    int32_t mScalingMode = 0;
    int32_t mClampMin = 0;
    int32_t mClampMax = 0;
    bool mValid = false;
};
