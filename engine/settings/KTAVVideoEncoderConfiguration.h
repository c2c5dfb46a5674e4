#pragma once

#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVJSONSerializationInterface.h"

#include <cstdint>
#include <string>

// The numbers of the configuration's enumerated fields, which are stored as int32.
enum class KTAVVideoCompression : int32_t { None, H264, HEVC, Auto };
enum class KTAVVideoEncoderPreset : int32_t { Fast, Balanced, Best };
enum class GOPStructure : int32_t { I, IP, IBP };
enum class KTAVH264Profile : int32_t { Baseline, Main, High };

// The complete configuration handed to a video encoder unit.
class KTAVVideoEncoderConfiguration : public KTAVJSONSerializationInterface {
public:
    std::string ToJSON() const override;
    // Reads every key present; -8 when reading failed (fields already taken
    // keep their new values), else 1.
    KTAVResult FromJSON(const std::string& text) override;

    // Every field but the colour primaries and the video range.
    bool IsEqual(const KTAVVideoEncoderConfiguration& other) const;
    // A compressed-video format ('HEVC' for HEVC, 'H264' otherwise) of the
    // size, colour, frame rate and aspect ratio.
    KTAVVideoFormat GetVideoFormat() const;
    // bitrate = mbps x 1024 x 1024; with clamp not above the maximum.
    void SetBitRateMbps(bool clampToMaximum, double mbps);
    // Width and height at least 16, bit rate at least 1000, compression not None.
    bool IsValid() const;
    // With keepAspect the width follows from the aspect ratio (kept when the
    // aspect height is 0).
    void SetHeight(int32_t height, bool keepAspect);
    // height x aspect width / (width x aspect height).
    double GetPixelAspectRatio() const;
    // "1920x1080@60fps (H264): 19.1 Mbps (max. 34.3 Mbps)", numbers at three
    // significant digits; details add ", GOP: 15, Quality: 0 {Fast, Balanced, Best}".
    std::string ToString(bool withDetails) const;

    std::string mCommandLine;
    int32_t mWidth = 1920;
    int32_t mHeight = 1080;
    int32_t mAspectWidth = 16;
    int32_t mAspectHeight = 9;
    double mFramerateFps = 60.0;
    // 0 None, 1 H264, 2 HEVC, 3 Auto.
    int32_t mCompression = 1;
    // 0 Fast, 1 Balanced, 2 Best.
    int32_t mQualityPreset = 0;
    bool mCBR = true;
    int64_t mBitrateBps = 20000000;
    int64_t mMaxBitrateBps = 36000000;
    bool mConstQpFor4kHevc = false;
    int64_t mGOPLength = 15;
    // 0 I, 1 IP, 2 IBP.
    int32_t mGOPStructure = 1;
    int64_t mLevel = 42;
    // 0 Baseline, 1 Main, 2 High.
    int32_t mProfile = 2;
    double mHorizontalCropping = 0.0;
    double mVerticalCropping = 0.0;
    int32_t mColorPrimaries = 0;
    int32_t mVideoRange = -1;
};
