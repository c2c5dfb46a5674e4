#pragma once

#include <cstdint>

// The weights of one pair (refIdxL0, refIdxL1), and three signed 10-bit
// offsets: Y in bits 0-9, Cb in 10-19, Cr in 20-29.
struct H2WeightPair {
    int16_t mWeight0Y;
    int16_t mWeight1Y;
    int16_t mWeight0Cb;
    int16_t mWeight1Cb;
    int16_t mWeight0Cr;
    int16_t mWeight1Cr;
    uint32_t mWeightOffsets;
};
static_assert(sizeof(H2WeightPair) == 16);
