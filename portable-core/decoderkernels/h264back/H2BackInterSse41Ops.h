#pragma once

#include "portable-core/decoderkernels/h264back/H2BackInterScalarOps.h"
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"

#include <smmintrin.h>

#include <cstdint>

// The SSE4.1 form of the inter kernels' own sample arithmetic: 8-byte SSE2
// moves for the inline copies, 32-bit lanes for the weighted formula (legal
// weights leave 16 bits, as the scalar form says). Only files built for
// SSE4.1 include it.
struct H2BackInterSse41Ops {
    static void CopyRows(uint8_t* dst, const uint8_t* src, int32_t stride, int rows, int32_t base)
    {
        // Clear of the vertical picture edges (the counter negative from the
        // first step to the last one a load uses, so every step one stride):
        // two rows a 16-byte store, no step to work out.
        if (base < 0 && int32_t(uint32_t(base) + uint32_t(rows - 2)) < 0 && (rows & 1) == 0) {
            const intptr_t step = stride;
            for (int j = 0; j < rows; j += 2) {
                const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src));
                const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + step));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * j), _mm_unpacklo_epi64(first, second));
                src += 2 * step;
            }
            return;
        }
        for (int j = 0; j < rows; ++j) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 8 * j),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)));
            src += H2LowpassRowStep(base, j, stride);
        }
    }

    static void Weighted(const uint8_t* a, const uint8_t* b, uint8_t* out, const int16_t* w0, const int16_t* w1,
                         const int16_t* offset, int shift, const int16_t* round)
    {
        // Samples of a and b interleaved, each pair times (w0, w1) in one
        // multiply-add: the left four columns, then the right four.
        const __m128i wl = Pair(w0[0], w1[0]), wr = Pair(w0[1], w1[1]);
        const __m128i ol = _mm_set1_epi32(offset[0]), orr = _mm_set1_epi32(offset[1]);
        const __m128i vr = _mm_load_si128(reinterpret_cast<const __m128i*>(round));
        const __m128i rl = _mm_cvtepi16_epi32(vr), rr = _mm_cvtepi16_epi32(_mm_srli_si128(vr, 8));
        const __m128i count = _mm_cvtsi32_si128(shift);
        for (int row = 0; row < 4; ++row) {
            const __m128i va = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + 8 * row)));
            const __m128i vb = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 8 * row)));
            __m128i left = _mm_madd_epi16(_mm_unpacklo_epi16(va, vb), wl);
            __m128i right = _mm_madd_epi16(_mm_unpackhi_epi16(va, vb), wr);
            left = _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_sra_epi32(left, count), rl), 1), ol);
            right = _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(_mm_sra_epi32(right, count), rr), 1), orr);
            // Saturating packs keep the clip to 0..255.
            const __m128i t = _mm_packs_epi32(left, right);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * row), _mm_packus_epi16(t, t));
        }
    }

private:
    static __m128i Pair(int16_t w0, int16_t w1)
    {
        return _mm_set1_epi32(int32_t(uint32_t(uint16_t(w0)) | uint32_t(uint16_t(w1)) << 16));
    }
};
