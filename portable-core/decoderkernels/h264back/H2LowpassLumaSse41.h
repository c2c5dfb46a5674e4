#pragma once

// Included only by the files built for SSE4.1.
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeLoadSsse3.h"
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"
#include "portable-core/decoderkernels/h264common/H2BackRecords.h"

#include <smmintrin.h>

#include <cstdint>

// The SSE4.1 form of the luma interpolation kernels: every window row is
// loaded once (and reordered by one byte shuffle or, in the byte-wise set, a
// byte loop), eight samples of a row are formed at a time, the first-pass
// sums in 16-bit lanes by multiply-adds of neighbouring byte pairs (weights
// 1 and -5, 20 and 20, -5 and 1), and only the centre sample's second pass
// in 32-bit lanes, by multiply-adds of neighbouring row sums.

static inline __m128i H2LumaPairWeights(int8_t first, int8_t second)
{
    return _mm_set1_epi16(int16_t(uint16_t(uint8_t(first)) | uint16_t(uint16_t(uint8_t(second)) << 8)));
}

// First-pass sums of columns c to c + 5, c = 0 to 7, of one 16-byte row.
static inline __m128i H2LumaRowSum(__m128i row)
{
    const __m128i next = _mm_srli_si128(row, 1);
    const __m128i lo = _mm_unpacklo_epi8(row, next);   // pairs (c, c + 1), c = 0 to 7
    const __m128i hi = _mm_unpackhi_epi8(row, next);   // c = 8 to 15
    const __m128i outerA = _mm_maddubs_epi16(lo, H2LumaPairWeights(1, -5));
    const __m128i inner = _mm_maddubs_epi16(_mm_alignr_epi8(hi, lo, 4), H2LumaPairWeights(20, 20));
    const __m128i outerB = _mm_maddubs_epi16(_mm_alignr_epi8(hi, lo, 8), H2LumaPairWeights(-5, 1));
    return _mm_add_epi16(_mm_add_epi16(outerA, inner), outerB);
}

// The vertical first-pass sum from the byte pairs of rows (k - 2, k - 1),
// (k, k + 1) and (k + 2, k + 3).
static inline __m128i H2LumaColumnSum(const __m128i* pairs)
{
    const __m128i outerA = _mm_maddubs_epi16(pairs[-2], H2LumaPairWeights(1, -5));
    const __m128i inner = _mm_maddubs_epi16(pairs[0], H2LumaPairWeights(20, 20));
    const __m128i outerB = _mm_maddubs_epi16(pairs[2], H2LumaPairWeights(-5, 1));
    return _mm_add_epi16(_mm_add_epi16(outerA, inner), outerB);
}

// Clip1((sum + 16) >> 5) as eight bytes.
static inline __m128i H2LumaHalf(__m128i sum)
{
    const __m128i shifted = _mm_srai_epi16(_mm_add_epi16(sum, _mm_set1_epi16(16)), 5);
    return _mm_packus_epi16(shifted, shifted);
}

// The centre sample, Clip1((sum + 512) >> 10), from the interleaved row sums
// of rows (k - 2, k - 1), (k, k + 1) and (k + 2, k + 3), lanes 0-3 and 4-7.
static inline __m128i H2LumaCentre(const __m128i* lo, const __m128i* hi)
{
    const __m128i wA = _mm_set1_epi32(int32_t(uint32_t(1) | (uint32_t(uint16_t(-5)) << 16)));
    const __m128i wB = _mm_set1_epi32(int32_t(uint32_t(20) | (uint32_t(20) << 16)));
    const __m128i wC = _mm_set1_epi32(int32_t(uint32_t(uint16_t(-5)) | (uint32_t(1) << 16)));
    const __m128i round = _mm_set1_epi32(512);
    const __m128i l = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(lo[-2], wA), _mm_madd_epi16(lo[0], wB)),
                                    _mm_add_epi32(_mm_madd_epi16(lo[2], wC), round));
    const __m128i h = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(hi[-2], wA), _mm_madd_epi16(hi[0], wB)),
                                    _mm_add_epi32(_mm_madd_epi16(hi[2], wC), round));
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(l, 10), _mm_srai_epi32(h, 10));
    return _mm_packus_epi16(words, words);
}

template <int S>
static inline __m128i H2LumaColumns(__m128i row)
{
    return _mm_srli_si128(row, S);
}

