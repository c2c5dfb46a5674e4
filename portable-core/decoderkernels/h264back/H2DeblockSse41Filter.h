#pragma once

#include "portable-core/decoderkernels/h264common/H2BackPlaneSet.h"
#include "portable-core/decoderkernels/h264back/H2DeblockScalarFilter.h"

#include <smmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The SSE4.1 form of the deblocking filter's sample work: the eight lines of
// a group in the eight 16-bit lanes of a register per sample position
// (vertical edges: loaded as rows and transposed), decisions as lane masks,
// all eight samples of each line written back. Only files built for SSE4.1
// include it. Form tells apart the copies built into files of different
// instruction sets, which must not merge at link time.
template <int Form>
struct H2DeblockSse41FilterForm {
    // True when the motion rule gives bS 0 for every segment of the
    // macroblock without deciding them one by one: one reference cell and one
    // vector per list over the macroblock, the column to its left and the row
    // above it (so p and q always use the same pictures with the same
    // vectors). List 1 need not match where none of those cells uses it and
    // the common list-0 cell names a picture (then no pair can cross).
    static bool MotionAllZero(const H2BackPlaneSet& planes, int32_t countL0, int mbX, int mbY)
    {
        const ptrdiff_t g = planes.refIdxGridStride, row = 4 * g;
        const int16_t* refs[2] = {planes.refIdxGridL0 + (4 * mbY + 4) * g + 2 * mbX + 2,
                                  planes.refIdxGridL1 + (4 * mbY + 4) * g + 2 * mbX + 2};
        // The eight cells of the macroblock, to its left and above, in the
        // 16-bit lanes of one register.
        auto cells = [&](const int16_t* r) {
            int32_t above, first, second;
            std::memcpy(&above, r - 2 * g, 4);
            std::memcpy(&first, r, 4);
            std::memcpy(&second, r + 2 * g, 4);
            const int32_t left = int32_t(uint32_t(uint16_t(r[-1])) | uint32_t(uint16_t(r[2 * g - 1])) << 16);
            return _mm_setr_epi32(above, first, second, left);
        };
        auto allAre = [](__m128i c, int16_t v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(c, _mm_set1_epi16(v))) == 0xFFFF; };
        const int16_t cell0 = refs[0][0];
        if (!allAre(cells(refs[0]), cell0))
            return false;
        const __m128i cells1 = cells(refs[1]);
        const bool list1Unused = cell0 >= 64 && (cell0 >> 6) <= countL0 &&
                                 _mm_movemask_epi8(_mm_cmpgt_epi16(cells1, _mm_set1_epi16(63))) == 0;
        if (!list1Unused && !allAre(cells1, refs[1][0]))
            return false;
        const uint32_t* grids[2] = {planes.motionGridL0, planes.motionGridL1};
        __m128i same = _mm_set1_epi32(-1);
        for (int list = 0; list < (list1Unused ? 1 : 2); ++list) {
            const uint32_t* mv = grids[list] + (4 * mbY + 4) * row + 4 * mbX + 4;
            const __m128i first = _mm_set1_epi32(int(mv[0]));
            same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mv - row)), first));
