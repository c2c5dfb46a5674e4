#include "engine/settings/KTAVTimeshiftSettings.h"

#include "engine/settings/KTAVNlohmannJSON.h"

namespace {

// The member as an int32, else the default. A JSON integer beyond 32 bits
// takes the default too: narrowing it would give some unrelated value.
int32_t Int32Member(const nlohmann::json& value, const char* key, int32_t defaultValue)
{
    const int64_t member = GetJSONInt(value, key, defaultValue);
    return member < INT32_MIN || member > INT32_MAX ? defaultValue : static_cast<int32_t>(member);
}

// Seconds of a member as microseconds, taken as they are (no range check).
KTAVDuration SecondsMember(const nlohmann::json& value, const char* key, int32_t defaultSeconds)
{
    return KTAVDuration(static_cast<int64_t>(Int32Member(value, key, defaultSeconds)) * 1000000);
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
    settings.mStartMode = Int32Member(value, "startMode", KTAVTimeshiftSettings::Automatic);
    settings.mSizeMin = SecondsMember(value, "timeshiftSizeMinSec", 300);
    settings.mSizeMax = SecondsMember(value, "timeshiftSizeMaxSec", 14400);
    settings.mSize = SecondsMember(value, "timeshiftSizeSec", 7200);
    return settings;
}
