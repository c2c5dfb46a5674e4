#pragma once

#include <cstdint>

// One of a picture's three plane sets (0 frame or frame macroblocks, 1 top
// field, 2 bottom field), 96 bytes apart: reference entries per 8x8 block,
// ((refIdx + 1) << 6) | flags | tag, and vectors per 4x4 block, horizontal
// component in the high half. Negative entries are not available.
struct H2PlaneSet {
    int16_t* refIdxL0;
    int16_t* refIdxL1;
    int32_t* mvL0;
    int32_t* mvL1;
    uint8_t interFields[48];  // held for the inter kernels' own fields
    int32_t lumaPitch;        // bytes between two luma rows of this structure
    int32_t planeWidth;       // G: 8x8 rows hold 2G entries, 4x4 rows 4G
    int32_t colocatedOffset;  // B kernels
    int32_t fieldFlag;        // 0 frame, 1 field: picks the field scans
};
static_assert(sizeof(H2PlaneSet) == 96);
