#pragma once

#include "portable-core/decoderkernels/h264common/H2SlotRing.h"

#include <cstdint>

// Where the front-end kernels put their records: macroblock records in
// `mbRing` (16-byte slots), 32-byte motion-compensation records in `mcRing`,
// and the slice group's next-address map the kernels walk.
struct H2MacroblockQueue {
    H2SlotRing mbRing;
    H2SlotRing mcRing;
    const int32_t* nextMbAddr;  // one entry per macroblock address
};
