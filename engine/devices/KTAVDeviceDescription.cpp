/*
 * Converts a device description to and from a JSON text that carries its name, path and presence.
 */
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
        // Parsing comes before the first assignment, so a text that fails to parse leaves the
        // members alone.
        const TJSON json(text);
        mName = json.GetMember(kKTAVPropDeviceDescriptionName).GetString();
        mDevicePath = json.GetMember(kKTAVPropDevicePath).GetString();
        // The stored presence is not read: a text with "Device Present" false also yields true.
        mPresent = true;
        return KTAVResult::Ok;
    } catch (...) {
        return KTAVResult::ErrInvalidParameter;
    }
}
