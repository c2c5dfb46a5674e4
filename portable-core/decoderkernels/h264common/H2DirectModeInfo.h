#pragma once

#include <cstdint>

// The motion planes of the co-located picture (RefPicList1[0]) as that
// picture's kernels wrote them: reference entries per 8x8 block and vectors
// per 4x4 block, laid out like the current picture's planes.
struct H2ColocatedMotion {
    const int16_t* colRefIdxL0;
    const int16_t* colRefIdxL1;
    const int32_t* colMvL0;
    const int32_t* colMvL1;
};

// refIdxCol of one co-located list to the refIdxL0 that names the same
// picture (negative where none does), and the entries of the map.
struct H2DirectColMap {
    const int16_t* colToList0Map;
    int32_t colToList0Count;
};

// The direct-mode record of one structure (0 frame or frame macroblocks, 1
// top field, 2 bottom field) that the B kernels read; the host fills three
// per slice.
struct H2DirectModeInfo {
    const H2ColocatedMotion* colocated;  // null: direct quadrants get no motion
    int32_t colStructure;                // 1 top field, 2 bottom field, 3 frame
    int32_t colZeroBlocked;              // 3: no colZeroFlag test (a long-term reference)
    H2DirectColMap colMaps[2];           // co-located blocks predicted from list 0, list 1
    // By refIdxL0: 32 x DistScaleFactor; 8192 where mvL0 is mvCol itself
    // (long-term or equal-order references).
    const int16_t* distScaleFactors;
    // MBAFF frame macroblocks over a field-coded pair of a co-located frame:
    // 1 when its bottom field is nearer in order, 0 for the top one.
    int32_t colBottomPair;
    uint8_t reserved[52];
};
static_assert(sizeof(H2DirectModeInfo) == 112);