#pragma GCC unroll 8
            for (int r = 0; r < 4; ++r) {
                const uint32_t* at = mv + r * row;
                same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), first));
                same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1)), first));
            }
        }
        return _mm_movemask_epi8(same) == 0xFFFF;
    }

    // The motion rule for all 32 segments of a macroblock at once, in 32-bit
    // lanes, for the segments marked in motionV and motionH (bit 4 e + s,
    // vertical edges [e][s] in v, horizontal ones in h; others untouched):
    // bS 0 where p and q use the same pictures in the same order and no used
    // vector differs by 4 or more quarter samples (2 vertically in a field
    // macroblock), otherwise 1, except where the pictures pair crosswise and
    // the crossed vectors are that close (0). At odd edges p and q share
    // their 8x8 cell: the same pictures, and q's use of a list is its
    // reference cell's. `ids` are the picture identities of the cells the
    // edges touch ([list][cell row + 1][cell column + 1], -1 for none).
    static constexpr bool kMacroblockMotion = true;
    // Luma edges go to LumaGroup eight lines at a time.
    static constexpr bool kLumaEdge16 = false;
    // Chroma edges go to ChromaGroup one plane at a time.
    static constexpr bool kChromaPair = false;
    // The bytes of `four` whose bit is set in `nibble` (bit k for byte k)
    // into `to`, without a branch per segment.
    static void MergeFour(uint8_t* to, uint32_t four, uint32_t nibble)
    {
        static constexpr uint32_t kBytes[16] = {
            0x00000000u, 0x000000FFu, 0x0000FF00u, 0x0000FFFFu, 0x00FF0000u, 0x00FF00FFu, 0x00FFFF00u, 0x00FFFFFFu,
            0xFF000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFF00FFFFu, 0xFFFF0000u, 0xFFFF00FFu, 0xFFFFFF00u, 0xFFFFFFFFu};
        const uint32_t mask = kBytes[nibble & 15];
        uint32_t old;
        std::memcpy(&old, to, 4);
        old = (old & ~mask) | (four & mask);
        std::memcpy(to, &old, 4);
    }

    [[gnu::always_inline]] static void MacroblockMotion(const H2BackPlaneSet& planes, const int32_t (&ids)[2][3][3], int mbX, int mbY,
                                 int fieldShift, uint32_t motionV, uint32_t motionH, uint8_t (&v)[4][4],
                                 uint8_t (&h)[4][4])
    {
        const ptrdiff_t g = planes.refIdxGridStride, row = 4 * g;
        const uint32_t* mv[2] = {planes.motionGridL0 + (4 * mbY + 4) * row + 4 * mbX + 4,
                                 planes.motionGridL1 + (4 * mbY + 4) * row + 4 * mbX + 4};
        const int16_t* refs[2] = {planes.refIdxGridL0 + (4 * mbY + 4) * g + 2 * mbX + 2,
                                  planes.refIdxGridL1 + (4 * mbY + 4) * g + 2 * mbX + 2};
        auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i ones = _mm_set1_epi32(-1), zero = _mm_setzero_si128();
        const __m128i limitV = _mm_set1_epi32(fieldShift ? 1 : 3), limitH = _mm_set1_epi32(3);
        auto far = [&](__m128i a, __m128i b) {
            const __m128i dv = _mm_abs_epi32(
                _mm_sub_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16)));
            const __m128i dh = _mm_abs_epi32(_mm_sub_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16)));
            return _mm_or_si128(_mm_cmpgt_epi32(dv, limitV), _mm_cmpgt_epi32(dh, limitH));
        };
        // bS (0 or 1 per lane) from the pairing masks, q's use of each list and
        // the vectors of p and q.
        // Inlined: out of line, uses, mq and mp would live in memory.
        auto strength = [&](__m128i straight, __m128i crossed, const __m128i* uses, const __m128i* mq,
                            const __m128i* mp) __attribute__((always_inline)) {
            const __m128i farStraight =
                _mm_or_si128(_mm_and_si128(uses[0], far(mq[0], mp[0])), _mm_and_si128(uses[1], far(mq[1], mp[1])));
            const __m128i farCrossed =
                _mm_or_si128(_mm_and_si128(uses[0], far(mq[0], mp[1])), _mm_and_si128(uses[1], far(mq[1], mp[0])));
            const __m128i notCrossedOrFar =
                _mm_and_si128(_mm_or_si128(_mm_andnot_si128(crossed, ones), farCrossed), _mm_set1_epi32(1));
            return _mm_andnot_si128(_mm_andnot_si128(farStraight, straight), notCrossedOrFar);
        };
        // Per list: identities of cell rows 0 to 2 spread to segment lanes
        // (columns 1, 1, 2, 2) and the reference cells' use of the list (-1
        // or 0) by the macroblock's cell row and column.
        __m128i spread[2][3];
        int32_t cellUse[2][2][2];
        #pragma GCC unroll 8
        for (int list = 0; list < 2; ++list) {
            #pragma GCC unroll 8
            for (int r = 0; r < 3; ++r) {
                const int32_t* of = ids[list][r];
                spread[list][r] = _mm_setr_epi32(of[1], of[1], of[2], of[2]);
            }
            #pragma GCC unroll 8
            for (int r = 0; r < 2; ++r)
                #pragma GCC unroll 8
                for (int c = 0; c < 2; ++c)
                    cellUse[list][r][c] = refs[list][2 * r * g + c] >= 64 ? -1 : 0;
        }
        // List 1 plays no part where no cell the edges touch uses it and all
        // of them use list 0 (so that no pair can cross): its vectors are then
        // not read.
        int32_t allIds1 = -1, anyIds0 = 0;
        #pragma GCC unroll 8
        for (int r = 0; r < 3; ++r)
            #pragma GCC unroll 8
            for (int c = 0; c < 3; ++c)
                if (r > 0 || c > 0) {
                    allIds1 &= ids[1][r][c];
                    anyIds0 |= ids[0][r][c];
                }
        const int lists =
            allIds1 == -1 && anyIds0 >= 0 &&
                    (cellUse[1][0][0] | cellUse[1][0][1] | cellUse[1][1][0] | cellUse[1][1][1]) == 0
                ? 1
                : 2;
        auto pairing = [](__m128i p0, __m128i p1, __m128i q0, __m128i q1, __m128i& straight, __m128i& crossed) {
            straight = _mm_and_si128(_mm_cmpeq_epi32(p0, q0), _mm_cmpeq_epi32(p1, q1));
            crossed = _mm_and_si128(_mm_cmpeq_epi32(p0, q1), _mm_cmpeq_epi32(p1, q0));
        };
        // Segment bytes (bit 4 e + s) where `bits` is set.
        auto byteMask = [](uint32_t bits) {
            const __m128i select = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
            const __m128i spreadBits =
                _mm_shuffle_epi8(_mm_cvtsi32_si128(int(bits)), _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
            return _mm_cmpeq_epi8(_mm_and_si128(spreadBits, select), select);
        };
        auto merge = [&](uint8_t (&to)[4][4], __m128i bytes, uint32_t bits) {
            __m128i* at = reinterpret_cast<__m128i*>(&to[0][0]);
            _mm_storeu_si128(at, _mm_blendv_epi8(_mm_loadu_si128(at), bytes, byteMask(bits)));
        };
        // One motion vector and one reference cell per list over the whole
        // macroblock: its inner segments are bS 0 by the rule.
        const uint32_t inner = 0xFFF0u;
        if (((motionV | motionH) & inner) != 0 && refs[0][0] == refs[0][1] && refs[0][0] == refs[0][2 * g] && refs[0][0] == refs[0][2 * g + 1] &&
            refs[1][0] == refs[1][1] && refs[1][0] == refs[1][2 * g] && refs[1][0] == refs[1][2 * g + 1]) {
            __m128i same = ones;
            #pragma GCC unroll 8
            for (int list = 0; list < lists; ++list) {
                const __m128i first = _mm_shuffle_epi32(load(mv[list]), 0);
                #pragma GCC unroll 8
                for (int r = 0; r < 4; ++r)
                    same = _mm_and_si128(same, _mm_cmpeq_epi32(load(mv[list] + r * row), first));
            }
            if (_mm_movemask_epi8(same) == 0xFFFF) {
                merge(v, zero, motionV & inner);
                merge(h, zero, motionH & inner);
                motionV &= ~inner;
                motionH &= ~inner;
            }
        }
        // Vertical edge e: lanes are the segments (rows) 0 to 3, q in column
        // e of the macroblock, p in the column before.
        #pragma GCC unroll 8
        for (int e = 0; e < 4; ++e) {
            if (((motionV >> (4 * e)) & 15) == 0)
                continue;
            __m128i straight = ones, crossed = zero, uses[2], mq[2], mp[2];
            mq[1] = mp[1] = zero;
            #pragma GCC unroll 8
            for (int list = 0; list < lists; ++list) {
                const uint32_t* q = mv[list] + e;
                mq[list] = _mm_setr_epi32(int(q[0]), int(q[row]), int(q[2 * row]), int(q[3 * row]));
                mp[list] = _mm_setr_epi32(int(q[-1]), int(q[row - 1]), int(q[2 * row - 1]), int(q[3 * row - 1]));
            }
            if ((e & 1) == 0) {
                // Cells of q: column e / 2 + 1 of the identities, p the one before.
                const int qc = e / 2 + 1;
                __m128i pIds[2], qIds[2];
                #pragma GCC unroll 8
                for (int list = 0; list < 2; ++list) {
                    const auto& of = ids[list];
                    qIds[list] = _mm_setr_epi32(of[1][qc], of[1][qc], of[2][qc], of[2][qc]);
                    pIds[list] = _mm_setr_epi32(of[1][qc - 1], of[1][qc - 1], of[2][qc - 1], of[2][qc - 1]);
                    uses[list] = _mm_cmpgt_epi32(qIds[list], ones);
                }
                pairing(pIds[0], pIds[1], qIds[0], qIds[1], straight, crossed);
            } else {
                const int c = e >> 1;
                #pragma GCC unroll 8
                for (int list = 0; list < 2; ++list) {
                    const int32_t(&use)[2][2] = cellUse[list];
                    uses[list] = _mm_setr_epi32(use[0][c], use[0][c], use[1][c], use[1][c]);
                }
            }
            const __m128i bs = strength(straight, crossed, uses, mq, mp);
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(bs, bs), bs);
            MergeFour(v[e], uint32_t(_mm_cvtsi128_si32(bytes)), (motionV >> (4 * e)) & 15);
        }
        // Horizontal edge e: lanes are the columns, q in row e, p the row above.
        #pragma GCC unroll 8
        for (int e = 0; e < 4; ++e) {
            if (((motionH >> (4 * e)) & 15) == 0)
                continue;
            const int r = (e >> 1) + 1;
            __m128i straight = ones, crossed = zero, uses[2], mq[2], mp[2];
            if ((e & 1) == 0)
                pairing(spread[0][r - 1], spread[1][r - 1], spread[0][r], spread[1][r], straight, crossed);
            #pragma GCC unroll 8
            for (int list = 0; list < 2; ++list) {
                const int32_t* use = cellUse[list][e >> 1];
                uses[list] = (e & 1) == 0 ? _mm_cmpgt_epi32(spread[list][r], ones)
                                          : _mm_setr_epi32(use[0], use[0], use[1], use[1]);
                mq[list] = list < lists ? load(mv[list] + e * row) : zero;
                mp[list] = list < lists ? load(mv[list] + (e - 1) * row) : zero;
            }
            const __m128i bs = strength(straight, crossed, uses, mq, mp);
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(bs, bs), bs);
            MergeFour(h[e], uint32_t(_mm_cvtsi128_si32(bytes)), (motionH >> (4 * e)) & 15);
        }
    }

    // Two sets of 16 bS bytes (0 to 4) counted by value, 12 bits a count.
    static uint64_t Tally(const uint8_t* v, const uint8_t* h)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));
        const __m128i zero = _mm_setzero_si128();
        uint64_t tally = 0;
        int counted = 0;
        #pragma GCC unroll 8
        for (int value = 1; value < 5; ++value) {
            const __m128i v = _mm_set1_epi8(char(value));
            const __m128i hits = _mm_sub_epi8(zero, _mm_add_epi8(_mm_cmpeq_epi8(a, v), _mm_cmpeq_epi8(b, v)));
            const __m128i sums = _mm_sad_epu8(hits, zero);
            const int count = _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
            tally += uint64_t(count) << (12 * value);
            counted += count;
        }
        return tally + uint64_t(32 - counted);
    }

    static void LumaGroup(uint8_t* q, ptrdiff_t step, ptrdiff_t along, const uint8_t* bS, int alpha, int beta,
                          const uint8_t* tc0)
    {
        __m128i v[8];  // p3, p2, p1, p0, q0, q1, q2, q3
        Load(q, step, along, v);
        const __m128i p3 = v[0], p2 = v[1], p1 = v[2], p0 = v[3], q0 = v[4], q1 = v[5], q2 = v[6], q3 = v[7];
        const __m128i bs = Lanes(bS, 4);
        const __m128i tc0v = Lanes(tc0, 4);
        const __m128i valpha = _mm_set1_epi16(int16_t(alpha)), vbeta = _mm_set1_epi16(int16_t(beta));
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), two = _mm_set1_epi16(2),
                      four = _mm_set1_epi16(4);
        const __m128i d0 = Abs(_mm_sub_epi16(p0, q0));
        const __m128i filter = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi16(bs, zero), _mm_cmplt_epi16(d0, valpha)),
            _mm_and_si128(_mm_cmplt_epi16(Abs(_mm_sub_epi16(p1, p0)), vbeta), _mm_cmplt_epi16(Abs(_mm_sub_epi16(q1, q0)), vbeta)));
        if (_mm_testz_si128(filter, filter))
            return;  // no line passes: nothing to write
        const __m128i ap = _mm_cmplt_epi16(Abs(_mm_sub_epi16(p2, p0)), vbeta);
        const __m128i aq = _mm_cmplt_epi16(Abs(_mm_sub_epi16(q2, q0)), vbeta);
        const __m128i strong = _mm_cmpeq_epi16(bs, four);
        const __m128i weak = _mm_andnot_si128(strong, filter), hard = _mm_and_si128(strong, filter);

        // bS below 4 (lanes of `weak`), then bS 4 (lanes of `hard`); each
        // part only when some lane needs it.
        if (!_mm_testz_si128(weak, weak)) {
            const __m128i tc = _mm_sub_epi16(_mm_sub_epi16(tc0v, ap), aq);  // masks are -1
            __m128i delta = _mm_srai_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(q0, p0), 2), _mm_sub_epi16(p1, q1)), four), 3);
            delta = _mm_max_epi16(_mm_min_epi16(delta, tc), _mm_sub_epi16(zero, tc));
            const __m128i avg = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(p0, q0), one), 1);
            const __m128i ntc0 = _mm_sub_epi16(zero, tc0v);
            const __m128i np0 = Clip255(_mm_add_epi16(p0, delta)), nq0 = Clip255(_mm_sub_epi16(q0, delta));
            const __m128i np1 = _mm_add_epi16(
                p1, _mm_max_epi16(_mm_min_epi16(_mm_srai_epi16(_mm_sub_epi16(_mm_add_epi16(p2, avg), _mm_slli_epi16(p1, 1)), 1), tc0v), ntc0));
            const __m128i nq1 = _mm_add_epi16(
                q1, _mm_max_epi16(_mm_min_epi16(_mm_srai_epi16(_mm_sub_epi16(_mm_add_epi16(q2, avg), _mm_slli_epi16(q1, 1)), 1), tc0v), ntc0));
            v[3] = Select(weak, np0, v[3]);
            v[2] = Select(_mm_and_si128(weak, ap), np1, v[2]);
            v[4] = Select(weak, nq0, v[4]);
            v[5] = Select(_mm_and_si128(weak, aq), nq1, v[5]);
        }
        if (!_mm_testz_si128(hard, hard)) {
            const __m128i small = _mm_cmplt_epi16(d0, _mm_add_epi16(_mm_srai_epi16(valpha, 2), two));
            const __m128i strongP = _mm_and_si128(ap, small), strongQ = _mm_and_si128(aq, small);
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(p1, p0), q0);  // p1 + p0 + q0
            const __m128i sp0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(p2, _mm_slli_epi16(sum, 1)), _mm_add_epi16(q1, four)), 3);
            const __m128i sp1 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(p2, sum), two), 2);
            const __m128i sp2 = _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(p3, 1), _mm_mullo_epi16(p2, _mm_set1_epi16(3))), _mm_add_epi16(sum, four)), 3);
            const __m128i wp0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(p1, 1), p0), _mm_add_epi16(q1, two)), 2);
            const __m128i sumQ = _mm_add_epi16(_mm_add_epi16(q1, q0), p0);  // q1 + q0 + p0
            const __m128i sq0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(q2, _mm_slli_epi16(sumQ, 1)), _mm_add_epi16(p1, four)), 3);
            const __m128i sq1 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(q2, sumQ), two), 2);
            const __m128i sq2 = _mm_srli_epi16(
                _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(q3, 1), _mm_mullo_epi16(q2, _mm_set1_epi16(3))), _mm_add_epi16(sumQ, four)), 3);
            const __m128i wq0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(q1, 1), q0), _mm_add_epi16(p1, two)), 2);
            v[3] = Select(hard, Select(strongP, sp0, wp0), v[3]);
            v[2] = Select(_mm_and_si128(hard, strongP), sp1, v[2]);
            v[1] = Select(_mm_and_si128(hard, strongP), sp2, v[1]);
            v[4] = Select(hard, Select(strongQ, sq0, wq0), v[4]);
            v[5] = Select(_mm_and_si128(hard, strongQ), sq1, v[5]);
            v[6] = Select(_mm_and_si128(hard, strongQ), sq2, v[6]);
        }
        Store(q, step, along, v);
    }

    static void ChromaGroup(uint8_t* q, ptrdiff_t step, ptrdiff_t along, const uint8_t* bS, int alpha, int beta,
                            const uint8_t* tc0)
    {
        __m128i p1, p0, q0, q1;
        LoadChroma(q, step, along, p1, p0, q0, q1);
        const __m128i bs = Lanes(bS, 2);
        const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2), four = _mm_set1_epi16(4);
        const __m128i vbeta = _mm_set1_epi16(int16_t(beta));
        const __m128i filter = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi16(bs, zero), _mm_cmplt_epi16(Abs(_mm_sub_epi16(p0, q0)), _mm_set1_epi16(int16_t(alpha)))),
            _mm_and_si128(_mm_cmplt_epi16(Abs(_mm_sub_epi16(p1, p0)), vbeta), _mm_cmplt_epi16(Abs(_mm_sub_epi16(q1, q0)), vbeta)));
        if (_mm_testz_si128(filter, filter))
            return;
        const __m128i tc = _mm_add_epi16(Lanes(tc0, 2), _mm_set1_epi16(1));
        const __m128i strong = _mm_cmpeq_epi16(bs, four);
        __m128i delta = _mm_srai_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(q0, p0), 2), _mm_sub_epi16(p1, q1)), four), 3);
        delta = _mm_max_epi16(_mm_min_epi16(delta, tc), _mm_sub_epi16(zero, tc));
        const __m128i np0 = Clip255(_mm_add_epi16(p0, delta)), nq0 = Clip255(_mm_sub_epi16(q0, delta));
        const __m128i wp0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(p1, 1), p0), _mm_add_epi16(q1, two)), 2);
        const __m128i wq0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(q1, 1), q0), _mm_add_epi16(p1, two)), 2);
        StoreChroma(q, step, along, Select(filter, Select(strong, wp0, np0), p0), Select(filter, Select(strong, wq0, nq0), q0));
    }

