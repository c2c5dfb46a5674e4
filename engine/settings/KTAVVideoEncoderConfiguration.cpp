/*
 * Keeps one video encoder's settings, saves and loads them as JSON, and derives from them a video
 * format, a width, a pixel aspect ratio and a line of text. The state is a set of plain public
 * fields that the methods read or write directly. Loading and the setters do not check the outcome
 * as a whole; IsValid is a separate question for the caller to ask.
 */
#include "engine/settings/KTAVVideoEncoderConfiguration.h"

#include "engine/buffers/KTAVNameTables.h"
#include "engine/settings/KTAVSettingsJSON.h"
#include "portable-core/geometry/KTCSizeInteger.h"

#include <cmath>
#include <exception>
#include <sstream>

namespace {

// An enumerated field takes the low 32 bits of the value, only when present.
void ReadEnumeration(const TJSON& json, const char* key, int32_t& field)
{
    // The value goes through a 64-bit local because the field is only 32 bits wide. The range of
    // the enumeration is not checked: 7 is stored as 7, 4294967295 becomes -1, and -1 stays -1.
    int64_t value = 0;
    if (ReadJSONInt(json, key, value).Succeeded())
        field = static_cast<int32_t>(static_cast<uint32_t>(value));
}

} // namespace

std::string KTAVVideoEncoderConfiguration::ToJSON() const
{
    TJSON json;
    json.SetString("commandLine", mCommandLine);
    WriteJSONSize(json, "size", mWidth, mHeight);
    WriteJSONSize(json, "aspectRatio", mAspectWidth, mAspectHeight);
    json.SetDouble("framerateFps", mFramerateFps);
    json.SetInt("compression", mCompression);
    // The Info entries are for people reading the JSON and are not read back. Their names stand in
    // the order of the enumerations' numbers, so a change there has to be repeated here.
    json.SetString("compressionInfo", "KTAVVideoCompression { None, H264, HEVC, Auto }");
    json.SetInt("qualityPreset", mQualityPreset);
    json.SetString("qualityPresetInfo", "KTAVVideoEncoderPreset{ Fast, Balanced, Best }");
    json.SetBool("cbr", mCBR);
    json.SetInt("bitrateBps", mBitrateBps);
    json.SetInt("maxBitrateBps", mMaxBitrateBps);
    json.SetBool("constQpFor4kHevc", mConstQpFor4kHevc);
    json.SetInt("gopLength", mGOPLength);
    json.SetInt("gopStructure", mGOPStructure);
    json.SetString("gopStructureInfo", "GOPStructure { I, IP, IBP }");
    json.SetInt("profile", mProfile);
    json.SetString("profileInfo", "KTAVH264Profile { Baseline, Main, High }");
    json.SetInt("level", mLevel);
    json.SetDouble("horizontalCropping", mHorizontalCropping);
    json.SetDouble("verticalCropping", mVerticalCropping);
    json.SetInt("colorPrimaries", mColorPrimaries);
    json.SetInt("videoRange", mVideoRange);
    return json.ToString(nullptr);
}

KTAVResult KTAVVideoEncoderConfiguration::FromJSON(const std::string& text)
{
    try {
        // Parsing comes before the first field, so an exception from here leaves every field as it
        // was; one from a later read does not.
        const TJSON json(text);
        ReadJSONString(json, "commandLine", mCommandLine);
        ReadJSONSize(json, "size", mWidth, mHeight);
        ReadJSONSize(json, "aspectRatio", mAspectWidth, mAspectHeight);
        ReadJSONDouble(json, "framerateFps", mFramerateFps);
        ReadEnumeration(json, "compression", mCompression);
        ReadEnumeration(json, "qualityPreset", mQualityPreset);
        ReadJSONBool(json, "cbr", mCBR);
        ReadJSONInt(json, "bitrateBps", mBitrateBps);
        ReadJSONInt(json, "maxBitrateBps", mMaxBitrateBps);
        ReadJSONBool(json, "constQpFor4kHevc", mConstQpFor4kHevc);
        ReadJSONInt(json, "gopLength", mGOPLength);
        ReadEnumeration(json, "gopStructure", mGOPStructure);
        ReadEnumeration(json, "profile", mProfile);
        ReadJSONInt(json, "level", mLevel);
        ReadJSONDouble(json, "horizontalCropping", mHorizontalCropping);
        ReadJSONDouble(json, "verticalCropping", mVerticalCropping);
        ReadEnumeration(json, "colorPrimaries", mColorPrimaries);
        ReadEnumeration(json, "videoRange", mVideoRange);
    } catch (const std::exception&) {
        return KTAVResult::ErrInvalidParameter;
    }
    return KTAVResult::Ok;
}

