#pragma once

#include <cstdint>

// The record a source is made from and keeps.
struct KTAVSourceCreationDescriptor {
    int32_t sourceType = 0;
    // 1 the main source, 2 the live-commentary audio source; 0 in lookups means any.
    int32_t usageType = 0;
};