private:
    // Four per-segment bytes spread to the 16-bit lanes of their lines.
    static __m128i Lanes(const uint8_t* segments, int linesPerSegment)
    {
        int32_t four;
        std::memcpy(&four, segments, 4);
        __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_cvtsi32_si128(four));  // each twice
        if (linesPerSegment == 4)
            v = _mm_unpacklo_epi8(v, v);
        return _mm_cvtepu8_epi16(v);
    }
    static __m128i Abs(__m128i x) { return _mm_abs_epi16(x); }
    static __m128i Clip255(__m128i x) { return _mm_min_epi16(_mm_max_epi16(x, _mm_setzero_si128()), _mm_set1_epi16(255)); }
    static __m128i Select(__m128i mask, __m128i a, __m128i b) { return _mm_blendv_epi8(b, a, mask); }

    // Sample positions p3..q3 of eight lines into eight registers of 16-bit lanes.
    static void Load(const uint8_t* q, ptrdiff_t step, ptrdiff_t along, __m128i* v)
    {
        if (step != 1) {
            #pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                v[k] = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + (k - 4) * step)));
            return;
        }
        __m128i rows[8];
        #pragma GCC unroll 8
        for (int line = 0; line < 8; ++line)
            rows[line] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q - 4 + line * along));
        // Byte transpose of 8 rows of 8: interleave pairs, then quads, then halves.
        const __m128i a0 = _mm_unpacklo_epi8(rows[0], rows[1]), a1 = _mm_unpacklo_epi8(rows[2], rows[3]);
        const __m128i a2 = _mm_unpacklo_epi8(rows[4], rows[5]), a3 = _mm_unpacklo_epi8(rows[6], rows[7]);
        const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
        const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
        const __m128i c[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2), _mm_unpacklo_epi32(b1, b3),
                              _mm_unpackhi_epi32(b1, b3)};
        #pragma GCC unroll 8
        for (int k = 0; k < 4; ++k) {
            v[2 * k] = _mm_cvtepu8_epi16(c[k]);
            v[2 * k + 1] = _mm_cvtepu8_epi16(_mm_srli_si128(c[k], 8));
        }
    }

    static void Store(uint8_t* q, ptrdiff_t step, ptrdiff_t along, const __m128i* v)
    {
        if (step != 1) {
            #pragma GCC unroll 8
            for (int k = 1; k < 7; ++k)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(q + (k - 4) * step), _mm_packus_epi16(v[k], v[k]));
            return;
        }
        // Pack positions back to bytes and transpose to rows.
        const __m128i c[4] = {_mm_packus_epi16(v[0], v[1]), _mm_packus_epi16(v[2], v[3]), _mm_packus_epi16(v[4], v[5]),
                              _mm_packus_epi16(v[6], v[7])};
        // c[k] holds positions 2k (low 8 bytes, lines 0-7) and 2k + 1 (high).
        const __m128i a0 = _mm_unpacklo_epi8(c[0], _mm_srli_si128(c[0], 8));  // p3/p2 interleaved per line
        const __m128i a1 = _mm_unpacklo_epi8(c[1], _mm_srli_si128(c[1], 8));
        const __m128i a2 = _mm_unpacklo_epi8(c[2], _mm_srli_si128(c[2], 8));
        const __m128i a3 = _mm_unpacklo_epi8(c[3], _mm_srli_si128(c[3], 8));
        const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
        const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
        const __m128i r[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2), _mm_unpacklo_epi32(b1, b3),
                              _mm_unpackhi_epi32(b1, b3)};
        #pragma GCC unroll 8
        for (int k = 0; k < 4; ++k) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q - 4 + (2 * k) * along), r[k]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q - 4 + (2 * k + 1) * along), _mm_srli_si128(r[k], 8));
        }
    }
    // Chroma reads p1..q1 and writes p0 and q0 only.
    static void LoadChroma(const uint8_t* q, ptrdiff_t step, ptrdiff_t along, __m128i& p1, __m128i& p0, __m128i& q0,
                           __m128i& q1)
    {
        if (step != 1) {
            p1 = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q - 2 * step)));
            p0 = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q - step)));
            q0 = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
            q1 = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + step)));
            return;
        }
        __m128i rows[8];
        #pragma GCC unroll 8
        for (int line = 0; line < 8; ++line) {
            int32_t four;
            std::memcpy(&four, q - 2 + line * along, 4);
            rows[line] = _mm_cvtsi32_si128(four);
        }
        // Rows of four bytes to positions of eight lines.
        const __m128i a0 = _mm_unpacklo_epi8(rows[0], rows[1]), a1 = _mm_unpacklo_epi8(rows[2], rows[3]);
        const __m128i a2 = _mm_unpacklo_epi8(rows[4], rows[5]), a3 = _mm_unpacklo_epi8(rows[6], rows[7]);
        const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpacklo_epi16(a2, a3);
        const __m128i c0 = _mm_unpacklo_epi32(b0, b1), c1 = _mm_unpackhi_epi32(b0, b1);
        p1 = _mm_cvtepu8_epi16(c0);
        p0 = _mm_cvtepu8_epi16(_mm_srli_si128(c0, 8));
        q0 = _mm_cvtepu8_epi16(c1);
        q1 = _mm_cvtepu8_epi16(_mm_srli_si128(c1, 8));
    }

    static void StoreChroma(uint8_t* q, ptrdiff_t step, ptrdiff_t along, __m128i p0, __m128i q0)
    {
        const __m128i both = _mm_packus_epi16(p0, q0);  // p0 of lines 0-7, then q0
        if (step != 1) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q - step), both);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm_srli_si128(both, 8));
            return;
        }
        const __m128i pairs = _mm_unpacklo_epi8(both, _mm_srli_si128(both, 8));  // p0, q0 per line
        alignas(16) uint16_t lines[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lines), pairs);
        #pragma GCC unroll 8
        for (int line = 0; line < 8; ++line)
            std::memcpy(q - 1 + line * along, &lines[line], 2);
    }
};

using H2DeblockSse41Filter = H2DeblockSse41FilterForm<0>;
