#pragma once

#include <cstdint>

// The macroblock's coefficient buffer: the levels the residual parsers leave
// (luma 0..255 as eight interleaved pairs of 4x4 blocks or four row-major 8x8
// blocks, Cb 256..319, Cr 320..383 as interleaved pairs), turned in place into
// residual samples in rows of eight (each luma quadrant eight rows of eight,
// then Cb and Cr eight rows of eight).
struct alignas(16) H2MbCoefficients {
    int16_t mValues[384];
};
static_assert(sizeof(H2MbCoefficients) == 768);
