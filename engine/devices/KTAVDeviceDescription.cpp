#include "engine/devices/KTAVDeviceDescription.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "portable-core/JSON/TJSON.h"

std::string KTAVDeviceDescription::ToJSON() const
{
    TJSON json;
    json.SetString(kKTAVPropDeviceDescriptionName, mName);
    json.SetString(kKTAVPropDevicePath, mDevicePath);
    json.SetBool(kKTAVPropDevicePresent, mPresent);
    return json.ToString(nullptr);
}

KTAVResult KTAVDeviceDescription::FromJSON(const std::string& text)
{
    try {
        bool wholeText = false;
        const TJSON json = TJSON::Parse(text.data(), text.size(), &wholeText);
        // The reader is lenient; a damaged text must not pass for an empty device.
        if (!wholeText || !json.IsObject())
            return KTAVResult::ErrInvalidParameter;
        mName = json.GetMember(kKTAVPropDeviceDescriptionName).GetString();
        mDevicePath = json.GetMember(kKTAVPropDevicePath).GetString();
        mPresent = true;
        return KTAVResult::Ok;
    } catch (...) {
        return KTAVResult::ErrInvalidParameter;
    }
}
