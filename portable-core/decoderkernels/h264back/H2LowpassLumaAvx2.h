#pragma once

// Included only by the files built for AVX2.
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeLoadSsse3.h"
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"
#include "portable-core/decoderkernels/h264back/H2LowpassLumaSse41.h"
#include "portable-core/decoderkernels/h264common/H2BackRecords.h"

#include <immintrin.h>

#include <cstdint>

// The AVX2 form of the luma interpolation kernels. When every row step of
// the window is one stride (the block lies clear of the top and bottom
// picture edges, as nearly every block does), the window is loaded at fixed
// offsets, the loops are unrolled for the block height, and two block rows
// go through each 32-byte register, one per 128-bit lane, with the same
// multiply-adds as the SSE4.1 form; four rows are packed and stored by one
// 32-byte move. Blocks that reach a picture edge vertically take the
// SSE4.1 form.

// Rows a (lane 0) and b (lane 1).
static inline __m256i H2LumaPair(__m128i a, __m128i b)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

static inline __m256i H2LumaPairWeights256(int8_t first, int8_t second)
{
    return _mm256_set1_epi16(int16_t(uint16_t(uint8_t(first)) | uint16_t(uint16_t(uint8_t(second)) << 8)));
}

// First-pass horizontal sums of columns c to c + 5, c = 0 to 7, of the row
// in each lane.
static inline __m256i H2LumaRowSum256(__m256i rows)
{
    const __m256i next = _mm256_srli_si256(rows, 1);
    const __m256i lo = _mm256_unpacklo_epi8(rows, next);
    const __m256i hi = _mm256_unpackhi_epi8(rows, next);
    const __m256i outerA = _mm256_maddubs_epi16(lo, H2LumaPairWeights256(1, -5));
    const __m256i inner = _mm256_maddubs_epi16(_mm256_alignr_epi8(hi, lo, 4), H2LumaPairWeights256(20, 20));
    const __m256i outerB = _mm256_maddubs_epi16(_mm256_alignr_epi8(hi, lo, 8), H2LumaPairWeights256(-5, 1));
    return _mm256_add_epi16(_mm256_add_epi16(outerA, inner), outerB);
}

// (sum + 16) >> 5 in 16-bit lanes; the clip comes with the pack.
static inline __m256i H2LumaHalfWords256(__m256i sum)
{
    return _mm256_srai_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(16)), 5);
}

// Two packed pairs of rows (r, r + 1) and (r + 2, r + 3) in block-row order:
// packing leaves lane 0 = rows r, r + 2 and lane 1 = rows r + 1, r + 3.
static inline void H2LumaStoreFour(uint8_t* dst, __m256i packed)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute4x64_epi64(packed, 0xD8));
}

// Eight bytes of rows r, r + 1, r + 2, r + 3 in the packed order.
static inline __m256i H2LumaPackedBytes(__m128i r0, __m128i r1, __m128i r2, __m128i r3)
{
    return H2LumaPair(_mm_unpacklo_epi64(r0, r2), _mm_unpacklo_epi64(r1, r3));
}

// The unrolled kernel of a block of Rows rows whose window rows lie one
// stride apart from `first` on.
template <int XFrac, int YFrac, H2LowpassEdge Edge, int Rows>
static inline uint8_t* H2LowpassLumaAvx2Rows(uint8_t* dst, const uint8_t* first, intptr_t stride,
                                             const H2LowpassEdgeLoadSsse3<XFrac == 0 ? 8 : 16, Edge>& load)
{
    constexpr bool kVertical = YFrac != 0;
    constexpr int kCount = kVertical ? Rows + 5 : Rows;
    constexpr int kTop = kVertical ? 2 : 0;  // window index of block row 0
    constexpr bool kRowSums = XFrac != 0;
    constexpr int kSumRow = kTop + (YFrac == 3 ? 1 : 0);  // window row of block row 0's row sums
    constexpr int kColumnAt = XFrac == 0 ? 0 : (XFrac == 1 ? 2 : 3);
    // The integer sample averaged in: its window row and column offset.
    constexpr bool kInteger = YFrac == 0 ? XFrac != 2 : XFrac == 0 && YFrac != 2;
    constexpr int kIntegerRow = kTop + (YFrac == 3 ? 1 : 0);
    constexpr int kIntegerAt = YFrac == 0 ? (XFrac == 1 ? 2 : 3) : 0;

    if constexpr (XFrac == 0 && YFrac == 0) {
        // The copy: four rows in, one 32-byte store out, nothing kept.
        auto at = [&](int k) { return load(first + intptr_t(k) * stride); };
#pragma GCC unroll 8
        for (int r = 0; r < Rows; r += 4)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 8 * r),
                                H2LumaPair(_mm_unpacklo_epi64(at(r), at(r + 1)), _mm_unpacklo_epi64(at(r + 2), at(r + 3))));
        return dst + 8 * Rows;
    }

    __m128i window[kCount];
