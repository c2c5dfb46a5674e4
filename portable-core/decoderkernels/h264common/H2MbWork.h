#pragma once

#include <cstdint>

// The left neighbour's context that a kernel carries from one macroblock to
// the next, and the constant vectors the caller supplies.
struct alignas(16) H2MbWork {
    uint8_t mLeftAbsMvd[8][4];  // per 4x4 row: list 0 x, y, list 1 x, y (CABAC inter kernels)
    alignas(16) int16_t mOnes[8];
    alignas(16) int16_t mTemporalXFactor[8];
    uint8_t mLeftCoeffCounts[16];  // luma rows [0..3] ([4..7] MBAFF bottom), Cb [8, 9], Cr [12, 13]
    uint8_t mLeftIntraModes[8];
    alignas(16) int16_t mLevelScale8x8Cur[64];
};
