#pragma once

#include <cstdint>

// The instruction-set levels the kernel row families are built for, lowest
// first.
enum QVVariantLevel : int {
    kQVLevelReference = 0,
    kQVLevelSSE2 = 1,
    kQVLevelSSSE3 = 2,  // SSSE3 with SSE4.1
    kQVLevelAVX2 = 3,
};

// The highest level the feature word allows (AVX2 also needs the system to
// save the AVX registers).
QVVariantLevel GetHighestVariantLevel(uint32_t featureFlags);
