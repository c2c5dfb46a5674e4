#pragma once

#include <cstdint>
#include <memory>

#include "portable-core/frames/core/CAbstractGPUManufacturer.h"
#include "portable-core/frames/metal/TAOEncap.h"
#include "portable-core/text/CLogText.h"

// One Metal device of the library's list: the device (retained), the
// registry ID that matches the CoreVideo adapter IDs (0 when the name could
// not be read), the maker and the name. Copies are deep.
struct CMetalDeviceEntry {
    CMetalDeviceEntry() = default;
    // Names the device: its ASCII name, the maker found in it and its
    // registry ID (its own, else the hash of the name); "Unknown GPU <n>"
    // without device or readable name.
    explicit CMetalDeviceEntry(const std::shared_ptr<MTLDevice>& metalDevice);

    MTLDeviceEncap device;
    uint64_t registryID = 0;
    CAbstractGPUManufacturer manufacturer = kGPUManufacturerUnknown;
    CLogText name;
};
