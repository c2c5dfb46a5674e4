#pragma once

#include <cstdint>

// The buses a device identity names.
enum KTAVDeviceBus : int32_t {
    KTAVDeviceBusNone = 0,
    KTAVDeviceBusUSB = 1,
    KTAVDeviceBusPCI = 2,
};

// Identifies a kind of device: bus, vendor and product, and a sub-key
// (0 in the capabilities database; the low 16 bits of the USB location ID
// for audio devices).
struct KTAVDeviceIdentity {
    int32_t mBus = KTAVDeviceBusNone;
    uint16_t mVendorID = 0;
    uint16_t mProductID = 0;
    int32_t mSubKey = 0;

    bool operator==(const KTAVDeviceIdentity& other) const = default;
};
