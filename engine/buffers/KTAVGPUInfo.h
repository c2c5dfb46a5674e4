#pragma once

#include "engine/buffers/KTAVGPUKind.h"

#include <cstdint>
#include <string>

// The description of one GPU. gpuID is the engine's name for it: 0 for the
// first non-removable device of the system's list, the device's registry ID
// for every other device.
struct KTAVGPUInfo {
    int64_t gpuID = -1;
    std::string name;
    int32_t kind = KTAVGPUKindOther;
    uint64_t registryID = 0;
};
