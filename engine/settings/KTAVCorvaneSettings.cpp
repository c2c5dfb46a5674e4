/*
 * Writes the NDI relay limits as indented JSON and reads them back leniently, so that bad text or
 * a missing member ends in a default, not an error.
 */
#include "engine/settings/KTAVCorvaneSettings.h"

#include "engine/settings/KTAVNlohmannJSON.h"

std::string KTAVCorvaneSettings::ToJSON() const
{
    nlohmann::json value = nlohmann::json::object();
    value["enabled"] = enabled;
    value["maxResolution"] = {{"width", maxResolutionWidth}, {"height", maxResolutionHeight}};
    value["maxFramerateFps"] = maxFramerateFps;
    value["useGPUConversion"] = useGPUConversion;
    return value.dump(4, ' ');
}

KTAVResult KTAVCorvaneSettings::FromJSON(const std::string& text)
{
    nlohmann::json value = ParseJSONLeniently(text);
    if (!value.is_object())
        value = nlohmann::json::object();
    enabled = GetJSONBool(value, "enabled", true);
    // Starts empty, so that text without a maxResolution object gives 1920 by 1080.
    nlohmann::json resolution = nlohmann::json::object();
    GetJSONObject(value, "maxResolution", resolution);
    const int64_t width = GetJSONInt(resolution, "width", 1920);
    const int64_t height = GetJSONInt(resolution, "height", 1080);
    // The range is checked in 64 bits before the cast: a width of 3000000000 exceeds INT32_MAX and
    // becomes 1920 instead of wrapping to a negative number. Width and height fall back
    // separately.
    maxResolutionWidth = width < INT32_MIN || width > INT32_MAX ? 1920 : static_cast<int32_t>(width);
    maxResolutionHeight = height < INT32_MIN || height > INT32_MAX ? 1080 : static_cast<int32_t>(height);
    maxFramerateFps = GetJSONFloat(value, "maxFramerateFps", 60.0f);
    useGPUConversion = GetJSONBool(value, "useGPUConversion", true);
    return KTAVResult::Ok;
}

bool KTAVCorvaneSettings::operator==(const KTAVCorvaneSettings& other) const
{
    return enabled == other.enabled && maxResolutionWidth == other.maxResolutionWidth &&
           maxResolutionHeight == other.maxResolutionHeight && maxFramerateFps == other.maxFramerateFps &&
           useGPUConversion == other.useGPUConversion;
}