bool KTAVVideoEncoderConfiguration::IsEqual(const KTAVVideoEncoderConfiguration& other) const
{
    // Floating-point fields are compared exactly, so a configuration whose frame rate is not a
    // number differs even from itself.
    return mCommandLine == other.mCommandLine && mWidth == other.mWidth && mHeight == other.mHeight &&
           mAspectWidth == other.mAspectWidth && mAspectHeight == other.mAspectHeight &&
           mFramerateFps == other.mFramerateFps && mCompression == other.mCompression &&
           mQualityPreset == other.mQualityPreset && mCBR == other.mCBR && mBitrateBps == other.mBitrateBps &&
           mMaxBitrateBps == other.mMaxBitrateBps && mConstQpFor4kHevc == other.mConstQpFor4kHevc &&
           mGOPLength == other.mGOPLength && mGOPStructure == other.mGOPStructure && mLevel == other.mLevel &&
           mProfile == other.mProfile && mHorizontalCropping == other.mHorizontalCropping &&
           mVerticalCropping == other.mVerticalCropping;
}

KTAVVideoFormat KTAVVideoEncoderConfiguration::GetVideoFormat() const
{
    // Only the number for HEVC gives HEVC; None, Auto and unknown numbers all end as H264.
    const KTAVFourCC fourCC = mCompression == static_cast<int32_t>(KTAVVideoCompression::HEVC) ? KTAVMakeFourCC("HEVC") : KTAVMakeFourCC("H264");
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(mWidth, mHeight), fourCC, mColorPrimaries, mFramerateFps);
    format.mAspectNumerator = mAspectWidth;
    format.mAspectDenominator = mAspectHeight;
    return format;
}

void KTAVVideoEncoderConfiguration::SetBitRateMbps(bool clampToMaximum, double mbps)
{
    // A megabit here is 1048576 bits, the same unit ToString divides by: 20 becomes 20971520.
    // Not-a-number becomes 0.
    const double bps = std::trunc(mbps * 1024 * 1024);
    // Out-of-range values saturate rather than overflow the conversion.
    mBitrateBps = std::isnan(bps) ? 0 : bps >= 9.2e18 ? INT64_MAX : bps <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(bps);
    // Both sides are compared in whole units of 1024 bits. With a maximum of 36000000, a rate of
    // 36000767 is kept and 36000768 is cut to the maximum.
    if (clampToMaximum && mBitrateBps / 1024 > mMaxBitrateBps / 1024)
        mBitrateBps = mMaxBitrateBps;
}

bool KTAVVideoEncoderConfiguration::IsValid() const
{
    // Auto passes; the frame rate, aspect ratio and maximum bit rate are not looked at.
    return mWidth >= 16 && mHeight >= 16 && mBitrateBps >= 1000 && mCompression != static_cast<int32_t>(KTAVVideoCompression::None);
}

void KTAVVideoEncoderConfiguration::SetHeight(int32_t height, bool keepAspect)
{
    // The height is stored unchecked. The width is rounded towards zero: at 16:9 a height of 720
    // gives 1280, and 1000 gives 1777.
    mHeight = height;
    // A zero aspect height would divide by zero; the width then stays. The
    // product is taken in 64 bits, where a 32-bit one could overflow.
    if (keepAspect && mAspectHeight != 0)
        mWidth = static_cast<int32_t>(static_cast<int64_t>(height) * mAspectWidth / mAspectHeight);
}

double KTAVVideoEncoderConfiguration::GetPixelAspectRatio() const
{
    // Converting before multiplying keeps the products out of 32-bit arithmetic. 1440x1080 shown
    // at 16:9 gives 17280 / 12960 = 1.333; 1920x1080 gives 1.
    return static_cast<double>(mHeight) * mAspectWidth / (static_cast<double>(mWidth) * mAspectHeight);
}

std::string KTAVVideoEncoderConfiguration::ToString(bool withDetails) const
{
    std::ostringstream text;
    // Three significant digits, not three decimals: 59.94 is written as 59.9, and 1000 as 1e+03.
    text.precision(3);
    text << KTCSizeInteger{mWidth, mHeight}.ToString() << "@" << mFramerateFps << "fps"
         << " (" << KTAVGetVideoCodecName(mCompression) << ")"
         << ": " << mBitrateBps / 1048576.0 << " Mbps "
         << "(max. " << mMaxBitrateBps / 1048576.0 << " Mbps)";
    if (withDetails)
        text << ", GOP: " << mGOPLength << ", Quality: " << mQualityPreset << " {Fast, Balanced, Best}";
    return text.str();
}
