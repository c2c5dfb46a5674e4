#pragma once

#include "engine/devices/KTAVDeviceCapabilities.h"
#include "engine/devices/KTAVDeviceType.h"

#include <cstdint>
#include <string>

// The record of one device as a provider enumerated it, copied by value.
// The providers turn each record into a source descriptor whose object ID is
// the record's ComputeID.
struct KTAVDeviceDescriptor {
    std::string mName;
    std::string mDevicePath;
    // A second identifier of the device (a registry entry ID, a unique ID).
    std::string mHardwareID;
    // Numbered from 0 in enumeration order by providers that count.
    int32_t mIndex = 0;
    KTAVDeviceType mDeviceType = KTAVDeviceTypeNone;
    // May be null.
    KTAVDeviceCapabilitiesPtr mCapabilities;

    // The object ID of the source made from a record: hash(name) XOR
    // (hash(device path) << 1), as an unsigned decimal number; nothing else
    // of the record counts.
    static std::string ComputeID(const KTAVDeviceDescriptor& record);
};
