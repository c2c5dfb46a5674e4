#pragma once

#include <cstdint>
#include <string>

namespace IOKit {

// What the USB walk reads of one device.
struct Device {
    uint32_t locationID = 0;
    uint16_t vendorID = 0;
    uint16_t productID = 0;
    // BCD.
    uint16_t releaseNumber = 0;
    // The registry entry name, at most 127 bytes.
    std::string name;
    uint64_t registryEntryID = 0;
    // Empty when the device has none or it cannot be read.
    std::string serialNumber;
};

} // namespace IOKit
