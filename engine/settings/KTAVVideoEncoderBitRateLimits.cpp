/*
 * Works out the lowest and highest bit rate for a video format and encoder type, and turns a
 * quality into a rate between them or a rate back into a quality. The lower end comes from a
 * default scaled by pixel rate, the upper end from a table chosen by line count and frame rate.
 * Both read the public members afresh on each call, so nothing has to be recalculated after JSON
 * or a map of maxima has changed them.
 */
#include "engine/settings/KTAVVideoEncoderBitRateLimits.h"

#include "engine/settings/KTAVSettingsJSON.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Limits = KTAVVideoEncoderBitRateLimits;

// The stored members in the order they are written.
const std::vector<std::pair<const char*, double Limits::*>>& StoredMembers()
{
    // The order matters beyond the written text: IsEqual skips the first four entries by index and
    // takes the rest as maxima. The keys are also what FromJSON looks up, so a changed spelling
    // would leave that member unread in text stored earlier.
    static const std::vector<std::pair<const char*, double Limits::*>> members = {
        {"defaultospreysPlusBitrateMbps", &Limits::mDefaultOspreySPlusBitRateMbps},
        {"defaultH264BitRateMbpsAt2160p60", &Limits::mDefaultH264BitRateMbpsAt2160p60},
        {"factorForHEVC10Bit_v2", &Limits::mFactorForHEVC10Bit},
        {"factorForMinimum", &Limits::mFactorForMinimum},
        {"maxBitRateMbpsAt2160p60", &Limits::mMaxBitRateMbpsAt2160p60},
        {"maxBitRateMbpsAt2160p30", &Limits::mMaxBitRateMbpsAt2160p30},
        {"maxBitRateMbpsAt1440p60", &Limits::mMaxBitRateMbpsAt1440p60},
        {"maxBitRateMbpsAt1440p30", &Limits::mMaxBitRateMbpsAt1440p30},
        {"maxBitRateMbpsAt1080p60", &Limits::mMaxBitRateMbpsAt1080p60},
        {"maxBitRateMbpsAt1080p30", &Limits::mMaxBitRateMbpsAt1080p30},
        {"maxBitRateMbpsAt720p60", &Limits::mMaxBitRateMbpsAt720p60},
        {"maxBitRateMbpsAt720p30", &Limits::mMaxBitRateMbpsAt720p30},
    };
    return members;
}

// The encoder that runs on the capture device itself.
constexpr int kDeviceEncoderType = static_cast<int>(KTAVVideoEncoderType::LumicapOspreySPlus);

// 3840 x 2160 x 60: the pixel rate the defaults are given for.
constexpr double kPixelRateAt2160p60 = 497664000.0;

// H.265 and HEVC count as HEVC; anything but these and H.264 fails a check.
bool IsHEVC(const KTAVVideoFormat& format)
{
    switch (format.mFourCC) {
    case KTAVMakeFourCC("H264"):
        return false;
    case KTAVMakeFourCC("H265"):
    case KTAVMakeFourCC("HEVC"):
        return true;
    default:
        KTAVAssertionFailed();
        return false;
    }
}

// The default bit rate at 3840x2160, 60 fps, for an encoder type.
double DefaultAt2160p60(const Limits& limits, int encoderType)
{
    return encoderType == kDeviceEncoderType ? limits.mDefaultOspreySPlusBitRateMbps
                                             : limits.mDefaultH264BitRateMbpsAt2160p60;
}

} // namespace

std::string KTAVVideoEncoderBitRateLimits::ToJSON() const
{
    TJSON json;
    for (const auto& [key, member] : StoredMembers())
        json.SetDouble(key, this->*member);
    return json.ToString(nullptr);
}

KTAVResult KTAVVideoEncoderBitRateLimits::FromJSON(const std::string& text)
{
    const TJSON json(text);
    for (const auto& [key, member] : StoredMembers())
        ReadJSONDouble(json, key, this->*member);
    return KTAVResult::Ok;
}

KTAVResult KTAVVideoEncoderBitRateLimits::SetMaxBitRates(const std::map<std::string, double>& maxima)
{
    if (maxima.empty())
        return KTAVResult::ErrInvalidParameter;
    // Maxima are written as their keys are found, in this order. A map without 1440p60 has thus
    // already replaced 1080p30, 1080p60 and 1440p30 when the error returns; keys not in this table
    // are ignored.
    const std::pair<const char*, double Limits::*> table[] = {
        {"1080p30", &Limits::mMaxBitRateMbpsAt1080p30}, {"1080p60", &Limits::mMaxBitRateMbpsAt1080p60},
        {"1440p30", &Limits::mMaxBitRateMbpsAt1440p30}, {"1440p60", &Limits::mMaxBitRateMbpsAt1440p60},
        {"2160p30", &Limits::mMaxBitRateMbpsAt2160p30}, {"2160p60", &Limits::mMaxBitRateMbpsAt2160p60},
        {"720p30", &Limits::mMaxBitRateMbpsAt720p30},   {"720p60", &Limits::mMaxBitRateMbpsAt720p60},
    };
    for (const auto& [key, member] : table) {
        const auto it = maxima.find(key);
        if (it == maxima.end())
            return KTAVResult::ErrInvalidParameter;
        this->*member = it->second;
    }
    return KTAVResult::Ok;
}

