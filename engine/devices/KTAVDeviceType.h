#pragma once

#include <cstdint>

// The audio direction of a device record; 0 for devices that are not audio devices.
enum KTAVDeviceType : int32_t {
    KTAVDeviceTypeNone = 0,
    KTAVDeviceTypeInput = 1,
    KTAVDeviceTypeOutput = 2,
};
