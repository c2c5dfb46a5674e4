#pragma once

#include "portable-core/decoderkernels/h264common/H2RefEntry.h"

#include <cstdint>

// A reference list slot of the slice tables.
struct H2RefList {
    const H2RefEntry* mRefEntries;
    int32_t mRefCount;
};
