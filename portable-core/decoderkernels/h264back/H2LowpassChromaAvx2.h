#pragma once

// Included only by the files built for AVX2.
#include "portable-core/decoderkernels/h264back/H2LowpassChromaSsse3.h"
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeLoadSsse3.h"
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"
#include "portable-core/decoderkernels/h264common/H2BackRecords.h"

#include <immintrin.h>

#include <cstdint>

// The AVX2 form of the chroma interpolation kernels: the Cb row in the low
// 128-bit lane, the Cr row in the high one, so each instruction serves both
// planes; two rows of each plane are packed and stored at a time. When every
// row step is one stride the rows are loaded at fixed offsets and the loops
// unrolled for the block height; a block that reaches a vertical picture
// edge takes the SSSE3 form.
template <int Index, H2LowpassEdge Edge, int Rows>
static inline uint8_t* H2LowpassChromaAvx2Rows(uint8_t* dst, const uint8_t* cb, const uint8_t* cr, intptr_t stride,
                                               uint32_t info, const H2LowpassEdgeLoadSsse3<(Index & 1) ? 16 : 8, Edge>& load)
{
    constexpr bool kHorizontal = (Index & 1) != 0;
    constexpr bool kVertical = (Index & 2) != 0;
    constexpr int kCount = kVertical ? Rows + 1 : Rows;
    const int x = int(info & 7);
    const int y = int((info >> 3) & 7);

    __m256i window[kCount];
#pragma GCC unroll 17
    for (int k = 0; k < kCount; ++k)
        window[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(load(cb + intptr_t(k) * stride)),
                                            load(cr + intptr_t(k) * stride), 1);

    auto pair = [](int first, int second) {
        return _mm256_set1_epi16(int16_t(uint16_t(uint8_t(first)) | uint16_t(uint16_t(uint8_t(second)) << 8)));
    };
    const int wa = kHorizontal && kVertical ? (8 - x) * (8 - y) : kHorizontal ? 8 - x : 8 - y;
    const int wb = kHorizontal && kVertical ? x * (8 - y) : kHorizontal ? x : y;
    const __m256i weightsTop = pair(wa, wb);
    const __m256i weightsBelow = pair((8 - x) * y, x * y);
    const __m256i round = _mm256_set1_epi16(kHorizontal && kVertical ? 32 : 4);
    constexpr int kShift = kHorizontal && kVertical ? 6 : 3;

    // Byte pairs of neighbouring columns, formed once a row.
    __m256i across[kCount];
    if constexpr (kHorizontal) {
#pragma GCC unroll 17
        for (int k = 0; k < kCount; ++k)
            across[k] = _mm256_unpacklo_epi8(window[k], _mm256_srli_si256(window[k], 1));
    }
    auto filter = [&](int r) -> __m256i {
        __m256i sum;
        if constexpr (Index == 1)
            sum = _mm256_maddubs_epi16(across[r], weightsTop);
        else if constexpr (Index == 2)
            sum = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(window[r], window[r + 1]), weightsTop);
        else
            sum = _mm256_add_epi16(_mm256_maddubs_epi16(across[r], weightsTop),
                                   _mm256_maddubs_epi16(across[r + 1], weightsBelow));
        return _mm256_srai_epi16(_mm256_add_epi16(sum, round), kShift);
    };

#pragma GCC unroll 8
    for (int r = 0; r < Rows; r += 2) {
        // Lane 0: Cb rows r, r + 1; lane 1: Cr rows r, r + 1.
        __m256i out;
        if constexpr (Index == 0)
            out = _mm256_unpacklo_epi64(window[r], window[r + 1]);
        else
            out = _mm256_packus_epi16(filter(r), filter(r + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8 * r), _mm256_castsi256_si128(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 256 + 8 * r), _mm256_extracti128_si256(out, 1));
    }
    return dst + 8 * Rows;
}

// The SSSE3 form for blocks at the vertical picture edges, kept out of line
// so that the fixed-offset path below needs no stack frame of its own.
template <int Index, H2LowpassEdge Edge>
[[gnu::noinline]] static uint8_t* H2LowpassChromaAvx2AtEdge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    return H2LowpassChromaSsse3<Index, Edge>(dst, record, stride);
}

template <int Index, H2LowpassEdge Edge>
static inline uint8_t* H2LowpassChromaAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    constexpr bool kVertical = (Index & 2) != 0;
    const uint32_t info = record->mChromaWord;
    const int code = int((info >> 8) & 3);
    const int rows = Index == 0 ? (code == 0 ? 2 : code == 1 ? 4 : 8) : 2 << code;
    const int32_t base = H2LowpassVerticalBase(info, kH2LowpassChromaBias, kH2LowpassChromaTop);
    // Steps are taken after rows 0 to the last window row but one; the
    // counter only rises, so both ends negative means every step is one stride.
    const int32_t lastStep = kVertical ? rows - 1 : rows - 2;
    if (base >= 0 || int32_t(uint32_t(base) + uint32_t(lastStep)) >= 0)
        return H2LowpassChromaAvx2AtEdge<Index, Edge>(dst, record, stride);

    const H2LowpassEdgeLoadSsse3<(Index & 1) ? 16 : 8, Edge> load(info);
    const uint8_t* cb = record->mCbSrc;
    const uint8_t* cr = record->mCrSrc;
    switch (rows) {
    case 2:
        return H2LowpassChromaAvx2Rows<Index, Edge, 2>(dst, cb, cr, stride, info, load);
    case 4:
        return H2LowpassChromaAvx2Rows<Index, Edge, 4>(dst, cb, cr, stride, info, load);
    case 8:
        return H2LowpassChromaAvx2Rows<Index, Edge, 8>(dst, cb, cr, stride, info, load);
    default:  // 16 rows; a copy has at most 8
        return H2LowpassChromaAvx2Rows<Index, Edge, Index == 0 ? 8 : 16>(dst, cb, cr, stride, info, load);
    }
}
