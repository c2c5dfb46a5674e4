#pragma once

#include <cstdint>

// LevelScale8x8 by [list: 0 intra, 1 inter][qP % 6][component][position],
// the position row-major: 8 x row + column. 4:2:0 has no chroma 8x8
// transform, so only component 0 is read.
struct H2LevelScale8x8 {
    int16_t mScale[2][6][3][64];
};
static_assert(sizeof(H2LevelScale8x8) == 4608);
