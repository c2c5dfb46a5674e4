#pragma once

#include "portable-core/decoderkernels/h264back/H2DeblockSse41Filter.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// The AVX2 form of the deblocking filter's sample work: as the SSE4.1 form,
// but the sixteen lines of a whole luma edge in the sixteen 16-bit lanes of
// one register per sample position, so an edge is one pass (vertical edges:
// two 8x8 byte transposes in, two out). Only files built for AVX2 include
// it; its SSE4.1 parts are a copy of their own (form 1).
struct H2DeblockAvx2Filter : H2DeblockSse41FilterForm<1> {
    static constexpr bool kLumaEdge16 = true;
    static constexpr bool kChromaPair = true;

    // One chroma edge of both planes at once: eight lines of Cb in the low
    // lanes, the same eight of Cr in the high ones, the same bS (four
    // segments of two lines) with each plane's alpha, beta and tc0 (each
    // plane's eight tc0 bytes by bS).
    static void ChromaEdgePair(uint8_t* cb, uint8_t* cr, ptrdiff_t step, ptrdiff_t along, const uint8_t* bS,
                               int alphaCb, int betaCb, int alphaCr, int betaCr, const uint8_t* tc0Cb,
                               const uint8_t* tc0Cr)
    {
        __m256i p1, p0, q0, q1;
        if (step != 1) {
            auto rows = [&](ptrdiff_t at) {
                return _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + at)),
                                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + at))));
            };
            p1 = rows(-2 * step);
            p0 = rows(-step);
            q0 = rows(0);
            q1 = rows(step);
        } else {
            __m128i b0, b1, r0, r1;  // p1 | p0 and q0 | q1 of eight lines, bytes
            ChromaTransposeIn(cb - 2, along, b0, b1);
            ChromaTransposeIn(cr - 2, along, r0, r1);
            p1 = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(b0, r0));
            p0 = _mm256_cvtepu8_epi16(_mm_unpackhi_epi64(b0, r0));
            q0 = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(b1, r1));
            q1 = _mm256_cvtepu8_epi16(_mm_unpackhi_epi64(b1, r1));
        }
        int32_t four;
        std::memcpy(&four, bS, 4);
        const __m128i bsBytes =
            _mm_shuffle_epi8(_mm_cvtsi32_si128(four), _mm_setr_epi8(0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3));
        const __m256i bs = _mm256_cvtepu8_epi16(bsBytes);
        const __m256i zero = _mm256_setzero_si256(), two = _mm256_set1_epi16(2), four16 = _mm256_set1_epi16(4);
        const __m256i valpha = _mm256_setr_m128i(_mm_set1_epi16(int16_t(alphaCb)), _mm_set1_epi16(int16_t(alphaCr)));
        const __m256i vbeta = _mm256_setr_m128i(_mm_set1_epi16(int16_t(betaCb)), _mm_set1_epi16(int16_t(betaCr)));
        auto below = [](__m256i a, __m256i b) { return _mm256_cmpgt_epi16(b, a); };  // a < b
        const __m256i filter = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi16(bs, zero), below(_mm256_abs_epi16(_mm256_sub_epi16(p0, q0)), valpha)),
            _mm256_and_si256(below(_mm256_abs_epi16(_mm256_sub_epi16(p1, p0)), vbeta),
                             below(_mm256_abs_epi16(_mm256_sub_epi16(q1, q0)), vbeta)));
        if (_mm256_testz_si256(filter, filter))
            return;
        // Each line's tc0 by its bS: Cb's table in bytes 0-7, Cr's in 8-15.
        const __m128i tables = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tc0Cb)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tc0Cr)));
        const __m128i index = _mm_add_epi8(bsBytes, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
        const __m256i tc =
            _mm256_add_epi16(_mm256_cvtepu8_epi16(_mm_shuffle_epi8(tables, index)), _mm256_set1_epi16(1));
        const __m256i strong = _mm256_cmpeq_epi16(bs, four16);
        __m256i delta = _mm256_srai_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(q0, p0), 2), _mm256_sub_epi16(p1, q1)),
                             four16),
            3);
        delta = _mm256_max_epi16(_mm256_min_epi16(delta, tc), _mm256_sub_epi16(zero, tc));
        const __m256i np0 = Clip255(_mm256_add_epi16(p0, delta)), nq0 = Clip255(_mm256_sub_epi16(q0, delta));
        const __m256i wp0 = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(p1, 1), p0), _mm256_add_epi16(q1, two)), 2);
        const __m256i wq0 = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(q1, 1), q0), _mm256_add_epi16(p1, two)), 2);
        auto select = [](__m256i mask, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, mask); };
        const __m128i newP0 = Pack(select(filter, select(strong, wp0, np0), p0));  // Cb lines, then Cr lines
        const __m128i newQ0 = Pack(select(filter, select(strong, wq0, nq0), q0));
        if (step != 1) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cb - step), newP0);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cr - step), _mm_srli_si128(newP0, 8));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cb), newQ0);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(cr), _mm_srli_si128(newQ0, 8));
            return;
        }
        // p0, q0 byte pairs per line.
        alignas(16) uint16_t lines[2][8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lines[0]), _mm_unpacklo_epi8(newP0, newQ0));
        _mm_store_si128(reinterpret_cast<__m128i*>(lines[1]), _mm_unpackhi_epi8(newP0, newQ0));
