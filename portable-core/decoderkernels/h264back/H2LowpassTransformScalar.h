/*
 * Computes the 8x8 inverse transform one value at a time and so fixes the bits a vector form has
 * to match. H2LowpassTransformScalar drives the butterfly over the rows into a local array, then
 * over that array's columns, with H2TransformWrap applied after each sum. The results keep the
 * coefficients' scale, as no final rounding shift happens here.
 */
#pragma once

#include "portable-core/decoderkernels/h264back/H2LowpassTransformParams.h"

#include <cstdint>

// The scalar reference of the 8x8 inverse transform: the 8-point butterfly
// on every row, then on every column, every value truncated to 16 bits as
// the vector form's lanes wrap.
static inline int16_t H2TransformWrap(int32_t value)
{
    // 40000 becomes -25536: the value wraps instead of being clamped.
    return int16_t(uint16_t(uint32_t(value)));
}

static inline void H2TransformButterfly(const int16_t* in, int step, int16_t* out, int outStep)
{
    auto w = H2TransformWrap;
    const int16_t d0 = in[0], d1 = in[step], d2 = in[2 * step], d3 = in[3 * step];
    const int16_t d4 = in[4 * step], d5 = in[5 * step], d6 = in[6 * step], d7 = in[7 * step];
    const int16_t e0 = w(d0 + d4);
    const int16_t e1 = w(w(w(d5 - d3) - d7) - (d7 >> 1));
    const int16_t e2 = w(d0 - d4);
    const int16_t e3 = w(w(w(d1 + d7) - d3) - (d3 >> 1));
    const int16_t e4 = w((d2 >> 1) - d6);
    const int16_t e5 = w(w(w(d7 - d1) + d5) + (d5 >> 1));
    const int16_t e6 = w(d2 + (d6 >> 1));
    const int16_t e7 = w(w(w(d3 + d5) + d1) + (d1 >> 1));
    const int16_t f0 = w(e0 + e6);
    const int16_t f1 = w(e1 + (e7 >> 2));
    const int16_t f2 = w(e2 + e4);
    const int16_t f3 = w(e3 + (e5 >> 2));
    const int16_t f4 = w(e2 - e4);
    const int16_t f5 = w((e3 >> 2) - e5);
    const int16_t f6 = w(e0 - e6);
    const int16_t f7 = w(e7 - (e1 >> 2));
    // With only d1 = 4, f1, f3, f5 and f7 are 1, 3, 5 and 6, so the outputs are 6, 5, 3, 1, -1,
    // -3, -5, -6.
    out[0] = w(f0 + f7);
    out[outStep] = w(f2 + f5);
    out[2 * outStep] = w(f4 + f3);
    out[3 * outStep] = w(f6 + f1);
    out[4 * outStep] = w(f6 - f1);
    out[5 * outStep] = w(f4 - f3);
    out[6 * outStep] = w(f2 - f5);
    out[7 * outStep] = w(f0 - f7);
}

static inline void H2LowpassTransformScalar(const H2LowpassTransformParams* params)
{
    int16_t rows[64];
    for (int i = 0; i < 8; ++i)
        H2TransformButterfly(params->transformIn + 8 * i, 1, rows + 8 * i, 1);
    int16_t result[64];
    for (int j = 0; j < 8; ++j)
        H2TransformButterfly(rows + j, 8, result + j, 8);
    // The input was read in full before this first write, so transformOut may be transformIn.
    for (int i = 0; i < 64; ++i)
        params->transformOut[i] = result[i];
}
