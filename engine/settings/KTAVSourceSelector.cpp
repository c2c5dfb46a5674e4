#include "engine/settings/KTAVSourceSelector.h"

#include "engine/settings/KTAVSettingsJSON.h"

namespace {

// A type number taken only when present, not negative and within int32.
void ReadTypeNumber(const TJSON& json, const char* key, int32_t& field)
{
    int64_t value = -1;
    ReadJSONInt(json, key, value);
    if (value >= 0 && value <= INT32_MAX)
        field = static_cast<int32_t>(value);
}

} // namespace

std::string KTAVSourceSelector::ToJSON() const
{
    TJSON json;
    json.SetInt("sourceDeviceType", sourceDeviceType);
    json.SetInt("sourceUsageType", sourceUsageType);
    json.SetString("sourceDevicePath", sourceDevicePath);
    return json.ToString(nullptr);
}

KTAVResult KTAVSourceSelector::FromJSON(const std::string& text)
{
    const TJSON json(text);
    ReadTypeNumber(json, "sourceDeviceType", sourceDeviceType);
    ReadTypeNumber(json, "sourceUsageType", sourceUsageType);
    ReadJSONString(json, "sourceDevicePath", sourceDevicePath);
    return KTAVResult::Ok;
}

bool KTAVSourceSelector::operator==(const KTAVSourceSelector& other) const
{
    return sourceDeviceType == other.sourceDeviceType && sourceUsageType == other.sourceUsageType &&
           sourceDevicePath == other.sourceDevicePath;
}
