#pragma once

#include <cstdint>

// What a decoded macroblock leaves for deblocking and later stages, at entry
// (row + 1) x stride + mbX + 1 of the picture's array (a border row above
// and a border column on the left).
struct H2MbInfo {
    uint16_t mCodedBlocks;  // bit b: luma 4x4 block b has non-zero coefficients
    uint8_t mQpAndFlags;    // bits 0-5 QP_Y, bit 6 field macroblock, bit 7 intra
    uint8_t mSliceTag;      // low byte of the slice tag
};
static_assert(sizeof(H2MbInfo) == 4);
