/*
 * Writes an audio format to JSON and reads it back into the inherited fields, using the same
 * member names both ways.
 */
#include "engine/buffers/KTAVAudioFormatConfiguration.h"

#include "portable-core/base/KTAVAssertionFailed.h"

#include "portable-core/JSON/TJSON.h"

KTAVAudioFormatConfiguration::KTAVAudioFormatConfiguration()
    : KTAVAudioFormat(0, 0, KTAVAudioSampleTypeNone, 0)
{
}

KTAVAudioFormatConfiguration::KTAVAudioFormatConfiguration(const KTAVAudioFormat& format)
    : KTAVAudioFormat(format)
{
}

std::string KTAVAudioFormatConfiguration::ToJSON() const
{
    TJSON json;
    json.SetInt("sampleRateHz", mSampleRate);
    json.SetInt("numChannels", mChannelCount);
    json.SetInt("sampleType", static_cast<int64_t>(mSampleType));
    json.SetInt("channelMask", mChannelMask);
    // A legend for people reading the settings; FromJSON does not look at it.
    json.SetString("sampleTypeInfo", "1-short,2-float");
    return json.ToString(nullptr);
}

KTAVResult KTAVAudioFormatConfiguration::FromJSON(const std::string& text)
{
    // Fields are assigned as they are read, so an exception halfway leaves the earlier ones
    // already changed, and the caller gets ErrInvalidParameter.
    try {
        TJSON json(text);
        mSampleRate = static_cast<uint32_t>(json.GetMember("sampleRateHz").GetInt());
        mChannelCount = static_cast<uint32_t>(json.GetMember("numChannels").GetInt());
        mChannelMask = static_cast<uint32_t>(json.GetMember("channelMask").GetInt());
        const int64_t sampleType = json.GetMember("sampleType").GetInt();
        // The number is checked before the cast, so the enum never holds an unlisted value. A 3,
        // for example, is stored as None and the call still returns Ok.
        if (sampleType == KTAVAudioSampleTypeInt16 || sampleType == KTAVAudioSampleTypeFloat) {
            mSampleType = static_cast<KTAVAudioSampleType>(sampleType);
        } else {
            mSampleType = KTAVAudioSampleTypeNone;
            KTAVAssertionFailed();
        }
    } catch (...) {
        return KTAVResult::ErrInvalidParameter;
    }
    return KTAVResult::Ok;
}
