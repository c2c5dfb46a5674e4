/*
 * Derives the layout values of a video format from its FourCC and compares formats. The
 * constructor and SetFourCC both go through DeriveFromFourCC, which keeps bits per pixel, stride
 * and the range flag in step with the code. The public fields can be changed directly, so whoever
 * changes mWidth must call SetFourCC again to get a matching stride.
 */
#include "engine/buffers/KTAVVideoFormat.h"

#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

struct Derived {
    int32_t bitsPerPixel;
    int32_t stride;
    bool rgb;
};

Derived DeriveFromFourCC(KTAVFourCC fourCC, int32_t width)
{
    // Unsigned, so a huge width wraps in the multiplications instead of causing signed overflow.
    const uint32_t w = static_cast<uint32_t>(width);
    auto packed = [w](uint32_t bits, bool rgb) {
        return Derived{static_cast<int32_t>(bits), static_cast<int32_t>(w * bits / 8), rgb};
    };
    switch (fourCC) {
    case KTAVMakeFourCC("P010"):
        // 16-bit samples in 4:2:0: the stride is one Y row of two bytes per pixel, and chroma adds
        // half as much again, hence 24 bits. 1920x1080 takes 1920 x 1080 x 24 / 8 = 6220800 bytes.
        return {24, static_cast<int32_t>(2 * w), false};
    case KTAVMakeFourCC("I420"):
    case KTAVMakeFourCC("NV12"):
    case KTAVMakeFourCC("YV12"):
    case KTAVMakeFourCC("IYUV"):
        // The stride covers a Y row only; the 12 bits include the chroma, a quarter sample each of
        // Cb and Cr per pixel.
        return {12, static_cast<int32_t>(w), false};
    case KTAVMakeFourCC("YUY2"):
    case KTAVMakeFourCC("UYVY"):
        return packed(16, false);
    case KTAVMakeFourCC("RGB3"):
    case KTAVMakeFourCC("BGR3"):
        return packed(24, true);
    case KTAVMakeFourCC("RGB6"):
        return packed(64, true);
    case KTAVMakeFourCC("RGBA"):
    case KTAVMakeFourCC("BGRA"):
        return packed(32, true);
    case KTAVMakeFourCC("H264"):
    case KTAVMakeFourCC("H265"):
    case KTAVMakeFourCC("HEVC"):
        // Compressed data has no rows, so the stride is 0. The 24 bits still give a buffer sized
        // from the format three bytes per pixel.
        return {24, 0, false};
    // Zero means no FourCC yet and passes without an assertion, unlike an unknown code.
    case 0:
        return {0, 0, false};
    default:
        KTAVAssertionFailed();
        return {0, 0, false};
    }
}

} // namespace

KTAVVideoFormat::KTAVVideoFormat(uint64_t size, KTAVFourCC fourCC, int32_t colorValue,
                                 KTAVVideoFrameRateFps_t frameRate)
    : mWidth(static_cast<int32_t>(static_cast<uint32_t>(size)))
    , mHeight(static_cast<int32_t>(static_cast<uint32_t>(size >> 32)))
    , mFrameRate(frameRate)
    , mColorValue(colorValue)
{
    SetFourCC(fourCC);
}

// Overwrites mFullRange too, so a range that differs from the derived one has to be set after this
// call.
void KTAVVideoFormat::SetFourCC(KTAVFourCC fourCC)
{
    const Derived d = DeriveFromFourCC(fourCC, mWidth);
    mFourCC = fourCC;
    mBitsPerPixel = d.bitsPerPixel;
    mStride = d.stride;
    mFullRange = d.rgb;
}

bool KTAVVideoFormat::IsEqual(const std::shared_ptr<KTAVMediaFormat>& other) const
{
    // The cast of an empty pointer gives null, so both false cases end in one test.
    const auto* video = dynamic_cast<const KTAVVideoFormat*>(other.get());
    return video != nullptr && *this == *video;
}

bool KTAVVideoFormat::operator==(const KTAVVideoFormat& other) const
{
    // The 1001 tolerance is off: 30000/1001 (2997 hundredths) and 30 (3000) make two formats
    // unequal.
    return mWidth == other.mWidth && mHeight == other.mHeight
        && KTAVVideoFrameRateFpsExact::IsEqual(mFrameRate.GetRate(), other.mFrameRate.GetRate(), false)
        && mAspectNumerator == other.mAspectNumerator && mAspectDenominator == other.mAspectDenominator
        && mFourCC == other.mFourCC && mBitsPerPixel == other.mBitsPerPixel && mColorValue == other.mColorValue
        && mStride == other.mStride && mInterlaced == other.mInterlaced && mFirstFlag == other.mFirstFlag
        && mFieldOrder == other.mFieldOrder;
}

// Not symmetric: only this format's interlace flag counts. An interlaced format differs even from
// an identical one.
bool KTAVVideoFormat::DiffersFrom(const KTAVVideoFormat& other, bool compareFourCC) const
{
    return mWidth != other.mWidth || mHeight != other.mHeight || (compareFourCC && mFourCC != other.mFourCC)
        || mInterlaced != 0;
}

KTAVVideoFormat KTAVVideoFormat::GetProgressiveFormat() const
{
    KTAVVideoFormat progressive(*this);
    if (mInterlaced == 0) {
        KTAVAssertionFailed();
        return progressive;
    }
    progressive.mFirstFlag = 0;
    progressive.mInterlaced = 0;
    progressive.mFieldOrder = 0;
    // These sizes hold one field, so 720x288 becomes 720x576 and 1920x540 becomes 1920x1080. Other
    // interlaced sizes keep their height. The width never changes, so the copied stride stays
    // right.
    const bool singleField = (mWidth == 720 && (mHeight == 288 || mHeight == 240)) || (mWidth == 1920 && mHeight == 540);
    if (singleField)
        progressive.mHeight = mHeight * 2;
    return progressive;
}
