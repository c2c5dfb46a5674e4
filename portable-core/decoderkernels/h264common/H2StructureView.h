#pragma once

#include "portable-core/decoderkernels/h264common/H2MotionWords.h"

#include <cstdint>

// One of the three views of a picture buffer: 0 the frame, 1 the top field, 2
// the bottom field (every second frame row, strides doubled).
struct H2StructureView {
    H2RefWord* mRefWords[2];  // per list, one per 8x8 block: entry (y4 >> 1) x 2W + (x4 >> 1)
    H2PackedMv* mMvs[2];      // per list, one per 4x4 block: entry y4 x 4W + x4
    uint8_t* mPlaneY;         // row 0, column 0 of this structure
    uint8_t* mPlaneCb;
    uint8_t* mPlaneCr;
    int32_t mStrideY;
    int32_t mStrideCb;  // also used for Cr by intra prediction and residual output
    int32_t mStrideCr;
    int32_t mMotionWidth;  // W: map width in macroblocks, borders included
    int32_t mColRowOffset;
    int32_t mFieldView;  // 1 in the field views: field scans
};
