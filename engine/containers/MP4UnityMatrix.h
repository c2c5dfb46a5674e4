#pragma once

#include <cstdint>

// The identity transformation of 'mvhd' and 'tkhd': a, b, u, c, d, v, x, y, w
// = 1, 0, 0, 0, 1, 0, 0, 0, 1 in 16.16 (u, v, w in 2.30) fixed point.
inline constexpr uint8_t kMP4UnityMatrix[36] = {
    0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x00, 0x00,
    0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0};
