#pragma once

#include "engine/core/KTAVJSONSerializationInterface.h"
#include "engine/devices/KTAVDeviceCapabilities.h"
#include "engine/devices/KTAVDeviceType.h"

#include <cstdint>
#include <string>

// What a device unit publishes about its device: the fields of a device
// record and whether the device is present. A new description is empty and
// not present.
class KTAVDeviceDescription : public KTAVJSONSerializationInterface {
public:
    // {"Device Name", "Device Path", "Device Present"}; nothing else is written.
    std::string ToJSON() const override;
    // Takes "Device Name" and "Device Path" (empty when missing or not
    // strings) and marks the description present. ErrInvalidParameter, with
    // nothing changed, for a text that is not one JSON object.
    KTAVResult FromJSON(const std::string& text) override;

    std::string mName;
    std::string mDevicePath;
    std::string mHardwareID;
    int32_t mIndex = 0;
    KTAVDeviceType mDeviceType = KTAVDeviceTypeNone;
    KTAVDeviceCapabilitiesPtr mCapabilities;
    bool mPresent = false;
};
