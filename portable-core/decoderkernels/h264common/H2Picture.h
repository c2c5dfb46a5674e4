#pragma once

#include "portable-core/decoderkernels/h264common/H2MbInfo.h"
#include "portable-core/decoderkernels/h264common/H2StructureView.h"

#include <cstdint>

// The picture record of a slice decoding context.
struct H2Picture {
    int32_t mMbCount;               // macroblocks completed, skipped ones included
    H2MbInfo* mMbInfo;
    H2StructureView* mStructures;   // the three views
};