#pragma GCC unroll 8
        for (int line = 0; line < 8; ++line) {
            std::memcpy(cb - 1 + line * along, &lines[0][line], 2);
            std::memcpy(cr - 1 + line * along, &lines[1][line], 2);
        }
    }

    // Sixteen lines `along` apart, four segments of four lines with their
    // bS, tc0 looked up by bS in `tc0ByBs` (eight bytes); bS 0 leaves a line
    // alone.
    static void LumaEdge(uint8_t* q, ptrdiff_t step, ptrdiff_t along, const uint8_t* bS, int alpha, int beta,
                         const uint8_t* tc0ByBs)
    {
        __m256i v[8];  // p3, p2, p1, p0, q0, q1, q2, q3
        Load16(q, step, along, v);
        const __m256i p3 = v[0], p2 = v[1], p1 = v[2], p0 = v[3], q0 = v[4], q1 = v[5], q2 = v[6], q3 = v[7];
        const __m128i bsBytes = SegmentBytes(bS);
        const __m256i bs = _mm256_cvtepu8_epi16(bsBytes);
        const __m256i tc0v = _mm256_cvtepu8_epi16(
            _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tc0ByBs)), bsBytes));
        const __m256i valpha = _mm256_set1_epi16(int16_t(alpha)), vbeta = _mm256_set1_epi16(int16_t(beta));
        const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1), two = _mm256_set1_epi16(2),
                      four = _mm256_set1_epi16(4);
        auto below = [](__m256i a, __m256i b) { return _mm256_cmpgt_epi16(b, a); };  // a < b
        const __m256i d0 = _mm256_abs_epi16(_mm256_sub_epi16(p0, q0));
        const __m256i filter = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi16(bs, zero), below(d0, valpha)),
            _mm256_and_si256(below(_mm256_abs_epi16(_mm256_sub_epi16(p1, p0)), vbeta),
                             below(_mm256_abs_epi16(_mm256_sub_epi16(q1, q0)), vbeta)));
        if (_mm256_testz_si256(filter, filter))
            return;  // no line passes: nothing to write
        const __m256i ap = below(_mm256_abs_epi16(_mm256_sub_epi16(p2, p0)), vbeta);
        const __m256i aq = below(_mm256_abs_epi16(_mm256_sub_epi16(q2, q0)), vbeta);
        const __m256i strong = _mm256_cmpeq_epi16(bs, four);
        const __m256i weak = _mm256_andnot_si256(strong, filter), hard = _mm256_and_si256(strong, filter);
        auto select = [](__m256i mask, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, mask); };

        // bS below 4 (lanes of `weak`), then bS 4 (lanes of `hard`); each
        // part only when some lane needs it.
        if (!_mm256_testz_si256(weak, weak)) {
            const __m256i tc = _mm256_sub_epi16(_mm256_sub_epi16(tc0v, ap), aq);  // masks are -1
            __m256i delta = _mm256_srai_epi16(
                _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(q0, p0), 2), _mm256_sub_epi16(p1, q1)),
                                 four),
                3);
            delta = _mm256_max_epi16(_mm256_min_epi16(delta, tc), _mm256_sub_epi16(zero, tc));
            const __m256i avg = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(p0, q0), one), 1);
            const __m256i ntc0 = _mm256_sub_epi16(zero, tc0v);
            const __m256i np0 = Clip255(_mm256_add_epi16(p0, delta)), nq0 = Clip255(_mm256_sub_epi16(q0, delta));
            const __m256i np1 = _mm256_add_epi16(
                p1, _mm256_max_epi16(
                        _mm256_min_epi16(
                            _mm256_srai_epi16(_mm256_sub_epi16(_mm256_add_epi16(p2, avg), _mm256_slli_epi16(p1, 1)), 1), tc0v),
                        ntc0));
            const __m256i nq1 = _mm256_add_epi16(
                q1, _mm256_max_epi16(
                        _mm256_min_epi16(
                            _mm256_srai_epi16(_mm256_sub_epi16(_mm256_add_epi16(q2, avg), _mm256_slli_epi16(q1, 1)), 1), tc0v),
                        ntc0));
            v[3] = select(weak, np0, v[3]);
            v[2] = select(_mm256_and_si256(weak, ap), np1, v[2]);
            v[4] = select(weak, nq0, v[4]);
            v[5] = select(_mm256_and_si256(weak, aq), nq1, v[5]);
        }
        const bool outer = !_mm256_testz_si256(hard, hard);
        if (outer) {
            const __m256i small = below(d0, _mm256_add_epi16(_mm256_srai_epi16(valpha, 2), two));
            const __m256i strongP = _mm256_and_si256(ap, small), strongQ = _mm256_and_si256(aq, small);
            const __m256i three = _mm256_set1_epi16(3);
            const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(p1, p0), q0);  // p1 + p0 + q0
            const __m256i sp0 = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(p2, _mm256_slli_epi16(sum, 1)), _mm256_add_epi16(q1, four)), 3);
            const __m256i sp1 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(p2, sum), two), 2);
            const __m256i sp2 = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(p3, 1), _mm256_mullo_epi16(p2, three)),
                                 _mm256_add_epi16(sum, four)),
                3);
            const __m256i wp0 = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(p1, 1), p0), _mm256_add_epi16(q1, two)), 2);
            const __m256i sumQ = _mm256_add_epi16(_mm256_add_epi16(q1, q0), p0);  // q1 + q0 + p0
            const __m256i sq0 = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(q2, _mm256_slli_epi16(sumQ, 1)), _mm256_add_epi16(p1, four)), 3);
            const __m256i sq1 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(q2, sumQ), two), 2);
            const __m256i sq2 = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(q3, 1), _mm256_mullo_epi16(q2, three)),
                                 _mm256_add_epi16(sumQ, four)),
                3);
            const __m256i wq0 = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(q1, 1), q0), _mm256_add_epi16(p1, two)), 2);
            v[3] = select(hard, select(strongP, sp0, wp0), v[3]);
            v[2] = select(_mm256_and_si256(hard, strongP), sp1, v[2]);
            v[1] = select(_mm256_and_si256(hard, strongP), sp2, v[1]);
            v[4] = select(hard, select(strongQ, sq0, wq0), v[4]);
            v[5] = select(_mm256_and_si256(hard, strongQ), sq1, v[5]);
            v[6] = select(_mm256_and_si256(hard, strongQ), sq2, v[6]);
        }
        Store16(q, step, along, v, outer);
    }

