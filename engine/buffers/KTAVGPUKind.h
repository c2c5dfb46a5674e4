#pragma once

#include <cstdint>

// The vendor of a GPU; lookups by kind take -1 as "any kind" only where
// they say so.
enum KTAVGPUKind : int32_t {
    KTAVGPUKindOther = -1,
    KTAVGPUKindIntel = 1,
    KTAVGPUKindNVIDIA = 2,
    KTAVGPUKindAMD = 3,
};
