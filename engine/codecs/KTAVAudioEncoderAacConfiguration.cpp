#include "engine/codecs/KTAVAudioEncoderAacConfiguration.h"

#include "portable-core/JSON/TJSON.h"

namespace {

const std::string kBitRateKey = "Bit rate (bps)";
const std::string kSampleRateKey = "Sample rate (Hz)";

} // namespace

std::string KTAVAudioEncoderAacConfiguration::ToJSON() const
{
    TJSON json;
    json.SetInt(kBitRateKey, mBitRate);
    json.SetInt(kSampleRateKey, mSampleRate);
    return json.ToString(nullptr);
}

KTAVResult KTAVAudioEncoderAacConfiguration::FromJSON(const std::string& text)
{
    bool whole = false;
    const TJSON json = TJSON::Parse(text.c_str(), text.size(), &whole);
    if (!whole)
        return KTAVResult::ErrInvalidParameter;
    mBitRate = json.GetMember(kBitRateKey).GetInt();
    mSampleRate = json.GetMember(kSampleRateKey).GetInt();
    return KTAVResult::Ok;
}
