#pragma once

#include "portable-core/decoderkernels/h264common/H2WeightPair.h"

#include <cstdint>

// The weighted-prediction tables of one structure view: pair
// (refIdxL0 + 1) + (refIdxL1 + 1) x (N + 1) of mWeightPairs, the shifts of
// the weighted sums, and the 8x4 pieces (bit m) that take the weighted path.
// N is the context's mWeightL0Count, doubled for the field macroblocks of an
// MBAFF frame.
struct H2WeightEntry {
    const H2WeightPair* mWeightPairs;
    int8_t mLumaWeightShift;
    int8_t mChromaWeightShift;
    uint16_t mWeightedPieces;
    uint8_t mReserved[28];
};
static_assert(sizeof(H2WeightEntry) == 40);
