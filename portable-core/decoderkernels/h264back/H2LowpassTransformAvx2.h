#pragma once

// Included only by the file built for AVX2.
#include "portable-core/decoderkernels/h264back/H2LowpassTransformParams.h"

#include <immintrin.h>

// The AVX2 form of the 8x8 inverse transform: the block in four 32-byte
// registers, both passes in wrapping 16-bit lanes without leaving them.
// Each register holds two of the butterfly's eight vectors, interleaved by
// 64-bit halves ([x | y] as x0-3 y0-3 in the low lane, x4-7 y4-7 in the
// high one), paired (0, 4), (2, 6), (1, 5), (3, 7): one step serves both,
// the halves exchanged by an in-lane dword shuffle and told apart by a sign.
// The transposes are in-lane unpacks; only the turn between the passes and
// the final row order cross the lanes, one 64-bit permute a register each.
struct H2TransformAvx2Block {
    __m256i d04, d26, d15, d37;
};

static inline __m256i H2TransformSwap(__m256i x)
{
    return _mm256_shuffle_epi32(x, 0x4E);
}

// One butterfly pass over the vectors d_k; results o_k as the pairs
// (o0, o1), (o7, o6), (o3, o2), (o4, o5). With kSignFree the pairs are
// (o0, o6), (o7, o1), (o3, o2), (o4, o5), which saves the sign step: the row
// pass takes it, as any pairing serves the transpose between the passes.
template <bool kSignFree>
static inline void H2TransformAvx2Butterfly(const H2TransformAvx2Block& d, __m256i* p0, __m256i* p1, __m256i* o32,
                                            __m256i* o45)
{
    const __m256i negHigh = _mm256_setr_epi16(1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1);
    // Even half: (e0, e2), (e6, e4), then (f0, f2), (f6, f4).
    const __m256i e02 = _mm256_add_epi16(_mm256_sign_epi16(d.d04, negHigh), H2TransformSwap(d.d04));
    const __m256i e64 =
        _mm256_add_epi16(_mm256_sign_epi16(d.d26, negHigh), _mm256_srai_epi16(H2TransformSwap(d.d26), 1));
    const __m256i f02 = _mm256_add_epi16(e02, e64);
    const __m256i f64 = _mm256_sub_epi16(e02, e64);
    // Odd half from a = (d1, d5), c = (d3, d7): (e7, e5), (e3, e1), then
    // (f1, f3) and g = (f7, -f5), both from the one exchange (e1, e3).
    const __m256i a = d.d15, c = d.d37;
    const __m256i e75 = _mm256_add_epi16(_mm256_add_epi16(a, _mm256_srai_epi16(a, 1)),
                                         _mm256_add_epi16(c, _mm256_sign_epi16(H2TransformSwap(a), negHigh)));
    const __m256i e31 = _mm256_sub_epi16(_mm256_add_epi16(a, _mm256_sign_epi16(H2TransformSwap(c), negHigh)),
                                         _mm256_add_epi16(c, _mm256_srai_epi16(c, 1)));
    const __m256i e13 = H2TransformSwap(e31);
    const __m256i f13 = _mm256_add_epi16(e13, _mm256_srai_epi16(e75, 2));
    const __m256i g = _mm256_sub_epi16(e75, _mm256_srai_epi16(e13, 2));
    if constexpr (kSignFree) {
        *p0 = _mm256_add_epi16(f02, g);
        *p1 = _mm256_sub_epi16(f02, g);
    } else {
        const __m256i f75 = _mm256_sign_epi16(g, negHigh);
        *p0 = _mm256_add_epi16(f02, f75);
        *p1 = _mm256_sub_epi16(f02, f75);
    }
    *o32 = _mm256_add_epi16(f64, f13);
    *o45 = _mm256_sub_epi16(f64, f13);
}

// The first two unpack steps of a transpose of eight vectors x_k given as
// y_m = [x_2m | x_2m+1] (x_2m whole in the low lane): u0 to u3 hold the
// columns (0, 1), (2, 3), (4, 5), (6, 7) interleaved by halves, each column
// over k in the order 0, 4, 2, 6 (low lane), 1, 5, 3, 7 (high lane).
static inline void H2TransformAvx2Columns(__m256i y0, __m256i y1, __m256i y2, __m256i y3, __m256i* u)
{
    const __m256i t0 = _mm256_unpacklo_epi16(y0, y1), t1 = _mm256_unpackhi_epi16(y0, y1);
    const __m256i t2 = _mm256_unpacklo_epi16(y2, y3), t3 = _mm256_unpackhi_epi16(y2, y3);
    u[0] = _mm256_unpacklo_epi16(t0, t2);
    u[1] = _mm256_unpackhi_epi16(t0, t2);
    u[2] = _mm256_unpacklo_epi16(t1, t3);
    u[3] = _mm256_unpackhi_epi16(t1, t3);
}

static inline void H2LowpassTransformAvx2(const H2LowpassTransformParams* params)
{
    auto rows = [&](int m) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(params->transformIn + 16 * m)); };
    // Row pass: the vectors are the columns of the block, over its rows in
    // the order above.
    __m256i u[4];
    H2TransformAvx2Columns(rows(0), rows(1), rows(2), rows(3), u);
    __m256i o06, o71, o32, o45;
    H2TransformAvx2Butterfly<true>({_mm256_unpacklo_epi64(u[0], u[2]), _mm256_unpacklo_epi64(u[1], u[3]),
                                    _mm256_unpackhi_epi64(u[0], u[2]), _mm256_unpackhi_epi64(u[1], u[3])},
                                   &o06, &o71, &o32, &o45);
    // Column pass: the row pass's outputs whole in a lane (still over the
    // rows in that order, so the columns of the transpose come out as the
    // rows 0, 4 / 2, 6 / 1, 5 / 3, 7 that the butterfly pairs), their
    // columns in the order 0, 4, 2, 1 (low lane), 6, 5, 3, 7 (high lane).
    H2TransformAvx2Columns(_mm256_permute4x64_epi64(o06, 0xD8), _mm256_permute4x64_epi64(o32, 0x8D),
                           _mm256_permute4x64_epi64(o45, 0xD8), _mm256_permute4x64_epi64(o71, 0x8D), u);
    __m256i o01, o76;
    H2TransformAvx2Butterfly<false>({u[0], u[1], u[2], u[3]}, &o01, &o76, &o32, &o45);
    // Output rows whole in a lane, their columns back from the order 0, 4,
    // 2, 1, 6, 5, 3, 7 to 0-7.
    const __m256i order = _mm256_setr_epi8(0, 1, 6, 7, 4, 5, 12, 13, 2, 3, 10, 11, 8, 9, 14, 15, 0, 1, 6, 7, 4, 5, 12,
                                           13, 2, 3, 10, 11, 8, 9, 14, 15);
    auto store = [&](int row, __m256i pair, auto permute) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(params->transformOut + 8 * row),
                            _mm256_shuffle_epi8(permute(pair), order));
    };
    store(0, o01, [](__m256i x) { return _mm256_permute4x64_epi64(x, 0xD8); });
    store(2, o32, [](__m256i x) { return _mm256_permute4x64_epi64(x, 0x8D); });
    store(4, o45, [](__m256i x) { return _mm256_permute4x64_epi64(x, 0xD8); });
    store(6, o76, [](__m256i x) { return _mm256_permute4x64_epi64(x, 0x8D); });
}
