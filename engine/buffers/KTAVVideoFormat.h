#pragma once

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaFormat.h"
#include "engine/buffers/KTAVVideoFrameRateFps100.h"

#include <cstdint>
#include <memory>

// The format of a video buffer, raw or compressed. Bits per pixel, stride
// and the RGB flag always follow from the FourCC and the width.
class KTAVVideoFormat : public KTAVMediaFormat {
public:
    // No FourCC yet; the RGB flag is set until the first SetFourCC.
    KTAVVideoFormat() = default;
    // size: the width in the low 32 bits, the height in the high 32 bits.
    KTAVVideoFormat(uint64_t size, KTAVFourCC fourCC, int32_t colorValue, KTAVVideoFrameRateFps_t frameRate);
    KTAVVideoFormat(const KTAVVideoFormat&) = default;
    KTAVVideoFormat& operator=(const KTAVVideoFormat&) = default;
    ~KTAVVideoFormat() override = default;

    // The size argument of the constructor.
    static constexpr uint64_t MakeSize(int32_t width, int32_t height)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(width))
            | static_cast<uint64_t>(static_cast<uint32_t>(height)) << 32;
    }

    // Stores the code and derives bits per pixel, stride (from the current
    // width) and the RGB flag; an unknown code gives 0 and 0.
    void SetFourCC(KTAVFourCC fourCC);

    // False for an empty pointer or a format that is not video.
    bool IsEqual(const std::shared_ptr<KTAVMediaFormat>& other) const override;
    // Everything but the opaque word and the RGB flag; frame rates are
    // compared in whole hundredths.
    bool operator==(const KTAVVideoFormat& other) const;
    bool operator!=(const KTAVVideoFormat& other) const { return !(*this == other); }

    // Whether a buffer of this format needs scaling or conversion to become
    // other: sizes differ, FourCCs differ (when asked), or this is interlaced.
    bool DiffersFrom(const KTAVVideoFormat& other, bool compareFourCC) const;

    // A progressive copy: interlace flags cleared, a single field's height
    // (720x288, 720x240, 1920x540) doubled. A progressive format is returned
    // unchanged.
    KTAVVideoFormat GetProgressiveFormat() const;

    KTAVFourCC mFourCC = 0;
    int32_t mBitsPerPixel = 0;
    int32_t mStride = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    KTAVVideoFrameRateFps100 mFrameRate;
    int32_t mAspectNumerator = 16;
    int32_t mAspectDenominator = 9;
    // 601, 709 or 2020; 0 when none is given.
    int32_t mColorValue = 0;
    // The force-change flag: compared by equality and cleared with the
    // interlace flags; nothing in the engine sets it, a source reports a set
    // one and clears it on every buffer it hands out.
    uint8_t mFirstFlag = 0;
    uint8_t mInterlaced = 0;
    uint8_t mFieldOrder = 0;
    bool mFullRange = true;
};

using KTAVVideoFormatPtr = std::shared_ptr<KTAVVideoFormat>;
