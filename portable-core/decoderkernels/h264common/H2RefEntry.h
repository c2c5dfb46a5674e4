#pragma once

#include "portable-core/decoderkernels/h264common/H2RefPicture.h"

#include <cstdint>

// One entry of a reference list: the picture (null: the entry is unusable)
// and its parity (1 top field, 2 bottom field, otherwise a frame).
struct H2RefEntry {
    const H2RefPicture* mRefPicture;
    int32_t mRefParity;
};
static_assert(sizeof(H2RefEntry) == 16);
