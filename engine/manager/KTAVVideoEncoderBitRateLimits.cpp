/*
 * Converts the encoder bit rate limits to and from JSON, takes new maxima by format name and
 * compares two sets of limits. A table of key and member pointer drives writing, reading and part
 * of the comparison, so a limit added there is stored and read back without further code. The
 * order of that table matters to IsEqual.
 */
#include "engine/manager/KTAVVideoEncoderBitRateLimits.h"

#include "engine/manager/KTAVSettingsJSON.h"

#include <utility>
#include <vector>

namespace {

using Limits = KTAVVideoEncoderBitRateLimits;

// The stored members in the order they are written.
const std::vector<std::pair<const char*, double Limits::*>>& StoredMembers()
{
    // The first four entries are the defaults and factors, and the maxima start at index 4, a
    // position IsEqual relies on. The keys are the stored spelling and need not match the member
    // names, as "factorForHEVC10Bit_v2" shows; a renamed key no longer finds values written under
    // the old one.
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
    // Ok is returned whatever was read, so the result does not tell a caller which keys were
    // present.
    const TJSON json(text);
    for (const auto& [key, member] : StoredMembers())
        ReadJSONDouble(json, key, this->*member);
    return KTAVResult::Ok;
}

KTAVResult KTAVVideoEncoderBitRateLimits::SetMaxBitRates(const std::map<std::string, double>& maxima)
{
    if (maxima.empty())
        return KTAVResult::ErrInvalidParameter;
    const std::pair<const char*, double Limits::*> table[] = {
        {"1080p30", &Limits::mMaxBitRateMbpsAt1080p30}, {"1080p60", &Limits::mMaxBitRateMbpsAt1080p60},
        {"1440p30", &Limits::mMaxBitRateMbpsAt1440p30}, {"1440p60", &Limits::mMaxBitRateMbpsAt1440p60},
        {"2160p30", &Limits::mMaxBitRateMbpsAt2160p30}, {"2160p60", &Limits::mMaxBitRateMbpsAt2160p60},
        {"720p30", &Limits::mMaxBitRateMbpsAt720p30},   {"720p60", &Limits::mMaxBitRateMbpsAt720p60},
    };
    // Ok requires all eight names of the table, while further names in the map are ignored. The
    // names are the bare formats, such as "1080p60", not the JSON keys.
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
    // Starts at 4 because the four entries before it were compared by name above.
    for (size_t i = 4; i < members.size(); ++i)
        if (this->*members[i].second / 1000 != other.*members[i].second / 1000)
            return false;
    return true;
}
