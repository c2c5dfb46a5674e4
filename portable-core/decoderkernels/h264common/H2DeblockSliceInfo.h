#pragma once

#include <cstdint>

// What the deblocking filter knows of one slice: slice type and chroma QP
// offsets, disable_deblocking_filter_idc and the two filter offsets.
struct H2DeblockSliceInfo {
    uint16_t sliceBits;
    uint8_t filterIdc;
    uint8_t filterOffsets;
};
static_assert(sizeof(H2DeblockSliceInfo) == 4);
