#pragma once

#include "engine/manager/KTAVUnitDescriptor.h"

#include <cstdint>
#include <string>

// The description of a source the engine can offer, or of a registered
// source unit: which kind of source unit captures it (source type), what it
// is for (usage type: 1 main capture source, 2 live-commentary audio, 4 test
// generator, 0 none), where the device is and an object ID that stays the
// same for the same device from one run to the next, since the engine
// settings keep per-source settings under it. A plain value, copied into
// lists and never shared.
class KTAVSourceDescriptor : public KTAVUnitDescriptor {
public:
    // Empty: empty texts, kind 0, source and usage type 0.
    KTAVSourceDescriptor() = default;
    // A source kind 1, not owned, with the object ID ComputeID(false).
    KTAVSourceDescriptor(int32_t sourceType, int32_t usageType, const std::string& name,
                         const std::string& devicePath, const std::string& extra);

    // The object ID rule: the 64-bit string hash of name (left out when
    // suppressName is set), normalised device path and source type in signed
    // decimal, written as an unsigned decimal number.
    std::string ComputeID(bool suppressName) const;
    // The device path, cut to 76 characters when it holds one of the device
    // instance fragments under which one device shows up with several paths.
    std::string GetNormalizedDeviceID() const;
    // Whether the device path contains "usb#vid_VVVV&pid_PPPP" of these IDs
    // in lower-case hexadecimal (case-sensitive).
    bool HasUSBID(int32_t vendorID, int32_t productID) const;
    // "<source type name>: <name> <<device path>>", cut to 127 characters.
    std::string ToString() const;

    bool operator==(const KTAVSourceDescriptor& other) const = default;

    int32_t mSourceType = 0;
    int32_t mUsageType = 0;
    std::string mDevicePath;
    // Free text of the provider; every provider here leaves it empty.
    std::string mExtra;
};
