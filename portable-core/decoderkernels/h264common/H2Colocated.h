#pragma once

#include "portable-core/decoderkernels/h264common/H2MotionWords.h"

#include <cstdint>

// RefPicList1[0] as direct prediction reads it, one record per structure view.
struct H2Colocated {
    // List-0 and list-1 reference words, then list-0 and list-1 vectors of
    // the co-located picture (frame-organised); null when there is none.
    const void* const* mColMaps;
    int32_t mColStructure;  // 2 bottom field, other values below 3 top field, 3 or more frame
    int32_t mColRefKind;    // 3: a long-term reference
    // Per co-located list: refIdxCol to the refIdxL0 of the same picture
    // (negative when none), and the entry count.
    const int16_t* mColToL0[2];
    int32_t mColToL0Count[2];
    const int16_t* mDistScale;  // by refIdxL0: 32 x DistScaleFactor
    // MBAFF frame macroblocks over a field-coded pair of a co-located frame:
    // 1 when the bottom field is nearer in order (its field macroblock is
    // co-located), 0 for the top one.
    int32_t mColBottomPair;
};
