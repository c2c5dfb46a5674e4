#pragma once

#include "portable-core/decoderkernels/h264common/H2LevelScale4x4.h"
#include "portable-core/decoderkernels/h264common/H2LevelScale8x8.h"

// The tables the caller fills for each slice, starting with the dequantisation
// scales; the co-located records and reference lists of inter slices follow
// them.
struct alignas(16) H2SliceTables {
    H2LevelScale4x4 mLevelScale4x4;
    H2LevelScale8x8 mLevelScale8x8;
};
