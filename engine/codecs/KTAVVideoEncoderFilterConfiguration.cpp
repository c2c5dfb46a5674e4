/*
 * Turns the debug switch into a one-key JSON object and back, so text that does not parse or lacks
 * a boolean leaves the switch off.
 */
#include "engine/codecs/KTAVVideoEncoderFilterConfiguration.h"

#include "engine/settings/KTAVNlohmannJSON.h"

#include <nlohmann/json.hpp>

namespace {

const char* const kOnGPUConversionKey = "dbgOnGpuConversionToYUV";

} // namespace

std::string KTAVVideoEncoderFilterConfiguration::ToJSON() const
{
    nlohmann::json json = nlohmann::json::object();
    json[kOnGPUConversionKey] = mOnGPUConversionToYUV;
    return json.dump(4);
}

KTAVResult KTAVVideoEncoderFilterConfiguration::FromJSON(const std::string& text)
{
    // Exceptions are off, so bad text gives a discarded value.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    mOnGPUConversionToYUV = GetJSONBool(json, kOnGPUConversionKey, false);
    return KTAVResult::Ok;
}
