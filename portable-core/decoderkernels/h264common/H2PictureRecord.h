#pragma once

#include "portable-core/decoderkernels/h264common/H2MbInfo.h"
#include "portable-core/decoderkernels/h264common/H2PlaneSet.h"

#include <cstdint>

// The picture-level outputs of the front-end kernels: the count of decoded
// macroblocks, the per-macroblock info array (a border row and column first)
// and the three plane sets.
struct H2PictureRecord {
    int32_t mbCount;
    H2MbInfo* mbInfo;
    H2PlaneSet* planeSets;
};