#pragma GCC unroll 32
    for (int k = 0; k < kCount; ++k)
        window[k] = load(first + intptr_t(k) * stride);

    // Byte pairs of neighbouring rows at the vertical filter's column.
    __m128i pairs[kCount];
    if constexpr (kVertical) {
#pragma GCC unroll 32
        for (int k = 0; k + 1 < kCount; ++k)
            pairs[k] = _mm_unpacklo_epi8(H2LumaColumns<kColumnAt>(window[k]), H2LumaColumns<kColumnAt>(window[k + 1]));
    }
    // The vertical half sample of block rows r and r + 1 (window row k = r + 2).
    auto column = [&](int r) -> __m256i {
        const int k = r + 2;
        const __m256i outerA = _mm256_maddubs_epi16(H2LumaPair(pairs[k - 2], pairs[k - 1]), H2LumaPairWeights256(1, -5));
        const __m256i inner = _mm256_maddubs_epi16(H2LumaPair(pairs[k], pairs[k + 1]), H2LumaPairWeights256(20, 20));
        const __m256i outerB = _mm256_maddubs_epi16(H2LumaPair(pairs[k + 2], pairs[k + 3]), H2LumaPairWeights256(-5, 1));
        return H2LumaHalfWords256(_mm256_add_epi16(_mm256_add_epi16(outerA, inner), outerB));
    };
    // The horizontal half sample of block rows r and r + 1.
    auto row = [&](int r) -> __m256i {
        const int k = r + kSumRow;
        return H2LumaHalfWords256(H2LumaRowSum256(H2LumaPair(window[k], window[k + 1])));
    };
    // The centre sample: row sums of window rows j (low lane) and j + 1
    // (high lane) for every j, the odd ones put together from their even
    // neighbours by one lane permute; the second pass in 32-bit lanes as in
    // the SSE4.1 form, two block rows at a time.
    constexpr bool kCentre = (XFrac == 2 && YFrac != 0) || (YFrac == 2 && XFrac != 0);
    __m256i sumPairs[kCount];
    if constexpr (kCentre) {
#pragma GCC unroll 32
        for (int j = 0; j + 1 < kCount; j += 2)
            sumPairs[j] = H2LumaRowSum256(H2LumaPair(window[j], window[j + 1]));
#pragma GCC unroll 32
        for (int j = 1; j + 1 < kCount; j += 2)
            sumPairs[j] = j + 1 <= kCount - 3 ? _mm256_permute2x128_si256(sumPairs[j - 1], sumPairs[j + 1], 0x21)
                                              : H2LumaRowSum256(H2LumaPair(window[j], window[j + 1]));
    }
    auto centre = [&](int r) -> __m256i {
        const int k = r + 2;
        const __m256i wA = _mm256_set1_epi32(int32_t(uint32_t(1) | (uint32_t(uint16_t(-5)) << 16)));
        const __m256i wB = _mm256_set1_epi32(int32_t(uint32_t(20) | (uint32_t(20) << 16)));
        const __m256i wC = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(-5)) | (uint32_t(1) << 16)));
        const __m256i round = _mm256_set1_epi32(512);
        const __m256i* y = sumPairs;
        const __m256i lo = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(y[k - 2], y[k - 1]), wA),
                             _mm256_madd_epi16(_mm256_unpacklo_epi16(y[k], y[k + 1]), wB)),
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(y[k + 2], y[k + 3]), wC), round));
        const __m256i hi = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(y[k - 2], y[k - 1]), wA),
                             _mm256_madd_epi16(_mm256_unpackhi_epi16(y[k], y[k + 1]), wB)),
            _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(y[k + 2], y[k + 3]), wC), round));
        return _mm256_packs_epi32(_mm256_srai_epi32(lo, 10), _mm256_srai_epi32(hi, 10));
    };
    auto integer = [&](int r) -> __m256i {
        const int k = r + kIntegerRow;
        return H2LumaPackedBytes(H2LumaColumns<kIntegerAt>(window[k]), H2LumaColumns<kIntegerAt>(window[k + 1]),
                                 H2LumaColumns<kIntegerAt>(window[k + 2]), H2LumaColumns<kIntegerAt>(window[k + 3]));
    };

