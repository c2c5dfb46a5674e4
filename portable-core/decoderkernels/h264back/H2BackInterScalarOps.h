#pragma once

#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The scalar form of the inter kernels' own sample arithmetic, the reference
// for the vector form: the inline integer-position copy under the vertical
// edge rule and the weighted formula of one 8x4 strip. The formula is
// worked in 32 bits: in 16 bits the sums of legal weights (a single-list
// entry of twice 127, or a bi-predicted pair of 127 and 127, times 255)
// would wrap and give wrong samples.
template <int Form>
struct H2BackInterScalarOpsForm {
    // `rows` rows of 8 bytes from src to dst (8 bytes a row), the source
    // advancing one stride after row j only while base + j is negative.
    static void CopyRows(uint8_t* dst, const uint8_t* src, int32_t stride, int rows, int32_t base)
    {
        for (int j = 0; j < rows; ++j) {
            std::memcpy(dst + 8 * j, src, 8);
            src += H2LowpassRowStep(base, j, stride);
        }
    }

    // w0/w1/offset: [0] the left four columns, [1] the right four.
    static void Weighted(const uint8_t* a, const uint8_t* b, uint8_t* out, const int16_t* w0, const int16_t* w1,
                         const int16_t* offset, int shift, const int16_t* round)
    {
        for (int i = 0; i < 32; ++i) {
            const int k = i & 7, half = k >> 2;
            int32_t t = int32_t(w0[half]) * a[i] + int32_t(w1[half]) * b[i];
            t = (t >> shift) + round[k];
            t = (t >> 1) + offset[half];
            out[i] = uint8_t(std::clamp(t, 0, 255));
        }
    }
};

using H2BackInterScalarOps = H2BackInterScalarOpsForm<0>;
