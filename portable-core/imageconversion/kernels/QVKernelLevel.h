#pragma once

#include <cstdint>

// The instruction-set levels the kernel families are built for, lowest
// first; each level's variant needs every feature of the levels below it.
enum QVKernelLevel : int {
    kQVLevelReference = 0,
    kQVLevelSSE2 = 1,
    kQVLevelSSSE3 = 2,  // SSSE3 with SSE4.1
    kQVLevelAVX2 = 3,
};

// The highest level the feature word (and the system's saving of the AVX
// registers) allows; the reference when it offers none.
QVKernelLevel GetKernelLevel(uint32_t featureFlags);
