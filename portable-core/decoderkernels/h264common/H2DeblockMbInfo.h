#pragma once

#include <cstdint>

// What the deblocking filter knows of one macroblock: the 4x4 luma blocks
// with coefficients (bit n: luma4x4BlkIdx n), the luma QP with the field
// (bit 6) and intra (bit 7) bits, and the slice index (not below the slice
// count: the macroblock is not filtered).
struct H2DeblockMbInfo {
    uint16_t codedMask;
    uint8_t qpFlags;
    uint8_t sliceIndex;
};
static_assert(sizeof(H2DeblockMbInfo) == 4);
