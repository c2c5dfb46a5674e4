#pragma once

#include <cstdint>

// One prediction block of one list as the interpolation functions read it:
// the reference samples of the luma block and of the chroma block (null in a
// placeholder) and the two block words (fractional position, rows, edge
// clamps, vertical code).
struct H2PredBlock {
    const uint8_t* mLumaSrc;
    const uint8_t* mCbSrc;
    const uint8_t* mCrSrc;
    uint32_t mLumaWord;
    uint32_t mChromaWord;
};
static_assert(sizeof(H2PredBlock) == 32);
