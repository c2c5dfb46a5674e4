#pragma once

#include "portable-core/decoderkernels/h264common/H2BackPlaneSet.h"

#include <cstdint>

// Where the macroblock loop places the macroblock it hands to a step: its
// address, column and row within its plane set, the plane and weight sets
// chosen, and the first luma, Cb and Cr samples of its blocks.
struct H2BackMbPosition {
    int32_t mbAddr;
    int32_t column;
    int32_t mbRow;
    int32_t planeSet;   // 0 frame, 1 top field, 2 bottom field
    int32_t weightSet;  // the same number
    const H2BackPlaneSet* planes;
    uint8_t* luma;
    uint8_t* cb;
    uint8_t* cr;
};