private:
    // Four per-segment bytes, each to the bytes of its four lines.
    static __m128i SegmentBytes(const uint8_t* segments)
    {
        int32_t four;
        std::memcpy(&four, segments, 4);
        return _mm_shuffle_epi8(_mm_cvtsi32_si128(four), _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3));
    }
    static __m256i Clip255(__m256i x)
    {
        return _mm256_min_epi16(_mm256_max_epi16(x, _mm256_setzero_si256()), _mm256_set1_epi16(255));
    }

    // Eight rows of four bytes (p1, p0, q0, q1) from base: p1 of the eight
    // lines in the low half of low, p0 in its high half; q0, q1 in high.
    static void ChromaTransposeIn(const uint8_t* base, ptrdiff_t along, __m128i& low, __m128i& high)
    {
        __m128i rows[8];
#pragma GCC unroll 8
        for (int line = 0; line < 8; ++line) {
            int32_t four;
            std::memcpy(&four, base + line * along, 4);
            rows[line] = _mm_cvtsi32_si128(four);
        }
        const __m128i a0 = _mm_unpacklo_epi8(rows[0], rows[1]), a1 = _mm_unpacklo_epi8(rows[2], rows[3]);
        const __m128i a2 = _mm_unpacklo_epi8(rows[4], rows[5]), a3 = _mm_unpacklo_epi8(rows[6], rows[7]);
        const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpacklo_epi16(a2, a3);
        low = _mm_unpacklo_epi32(b0, b1);
        high = _mm_unpackhi_epi32(b0, b1);
    }

    // Sample positions p3..q3 of sixteen lines into eight registers (line n
    // in lane n). Vertical edges: rows n and n + 8 share a register, one in
    // each half, so one 8x8 byte transpose turns both halves at once.
    static void Load16(const uint8_t* q, ptrdiff_t step, ptrdiff_t along, __m256i* v)
    {
        if (step != 1) {
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                v[k] = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + (k - 4) * step)));
            return;
        }
        const uint8_t* base = q - 4;
        __m256i rows[8];
