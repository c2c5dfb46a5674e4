#pragma once

// Included only by files built for a vector instruction set.
#include <emmintrin.h>

// The 8x8 inverse transform's vector steps on a block of 16-bit samples held
// in eight registers, one row each, in wrapping 16-bit arithmetic. Internal
// linkage: each instruction set's files keep their own copy.

// Transposes the block.
static inline void H2Transpose8x8Sse2(__m128i* r)
{
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// One butterfly pass over the eight rows, lane by lane.
static inline void H2Butterfly8Sse2(__m128i* d)
{
    auto add = [](__m128i a, __m128i b) { return _mm_add_epi16(a, b); };
    auto sub = [](__m128i a, __m128i b) { return _mm_sub_epi16(a, b); };
    auto half = [](__m128i a) { return _mm_srai_epi16(a, 1); };
    auto quarter = [](__m128i a) { return _mm_srai_epi16(a, 2); };
    const __m128i e0 = add(d[0], d[4]);
    const __m128i e1 = sub(sub(sub(d[5], d[3]), d[7]), half(d[7]));
    const __m128i e2 = sub(d[0], d[4]);
    const __m128i e3 = sub(sub(add(d[1], d[7]), d[3]), half(d[3]));
    const __m128i e4 = sub(half(d[2]), d[6]);
    const __m128i e5 = add(add(sub(d[7], d[1]), d[5]), half(d[5]));
    const __m128i e6 = add(d[2], half(d[6]));
    const __m128i e7 = add(add(add(d[3], d[5]), d[1]), half(d[1]));
    const __m128i f0 = add(e0, e6);
    const __m128i f1 = add(e1, quarter(e7));
    const __m128i f2 = add(e2, e4);
    const __m128i f3 = add(e3, quarter(e5));
    const __m128i f4 = sub(e2, e4);
    const __m128i f5 = sub(quarter(e3), e5);
    const __m128i f6 = sub(e0, e6);
    const __m128i f7 = sub(e7, quarter(e1));
    d[0] = add(f0, f7);
    d[1] = add(f2, f5);
    d[2] = add(f4, f3);
    d[3] = add(f6, f1);
    d[4] = sub(f6, f1);
    d[5] = sub(f4, f3);
    d[6] = sub(f2, f5);
    d[7] = sub(f0, f7);
}
