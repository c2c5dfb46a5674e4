#pragma once

// Included only by the file built for AVX2.
#include "portable-core/decoderkernels/h264back/H2LowpassTransformParams.h"

#include <immintrin.h>

// The AVX2 form of the 8x8 inverse transform: the block in four 32-byte
// registers, both passes in wrapping 16-bit lanes, and no 64-bit lane
// permute anywhere (on this processor those take several cycles each and
// share the shuffle units).
//
// Each register holds two of a pass's eight butterfly vectors, paired
// (0, 4), (2, 6), (1, 5), (3, 7); one step serves both, the two exchanged by
// a swap and told apart by a sign. The loads put rows k and k + 4 in the
// two lanes, so that the row pass pairs its vectors by 64-bit halves within
// each lane (swap: a dword shuffle) and the column pass pairs them by lane
// (swap: a lane exchange). Between the passes the block turns by in-lane
// unpacks only, and the column pass's lanes come out as whole output rows.
struct H2TransformAvx2Block {
    __m256i d04, d26, d15, d37;
};

// The row pass: the two vectors of a register as its 64-bit halves in
// each lane.
struct H2TransformHalfPairs {
    static __m256i Swap(__m256i x) { return _mm256_shuffle_epi32(x, 0x4E); }
    static __m256i NegHigh() { return _mm256_setr_epi16(1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1); }
    static __m256i NegLow() { return _mm256_setr_epi16(-1, -1, -1, -1, 1, 1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1); }
};

// The column pass: the two vectors of a register as its two lanes.
struct H2TransformLanePairs {
    static __m256i Swap(__m256i x) { return _mm256_permute2x128_si256(x, x, 0x01); }
    static __m256i NegHigh() { return _mm256_setr_epi16(1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1); }
    static __m256i NegLow() { return _mm256_setr_epi16(-1, -1, -1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1, 1, 1); }
};

// One butterfly pass over the vectors d_k; results o_k as the pairs
// (o0, o1), (o7, o6), (o3, o2), (o4, o5).
template <class Pairs>
static inline void H2TransformAvx2Butterfly(const H2TransformAvx2Block& d, __m256i* o01, __m256i* o76, __m256i* o32,
                                            __m256i* o45)
{
    const __m256i negHigh = Pairs::NegHigh();
    const __m256i negLow = Pairs::NegLow();
    auto swap = Pairs::Swap;
    // Even half: (e0, e2), (e6, e4), then (f0, f2), (f6, f4).
    const __m256i e02 = _mm256_add_epi16(_mm256_sign_epi16(d.d04, negHigh), swap(d.d04));
    const __m256i e64 =
        _mm256_add_epi16(_mm256_sign_epi16(d.d26, negHigh), _mm256_srai_epi16(swap(d.d26), 1));
    const __m256i f02 = _mm256_add_epi16(e02, e64);
    const __m256i f64 = _mm256_sub_epi16(e02, e64);
    // Odd half from a = (d1, d5), c = (d3, d7): (e7, e5), and (e1, e3)
    // straight from the exchanged inputs, so that no exchange waits on a
    // result; then (f1, f3) and (f7, -f5).
    const __m256i a = d.d15, c = d.d37;
    const __m256i sa = swap(a), sc = swap(c);
    const __m256i e75 = _mm256_add_epi16(_mm256_add_epi16(a, _mm256_srai_epi16(a, 1)),
                                         _mm256_add_epi16(c, _mm256_sign_epi16(sa, negHigh)));
    const __m256i e13 = _mm256_sub_epi16(_mm256_add_epi16(sa, _mm256_sign_epi16(c, negLow)),
                                         _mm256_add_epi16(sc, _mm256_srai_epi16(sc, 1)));
    const __m256i f13 = _mm256_add_epi16(e13, _mm256_srai_epi16(e75, 2));
    const __m256i f75 = _mm256_sign_epi16(_mm256_sub_epi16(e75, _mm256_srai_epi16(e13, 2)), negHigh);
    *o01 = _mm256_add_epi16(f02, f75);
    *o76 = _mm256_sub_epi16(f02, f75);
    *o32 = _mm256_add_epi16(f64, f13);
    *o45 = _mm256_sub_epi16(f64, f13);
}

static inline void H2LowpassTransformAvx2(const H2LowpassTransformParams* params)
{
    // Rows k and k + 4 in the low and high lane: a broadcast load each and a
    // blend, which keeps the lane insert off the shuffle units.
    const int16_t* in = params->transformIn;
    auto rows = [&](int k) {
        auto row = [&](int r) {
            return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(in + 8 * r)));
        };
        return _mm256_blend_epi32(row(k), row(k + 4), 0xF0);
    };
    const __m256i y0 = rows(0), y1 = rows(1), y2 = rows(2), y3 = rows(3);
    // Row pass: the vectors are the columns of the block over its rows
    // 0, 2, 1, 3 (low lane) and 4, 6, 5, 7 (high lane).
    const __m256i t0 = _mm256_unpacklo_epi16(y0, y1), t1 = _mm256_unpackhi_epi16(y0, y1);
    const __m256i t2 = _mm256_unpacklo_epi16(y2, y3), t3 = _mm256_unpackhi_epi16(y2, y3);
    const __m256i u0 = _mm256_unpacklo_epi16(t0, t2), u1 = _mm256_unpackhi_epi16(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi16(t1, t3), u3 = _mm256_unpackhi_epi16(t1, t3);
    __m256i r01, r76, r32, r45;
    H2TransformAvx2Butterfly<H2TransformHalfPairs>({_mm256_unpacklo_epi64(u0, u2), _mm256_unpacklo_epi64(u1, u3),
                                                    _mm256_unpackhi_epi64(u0, u2), _mm256_unpackhi_epi64(u1, u3)},
                                                   &r01, &r76, &r32, &r45);
    // The turn: three rounds of in-lane 16-bit unpacks give the rows of the
    // row pass's result, row k in the low lane and k + 4 in the high one,
    // each in column order 0-7; the operand order of each unpack undoes the
    // row pass's output pairing.
    const __m256i a0 = _mm256_unpacklo_epi16(r01, r45), a1 = _mm256_unpackhi_epi16(r01, r45);
    const __m256i a2 = _mm256_unpacklo_epi16(r32, r76), a3 = _mm256_unpackhi_epi16(r32, r76);
    const __m256i b0 = _mm256_unpacklo_epi16(a0, a3), b1 = _mm256_unpackhi_epi16(a0, a3);
    const __m256i b2 = _mm256_unpacklo_epi16(a1, a2), b3 = _mm256_unpackhi_epi16(a1, a2);
    __m256i o01, o76, o32, o45;
    H2TransformAvx2Butterfly<H2TransformLanePairs>({_mm256_unpacklo_epi16(b0, b2), _mm256_unpackhi_epi16(b0, b2),
                                                    _mm256_unpacklo_epi16(b1, b3), _mm256_unpackhi_epi16(b1, b3)},
                                                   &o01, &o76, &o32, &o45);
    // Each lane is one output row.
    int16_t* out = params->transformOut;
    auto row = [&](int k) { return reinterpret_cast<__m128i*>(out + 8 * k); };
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row(0)), o01);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row(4)), o45);
    _mm_store_si128(row(7), _mm256_castsi256_si128(o76));
    _mm_store_si128(row(6), _mm256_extracti128_si256(o76, 1));
    _mm_store_si128(row(3), _mm256_castsi256_si128(o32));
    _mm_store_si128(row(2), _mm256_extracti128_si256(o32, 1));
}
