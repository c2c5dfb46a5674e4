/*
 * Works out the constants of a conversion in an order where each step feeds the next. The source
 * copy is first narrowed by the field and overscan options, then the scaling rectangle is resolved
 * against it, the destination copy is cropped to that rectangle, and the scales are taken from the
 * two resulting sizes. The early returns leave mValid false even though the matrix, and sometimes
 * the clamp range, are already filled in, so mValid has to be checked before other members are
 * used.
 */
#include "portable-core/frames/cuda/CCudaTransformPars.h"

#include "portable-core/imageconversion/CImageConversionOptions.h"
#include "portable-core/imageconversion/ColorMatrixOperations.h"
#include "portable-core/imageconversion/GetAlignedPlaneRect.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

constexpr const char* kOrigin =
    "CCudaTransformPars::CCudaTransformPars(const CCudaOnDeviceSpec &, const CCudaOnDeviceSpec &, const "
    "CAbstractFrameConversion &, const CRelayLoggerPtr &)";

}  // namespace

CCudaTransformPars::CCudaTransformPars(const CCudaOnDeviceSpec& source, const CCudaOnDeviceSpec& dest,
                                       const CAbstractFrameConversion& conversion, const CRelayLoggerPtr& logger)
    : mSource(source), mDest(dest), mConversion(&conversion)
{
    const CImageConversionOptions& options = conversion.mOptions;
    const CImageTraits& sourceTraits = source.mBufferSpec;
    const CImageTraits& destTraits = dest.mBufferSpec;
    // Brightness, contrast and saturation are folded into the conversion matrix, so they need no
    // step of their own.
    const CColorSpec::Matrix adjustment =
        MakeColorAdjustmentMatrix(options.mBrightness, options.mContrast, options.mSaturation);
    CColorSpec::ComputeConversionMatrix(mMatrix, sourceTraits.mGeometry.mColorSpec, sourceTraits.mFormat,
                                        destTraits.mFormat, destTraits.mGeometry.mColorSpec, adjustment);
    if (dest.mArray) {
        RelayLoggerPrintf(logger, kOrigin, 5, "Cuda module can only handle non-array destination frames.");
        return;
    }
    const int32_t format = destTraits.mFormat.mPixelFormat;
    const int bits = GetBitsPerComponent(format, 0);
    // A format without components counts as 8-bit: a shift by 32 is undefined.
    const int shift = 32 - (bits > 0 && bits <= 32 ? bits : 8);
    if (GetFormatFamily(format) == 'r') {
        // Full range for the component width: 8 bits give a shift of 24 and a maximum of 255, 10
        // bits a shift of 22 and 1023.
        mClampMin = 0;
        mClampMax = static_cast<int32_t>(0xFFFFFFFFu >> shift);
    } else {
        // The repeated byte scales the limits with the width: 8 bits give 16 to 235, 10 bits give
        // 64 to 943.
        mClampMin = static_cast<int32_t>(0x10101010u >> shift);
        mClampMax = static_cast<int32_t>(0xEBEBEBEBu >> shift);
    }
    // Works on mSource, this object's own copy, and must precede ResolveScaling, which reads the
    // picture size from it. Arrays skip this step.
    if (!mSource.mArray)
        CImageConversionOptions::ApplyDropField(options, mSource.mBufferSpec, destTraits, true);
    CImageConversionOptions::ApplyOverscan(options, mSource.mBufferSpec, false);

    CImageRect rect;
    mScalingMode = CImageConversionOptions::ResolveScaling(options, mSource.mBufferSpec, mDest.mBufferSpec, rect,
                                                           options.mRotation, true);
    if (mScalingMode == kScalingImpossible) {
        const int ew = mDest.mBufferSpec.GetEffectiveWidth();
        const int eh = mDest.mBufferSpec.GetEffectiveHeight();
        // The rectangle tells the reasons apart: a 1920x1080 one in a 1280x720 buffer fails the
        // bounds test and gets the last message.
        if (rect.mLeft >= rect.mRight && rect.mTop >= rect.mBottom)
            RelayLoggerPrintf(logger, kOrigin, 5, "Cuda target dest rect is empty.");
        else if (rect.mLeft >= 0 && rect.mRight <= ew && rect.mTop >= 0 && rect.mBottom <= eh)
            RelayLoggerPrintf(logger, kOrigin, 5, "Unknown Cuda scaling adjustment error.");
        else
            RelayLoggerPrintf(logger, kOrigin, 5, "Cuda can't fit %dx%d into a %dx%d buffer as per the given scaling options.",
                              static_cast<int>(rect.mRight - rect.mLeft), static_cast<int>(rect.mBottom - rect.mTop),
                              ew, eh);
        return;
    }
    // Has to come before the destination size is read, so that the scales refer to the placed
    // picture and not to the whole buffer.
    CImageBufferSpec::CropToRect(mDest.mBufferSpec, rect, 0, 0, nullptr);
    const CImageRect margins = GetAlignedPlaneRect(mSource.mBufferSpec);
    const double regionWidth = mSource.mBufferSpec.GetEffectiveWidth() - margins.mLeft - margins.mRight;
    const double regionHeight = mSource.mBufferSpec.GetEffectiveHeight() - margins.mTop - margins.mBottom;
    const double destWidth = mDest.mBufferSpec.GetEffectiveWidth();
    const double destHeight = mDest.mBufferSpec.GetEffectiveHeight();
    // Also keeps the divisions below from dividing by zero.
    if (destWidth <= 0 || destHeight <= 0) {
        RelayLoggerPrintf(logger, kOrigin, 5, "Cuda target dest rect is empty.");
        return;
    }
    // Source texels per destination sample: a 1920x1080 region shown at 1280x720 gives 1.5 for
    // both axes.
    mTexTransform[0] = static_cast<float>(static_cast<double>(static_cast<int>(regionWidth)) / destWidth);
    mTexTransform[1] = static_cast<float>(static_cast<double>(static_cast<int>(regionHeight)) / destHeight);
    // The half moves the origin to the centre of the first texel inside the margin: a left margin
    // of 8 gives 8.5.
    mTexTransform[2] = static_cast<float>(margins.mLeft + 0.5);
    mTexTransform[3] = static_cast<float>(margins.mTop + 0.5);
    mValid = true;
}
