#pragma once

// Included only by the files built for SSSE3.
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeLoadSsse3.h"
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"
#include "portable-core/decoderkernels/h264common/H2BackRecords.h"

#include <tmmintrin.h>

#include <cstdint>

// The SSSE3 form of the chroma interpolation kernels: both planes in one
// pass of the row stepping, each source row loaded once, the weights formed
// once, eight samples a row in 16-bit lanes.
template <int Index, H2LowpassEdge Edge>
static inline uint8_t* H2LowpassChromaSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    constexpr bool kHorizontal = (Index & 1) != 0;
    constexpr bool kVertical = (Index & 2) != 0;
    constexpr int kWidth = kHorizontal ? 16 : 8;

    const uint32_t info = record->mChromaWord;
    const int code = int((info >> 8) & 3);
    const int rows = Index == 0 ? (code == 0 ? 2 : code == 1 ? 4 : 8) : 2 << code;
    const int x = int(info & 7);
    const int y = int((info >> 3) & 7);
    const int32_t base = H2LowpassVerticalBase(info, kH2LowpassChromaBias, kH2LowpassChromaTop);

    const H2LowpassEdgeLoadSsse3<kWidth, Edge> load(info);

    const __m128i zero = _mm_setzero_si128();
    // Byte-pair weights for the multiply-adds: (A, B) and (C, D) of one
    // output sample are neighbours after interleaving, so one multiply-add
    // forms each half of the sum (at most 64 x 255 + 32, inside 16 bits).
    const int wa = kHorizontal && kVertical ? (8 - x) * (8 - y) : kHorizontal ? 8 - x : 8 - y;
    const int wb = kHorizontal && kVertical ? x * (8 - y) : kHorizontal ? x : y;
    const int wc = (8 - x) * y;
    const int wd = x * y;
    auto pair = [](int first, int second) {
        return _mm_set1_epi16(int16_t(uint16_t(uint8_t(first)) | uint16_t(uint16_t(uint8_t(second)) << 8)));
    };
    const __m128i weightsTop = pair(wa, wb);
    const __m128i weightsBelow = pair(wc, wd);
    const __m128i round = _mm_set1_epi16(kHorizontal && kVertical ? 32 : 4);
    constexpr int kShift = kHorizontal && kVertical ? 6 : 3;

    const uint8_t* cb = record->mCbSrc;
    const uint8_t* cr = record->mCrSrc;
    __m128i prevCb = load(cb);
    __m128i prevCr = load(cr);
    auto filter = [&](__m128i top, __m128i below) -> __m128i {
        __m128i sum;
        if constexpr (Index == 1) {
            sum = _mm_maddubs_epi16(_mm_unpacklo_epi8(top, _mm_srli_si128(top, 1)), weightsTop);
        } else if constexpr (Index == 2) {
            sum = _mm_maddubs_epi16(_mm_unpacklo_epi8(top, below), weightsTop);
        } else {
            sum = _mm_add_epi16(_mm_maddubs_epi16(_mm_unpacklo_epi8(top, _mm_srli_si128(top, 1)), weightsTop),
                                _mm_maddubs_epi16(_mm_unpacklo_epi8(below, _mm_srli_si128(below, 1)), weightsBelow));
        }
        const __m128i shifted = _mm_srai_epi16(_mm_add_epi16(sum, round), kShift);
        return _mm_packus_epi16(shifted, shifted);
    };

    for (int r = 0; r < rows; ++r) {
        __m128i outCb = prevCb;
        __m128i outCr = prevCr;
        const bool more = kVertical || r + 1 < rows;
        if (more) {
            const intptr_t step = H2LowpassRowStep(base, r, stride);
            cb += step;
            cr += step;
        }
        if constexpr (kVertical) {
            const __m128i nextCb = load(cb);
            const __m128i nextCr = load(cr);
            outCb = filter(prevCb, nextCb);
            outCr = filter(prevCr, nextCr);
            prevCb = nextCb;
            prevCr = nextCr;
        } else {
            if constexpr (Index == 1) {
                outCb = filter(prevCb, zero);
                outCr = filter(prevCr, zero);
            }
            if (more) {
                prevCb = load(cb);
                prevCr = load(cr);
            }
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 8 * r), outCb);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 256 + 8 * r), outCr);
    }
    return dst + 8 * rows;
}
