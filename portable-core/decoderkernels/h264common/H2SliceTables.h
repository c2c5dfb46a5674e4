#pragma once

#include "portable-core/decoderkernels/h264common/H2Colocated.h"
#include "portable-core/decoderkernels/h264common/H2DirectModeInfo.h"
#include "portable-core/decoderkernels/h264common/H2LevelScale4x4.h"
#include "portable-core/decoderkernels/h264common/H2LevelScale8x8.h"
#include "portable-core/decoderkernels/h264common/H2RefList.h"

// The tables the caller fills for each slice: the dequantisation scales, the
// co-located records of the three structure views and the two reference
// lists; the front end's B kernels take their co-located data from the
// direct-mode records instead.
struct alignas(16) H2SliceTables {
    H2LevelScale4x4 mLevelScale4x4;
    H2LevelScale8x8 mLevelScale8x8;
    H2Colocated mColocated[3];
    H2RefList mRefLists[2];
    H2DirectModeInfo directInfo[3];
};