template <int XFrac, int YFrac, H2LowpassEdge Edge>
static inline uint8_t* H2LowpassLumaSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    constexpr int kWidth = XFrac == 0 ? 8 : 16;
    constexpr bool kVertical = YFrac != 0;
    constexpr int kFirst = kVertical ? -2 : 0;
    // What the position needs: row sums (b, s), the centre sample, and the
    // vertical half sample at one window column (h at G, m right of it).
    constexpr bool kRowSums = XFrac != 0;
    constexpr bool kCentre = (XFrac == 2 && YFrac != 0) || (YFrac == 2 && XFrac != 0);
    constexpr bool kColumn = kVertical && XFrac != 2;
    constexpr int kColumnAt = XFrac == 0 ? 0 : (XFrac == 1 ? 2 : 3);

    const uint32_t info = record->mLumaWord;
    const int rows = 4 << ((info >> 8) & 3);
    const int count = kVertical ? rows + 5 : rows;
    const int32_t base = H2LowpassVerticalBase(info, kH2LowpassLumaBias, kH2LowpassLumaTop);

    const H2LowpassEdgeLoadSsse3<kWidth, Edge> load(info);

    const uint8_t* row = record->mLumaSrc;
    if constexpr (XFrac == 0 && YFrac == 0) {
        // The copy moves four rows a step, two to a store.
        for (int r = 0; r < rows; r += 4) {
            __m128i four[4];
            for (int i = 0; i < 4; ++i) {
                four[i] = load(row);
                if (r + i + 1 < rows)
                    row += H2LowpassRowStep(base, r + i, stride);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * r), _mm_unpacklo_epi64(four[0], four[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * r + 16), _mm_unpacklo_epi64(four[2], four[3]));
        }
        return dst + 8 * rows;
    } else if constexpr (!kVertical) {
        // One row in, one row out.
        for (int r = 0; r < rows; ++r) {
            const __m128i bytes = load(row);
            __m128i out;
            if constexpr (XFrac == 1)
                out = _mm_avg_epu8(H2LumaColumns<2>(bytes), H2LumaHalf(H2LumaRowSum(bytes)));
            else if constexpr (XFrac == 2)
                out = H2LumaHalf(H2LumaRowSum(bytes));
            else
                out = _mm_avg_epu8(H2LumaColumns<3>(bytes), H2LumaHalf(H2LumaRowSum(bytes)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 8 * r), out);
            if (r + 1 < rows)
                row += H2LowpassRowStep(base, r, stride);
        }
        return dst + 8 * rows;
    }

    __m128i window[37];
    row -= H2LowpassRowStep(base, -1, stride);
    row -= H2LowpassRowStep(base, -2, stride);
    for (int k = 0; k < count; ++k) {
        window[k] = load(row);
        if (k + 1 < count)
            row += H2LowpassRowStep(base, kFirst + k, stride);
    }
    // Byte pairs of neighbouring rows at the vertical filter's column, and
    // interleaved row sums of neighbouring rows for the centre sample.
    __m128i columnPairs[37];
    __m128i sums[37];
    __m128i sumPairsLo[37];
    __m128i sumPairsHi[37];
    if constexpr (kColumn) {
        for (int k = 0; k + 1 < count; ++k)
            columnPairs[k] = _mm_unpacklo_epi8(H2LumaColumns<kColumnAt>(window[k]), H2LumaColumns<kColumnAt>(window[k + 1]));
    }
    if constexpr (kRowSums) {
        for (int k = 0; k < count; ++k)
            sums[k] = H2LumaRowSum(window[k]);
    }
    if constexpr (kCentre) {
        for (int k = 0; k + 1 < count; ++k) {
            sumPairsLo[k] = _mm_unpacklo_epi16(sums[k], sums[k + 1]);
            sumPairsHi[k] = _mm_unpackhi_epi16(sums[k], sums[k + 1]);
        }
    }

    for (int r = 0; r < rows; ++r) {
        const int k = r + 2;  // index of block row r
        __m128i column = _mm_setzero_si128();
        __m128i centre = _mm_setzero_si128();
        if constexpr (kColumn)
            column = H2LumaHalf(H2LumaColumnSum(columnPairs + k));
        if constexpr (kCentre)
            centre = H2LumaCentre(sumPairsLo + k, sumPairsHi + k);
        __m128i out;
        if constexpr (XFrac == 0 && YFrac == 1)
            out = _mm_avg_epu8(window[k], column);
        else if constexpr (XFrac == 0 && YFrac == 2)
            out = column;
        else if constexpr (XFrac == 0 && YFrac == 3)
            out = _mm_avg_epu8(window[k + 1], column);
        else if constexpr (YFrac == 1 && XFrac != 2)
            out = _mm_avg_epu8(H2LumaHalf(sums[k]), column);  // e, g
        else if constexpr (YFrac == 3 && XFrac != 2)
            out = _mm_avg_epu8(column, H2LumaHalf(sums[k + 1]));  // p, r
        else if constexpr (XFrac == 2 && YFrac == 1)
            out = _mm_avg_epu8(H2LumaHalf(sums[k]), centre);
        else if constexpr (XFrac == 2 && YFrac == 2)
            out = centre;
        else if constexpr (XFrac == 2 && YFrac == 3)
            out = _mm_avg_epu8(centre, H2LumaHalf(sums[k + 1]));
        else
            out = _mm_avg_epu8(column, centre);  // i, k
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 8 * r), out);
    }
    return dst + 8 * rows;
}