#pragma GCC unroll 4
    for (int r = 0; r < Rows; r += 4) {
        __m256i out;
        if constexpr (kCentre) {
            const __m256i c = _mm256_packus_epi16(centre(r), centre(r + 2));
            if constexpr (XFrac == 2 && YFrac == 2)
                out = c;  // j
            else if constexpr (XFrac == 2)  // f, q: the row sums' half sample above or below
                out = _mm256_avg_epu8(_mm256_packus_epi16(H2LumaHalfWords256(sumPairs[r + kSumRow]),
                                                          H2LumaHalfWords256(sumPairs[r + 2 + kSumRow])),
                                      c);
            else  // i, k
                out = _mm256_avg_epu8(_mm256_packus_epi16(column(r), column(r + 2)), c);
        } else if constexpr (kVertical && kRowSums) {
            const __m256i c = _mm256_packus_epi16(column(r), column(r + 2));
            const __m256i h = _mm256_packus_epi16(row(r), row(r + 2));
            out = _mm256_avg_epu8(c, h);  // e, g, p, r
        } else {
            const __m256i half = kVertical ? _mm256_packus_epi16(column(r), column(r + 2))
                                           : _mm256_packus_epi16(row(r), row(r + 2));
            out = kInteger ? _mm256_avg_epu8(half, integer(r)) : half;
        }
        H2LumaStoreFour(dst + 8 * r, out);
    }
    return dst + 8 * Rows;
}

// The SSE4.1 form for blocks at the vertical picture edges, kept out of line
// so that the fixed-offset path below needs no stack frame of its own.
template <int XFrac, int YFrac, H2LowpassEdge Edge>
[[gnu::noinline]] static uint8_t* H2LowpassLumaAvx2AtEdge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    return H2LowpassLumaSse41<XFrac, YFrac, Edge>(dst, record, stride);
}

template <int XFrac, int YFrac, H2LowpassEdge Edge>
static inline uint8_t* H2LowpassLumaAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    constexpr bool kVertical = YFrac != 0;
    const uint32_t info = record->mLumaWord;
    const int code = int((info >> 8) & 3);
    const int rows = 4 << code;
    const int32_t base = H2LowpassVerticalBase(info, kH2LowpassLumaBias, kH2LowpassLumaTop);
    // The steps taken run from block row -2 (vertical) or 0 to the last
    // window row but one; the counter only rises, so both ends negative
    // means every step is one stride.
    const int32_t firstStep = kVertical ? -2 : 0;
    const int32_t lastStep = kVertical ? rows + 1 : rows - 2;
    if (int32_t(uint32_t(base) + uint32_t(firstStep)) >= 0 || int32_t(uint32_t(base) + uint32_t(lastStep)) >= 0)
        return H2LowpassLumaAvx2AtEdge<XFrac, YFrac, Edge>(dst, record, stride);

    const H2LowpassEdgeLoadSsse3<XFrac == 0 ? 8 : 16, Edge> load(info);
    const uint8_t* first = record->mLumaSrc - (kVertical ? 2 * intptr_t(stride) : 0);
    switch (code) {
    case 0:
        return H2LowpassLumaAvx2Rows<XFrac, YFrac, Edge, 4>(dst, first, stride, load);
    case 1:
        return H2LowpassLumaAvx2Rows<XFrac, YFrac, Edge, 8>(dst, first, stride, load);
    case 2:
        return H2LowpassLumaAvx2Rows<XFrac, YFrac, Edge, 16>(dst, first, stride, load);
    default:
        return H2LowpassLumaAvx2Rows<XFrac, YFrac, Edge, 32>(dst, first, stride, load);
    }
}
