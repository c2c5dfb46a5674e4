#pragma once

#include <cstdint>

// The weights of one 8x4 prediction block: entry 0 for the left four samples
// of every row, entry 1 for the right four, one shift for both. wide: a pair
// whose products can leave int16 (255 x (|w0| + |w1|) > 32767), combined in
// 32-bit lanes: in 16-bit lanes the sums of legal explicit weights (up to
// 2 x 127 x 255) would wrap and give wrong samples.
struct H2BlockWeights {
    int16_t mWeight0[2];
    int16_t mWeight1[2];
    int16_t mOffset[2];
    int32_t mShift;
    bool mWide;
};
