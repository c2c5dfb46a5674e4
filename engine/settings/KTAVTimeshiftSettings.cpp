#include "engine/settings/KTAVTimeshiftSettings.h"

#include "engine/settings/KTAVNlohmannJSON.h"

namespace {

// Seconds of a member as microseconds, computed in 64 bits; a size that is
// not an integer, negative or beyond the limit takes the default.
KTAVDuration SecondsMember(const nlohmann::json& value, const char* key, int64_t defaultSeconds)
{
    int64_t seconds = GetJSONInt(value, key, defaultSeconds);
    if (seconds < 0 || seconds > KTAVTimeshiftSettings::kMaxSizeSeconds)
        seconds = defaultSeconds;
    return KTAVDuration(seconds * 1000000);
}

} // namespace

KTAVTimeshiftSettings::KTAVTimeshiftSettings() = default;

KTAVTimeshiftSettings::KTAVTimeshiftSettings(const std::string& text)
{
    FromJSON(text);
}

std::string KTAVTimeshiftSettings::ToJSON() const
{
    return TimeshiftSettingsToJSONValue(*this).dump(4, ' ');
}

KTAVResult KTAVTimeshiftSettings::FromJSON(const std::string& text)
{
    // Text that is no JSON object gives the defaults.
    *this = TimeshiftSettingsFromJSONValue(ParseJSONLeniently(text));
    return KTAVResult::Ok;
}

bool KTAVTimeshiftSettings::operator==(const KTAVTimeshiftSettings& other) const
{
    return mStartMode == other.mStartMode && mSizeMin == other.mSizeMin && mSizeMax == other.mSizeMax &&
           mSize == other.mSize;
}

nlohmann::json TimeshiftSettingsToJSONValue(const KTAVTimeshiftSettings& settings)
{
    // Whole seconds, truncated toward zero.
    auto seconds = [](KTAVDuration d) { return static_cast<int64_t>(d.GetMicroseconds() / 1000000.0); };
    nlohmann::json value = nlohmann::json::object();
    value["startMode"] = settings.mStartMode;
    value["startModeInfo"] = "{ Disabled, Manual, Automatic }";
    value["timeshiftSizeMinSec"] = seconds(settings.mSizeMin);
    value["timeshiftSizeMaxSec"] = seconds(settings.mSizeMax);
    value["timeshiftSizeSec"] = seconds(settings.mSize);
    return value;
}

KTAVTimeshiftSettings TimeshiftSettingsFromJSONValue(const nlohmann::json& value)
{
    KTAVTimeshiftSettings settings;
    const int64_t mode = GetJSONInt(value, "startMode", KTAVTimeshiftSettings::Automatic);
    settings.mStartMode = mode < INT32_MIN || mode > INT32_MAX ? KTAVTimeshiftSettings::Automatic
                                                                : static_cast<int32_t>(mode);
    settings.mSizeMin = SecondsMember(value, "timeshiftSizeMinSec", 300);
    settings.mSizeMax = SecondsMember(value, "timeshiftSizeMaxSec", 14400);
    settings.mSize = SecondsMember(value, "timeshiftSizeSec", 7200);
    return settings;
}