bool KTAVVideoEncoderBitRateLimits::IsEqual(const KTAVVideoEncoderBitRateLimits& other) const
{
    if (mDefaultOspreySPlusBitRateMbps != other.mDefaultOspreySPlusBitRateMbps ||
        mDefaultH264BitRateMbpsAt2160p60 != other.mDefaultH264BitRateMbpsAt2160p60 ||
        mFactorForHEVC10Bit != other.mFactorForHEVC10Bit || mFactorForMinimum != other.mFactorForMinimum)
        return false;
    const auto& members = StoredMembers();
    // Index 4 is the first maximum in StoredMembers. The division is done in double and rounds
    // nothing to whole numbers: 140 and 140.5 become 0.14 and 0.1405 and count as different.
    for (size_t i = 4; i < members.size(); ++i)
        if (this->*members[i].second / 1000 != other.*members[i].second / 1000)
            return false;
    return true;
}

KTAVVideoEncoderBitRateLimits::BitRate KTAVVideoEncoderBitRateLimits::GetBitRateMbps(const KTAVVideoFormat& format,
                                                                                      int encoderType,
                                                                                      double quality) const
{
    const double minimum = GetMinBitRateMbps(format, encoderType);
    const double maximum = GetMaxBitRateMbps(format, encoderType);
    // The quality is not clamped, so values outside 0..1 leave the range. For H.264 at 3840x2160,
    // 60 fps, on encoder type 1 the minimum is 35 and the maximum 140, and quality 0.5 gives 35 +
    // 105 x 0.5 = 87.5.
    return {minimum + (maximum - minimum) * quality, minimum};
}

double KTAVVideoEncoderBitRateLimits::GetMinBitRateMbps(const KTAVVideoFormat& format, int encoderType) const
{
    return GetScaledDefaultBitRateMbps(format, encoderType) * mFactorForMinimum;
}

double KTAVVideoEncoderBitRateLimits::GetMaxBitRateMbps(const KTAVVideoFormat& format, int encoderType) const
{
    const int32_t lines = format.mHeight;
    // The comparison is strict: 30 fps uses the p30 maxima, 50 fps the p60 ones. The width plays
    // no part, and the tallest matching row wins, so 1600 lines at 50 fps take the 1440p60
    // maximum.
    const bool above30 = format.mFrameRate > 30.0;
    double maximum = mMaxBitRateMbpsAt2160p60;
    if (lines >= 2160)
        maximum = above30 ? mMaxBitRateMbpsAt2160p60 : mMaxBitRateMbpsAt2160p30;
    else if (lines >= 1440)
        maximum = above30 ? mMaxBitRateMbpsAt1440p60 : mMaxBitRateMbpsAt1440p30;
    else if (lines >= 1080)
        maximum = above30 ? mMaxBitRateMbpsAt1080p60 : mMaxBitRateMbpsAt1080p30;
    else if (lines >= 720)
        maximum = above30 ? mMaxBitRateMbpsAt720p60 : mMaxBitRateMbpsAt720p30;
    // The factors multiply: HEVC at 2160p60 on type 5 gives 140 x 1.4 x 0.75 = 147.
    maximum *= GetEncoderTypeFactor(encoderType);
    if (IsHEVC(format))
        maximum *= mFactorForHEVC10Bit;
    return maximum;
}

double KTAVVideoEncoderBitRateLimits::GetScaledDefaultBitRateMbps(const KTAVVideoFormat& format, int encoderType) const
{
    const double base = DefaultAt2160p60(*this, encoderType);
    const double hevc = IsHEVC(format) ? mFactorForHEVC10Bit : 1.0;
    // The pixel count wraps like a 32-bit product rather than overflowing.
    const auto pixels = static_cast<int32_t>(static_cast<uint32_t>(format.mWidth) * static_cast<uint32_t>(format.mHeight));
    // Fractions of a pixel per second are dropped. 1920x1080 at 60 fps is 124416000, a quarter of
    // the reference rate, so H.264 on type 1 gets 70 / 4 = 17.5 and HEVC 13.125.
    const double pixelRate = std::trunc(pixels * format.mFrameRate.GetRate());
    return base * hevc / kPixelRateAt2160p60 * pixelRate;
}

double KTAVVideoEncoderBitRateLimits::GetQualityForBitRate(const KTAVVideoFormat& format, int encoderType,
                                                           double mbps) const
{
    const double minimum = GetMinBitRateMbps(format, encoderType);
    const double maximum = GetMaxBitRateMbps(format, encoderType);
    // Inverse of the formula in GetBitRateMbps. With the range 35 to 140, 70 Mbit/s gives 35 / 105
    // = 0.333; rates outside the range give results below 0 or above 1.
    return (mbps - minimum) / (maximum - minimum);
}

double KTAVVideoEncoderBitRateLimits::GetDefaultQuality(int encoderType) const
{
    // At this size and rate the scaled default equals the unscaled one. Type 5 has the range 70 to
    // 196, so its default of 140 is quality 70 / 126 = 0.556; other types get 0.333.
    const KTAVVideoFormat reference(KTAVVideoFormat::MakeSize(3840, 2160), KTAVMakeFourCC("H264"), 0, 60.0);
    const double base = DefaultAt2160p60(*this, encoderType);
    return GetQualityForBitRate(reference, encoderType, base);
}

double KTAVVideoEncoderBitRateLimits::GetEncoderTypeFactor(int encoderType) const
{
    return encoderType == kDeviceEncoderType ? mFactorForDeviceEncoder : 1.0;
}
