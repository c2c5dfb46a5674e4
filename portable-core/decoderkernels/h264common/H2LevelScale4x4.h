#pragma once

#include <cstdint>

// LevelScale4x4 of the active scaling matrices (weightScale x normAdjust) by
// [list: 0 intra, 1 inter][qP % 6][component: Y, Cb, Cr][position], the
// position column-major: 4 x column + row.
struct H2LevelScale4x4 {
    int16_t mScale[2][6][3][16];
};
static_assert(sizeof(H2LevelScale4x4) == 1152);