#pragma GCC unroll 8
        for (int line = 0; line < 8; ++line)
            rows[line] = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + line * along))),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + (line + 8) * along)), 1);
        const __m256i a0 = _mm256_unpacklo_epi8(rows[0], rows[1]), a1 = _mm256_unpacklo_epi8(rows[2], rows[3]);
        const __m256i a2 = _mm256_unpacklo_epi8(rows[4], rows[5]), a3 = _mm256_unpacklo_epi8(rows[6], rows[7]);
        const __m256i b0 = _mm256_unpacklo_epi16(a0, a1), b1 = _mm256_unpackhi_epi16(a0, a1);
        const __m256i b2 = _mm256_unpacklo_epi16(a2, a3), b3 = _mm256_unpackhi_epi16(a2, a3);
        // Each half of c[k]: position 2k of its eight lines, then 2k + 1.
        const __m256i c[4] = {_mm256_unpacklo_epi32(b0, b2), _mm256_unpackhi_epi32(b0, b2),
                              _mm256_unpacklo_epi32(b1, b3), _mm256_unpackhi_epi32(b1, b3)};
        const __m256i zero = _mm256_setzero_si256();
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k) {
            v[2 * k] = _mm256_unpacklo_epi8(c[k], zero);
            v[2 * k + 1] = _mm256_unpackhi_epi8(c[k], zero);
        }
    }

    // The reverse for positions p2..q2; p2 and q2 only where `outer` (the
    // strong filter ran), horizontal edges.
    [[gnu::always_inline]] static void Store16(uint8_t* q, ptrdiff_t step, ptrdiff_t along, const __m256i* v, bool outer)
    {
        if (step != 1) {
            // Two positions a register: lines 0-15 of one in the low half, of
            // the other in the high half.
            auto pair = [&](int a, int b) {
                const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(v[a], v[b]), 0xD8);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q + (a - 4) * step), _mm256_castsi256_si128(bytes));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q + (b - 4) * step), _mm256_extracti128_si256(bytes, 1));
            };
            pair(3, 4);
            pair(2, 5);
            if (outer)
                pair(1, 6);
            return;
        }
        // Every sample is a byte value: positions 2k, 2k + 1 as byte pairs.
        __m256i a[4];
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k)
            a[k] = _mm256_or_si256(v[2 * k], _mm256_slli_epi16(v[2 * k + 1], 8));
        const __m256i b0 = _mm256_unpacklo_epi16(a[0], a[1]), b1 = _mm256_unpackhi_epi16(a[0], a[1]);
        const __m256i b2 = _mm256_unpacklo_epi16(a[2], a[3]), b3 = _mm256_unpackhi_epi16(a[2], a[3]);
        // Each half of r[k]: lines 2k and 2k + 1 of its eight.
        const __m256i r[4] = {_mm256_unpacklo_epi32(b0, b2), _mm256_unpackhi_epi32(b0, b2),
                              _mm256_unpacklo_epi32(b1, b3), _mm256_unpackhi_epi32(b1, b3)};
        uint8_t* base = q - 4;
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k) {
            const __m128i low = _mm256_castsi256_si128(r[k]), high = _mm256_extracti128_si256(r[k], 1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(base + (2 * k) * along), low);
            const int64_t lowNext = _mm_extract_epi64(low, 1), highNext = _mm_extract_epi64(high, 1);
            std::memcpy(base + (2 * k + 1) * along, &lowNext, 8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(base + (2 * k + 8) * along), high);
            std::memcpy(base + (2 * k + 9) * along, &highNext, 8);
        }
    }

    static __m128i Pack(__m256i x) { return _mm_packus_epi16(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1)); }
};
