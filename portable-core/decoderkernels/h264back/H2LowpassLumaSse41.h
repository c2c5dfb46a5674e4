#pragma once

// Included only by the files built for SSE4.1.
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"
#include "portable-core/decoderkernels/h264common/H2BackRecords.h"

#include <smmintrin.h>

#include <cstdint>

// The SSE4.1 form of the luma interpolation kernels: every window row is
// loaded once (and reordered by one byte shuffle or, in the byte-wise set, a
// byte loop), eight samples of a row are formed at a time in 16-bit lanes,
// and only the centre sample's second pass runs in 32-bit lanes.

// Eight window bytes from column S on, widened to 16 bits.
template <int S>
static inline __m128i H2LumaWiden(__m128i row)
{
    return _mm_cvtepu8_epi16(_mm_srli_si128(row, S));
}

// a - 5b + 20c + 20d - 5e + f in 16-bit lanes (first-pass sums fit).
static inline __m128i H2LumaTap6(__m128i a, __m128i b, __m128i c, __m128i d, __m128i e, __m128i f)
{
    const __m128i outer = _mm_add_epi16(a, f);
    const __m128i inner = _mm_add_epi16(b, e);
    const __m128i centre = _mm_add_epi16(c, d);
    return _mm_add_epi16(_mm_sub_epi16(outer, _mm_mullo_epi16(inner, _mm_set1_epi16(5))),
                         _mm_mullo_epi16(centre, _mm_set1_epi16(20)));
}

// Clip1((sum + 16) >> 5) as eight bytes.
static inline __m128i H2LumaHalf(__m128i sum)
{
    const __m128i shifted = _mm_srai_epi16(_mm_add_epi16(sum, _mm_set1_epi16(16)), 5);
    return _mm_packus_epi16(shifted, shifted);
}

static inline __m128i H2LumaRowSum(__m128i row)
{
    return H2LumaTap6(H2LumaWiden<0>(row), H2LumaWiden<1>(row), H2LumaWiden<2>(row), H2LumaWiden<3>(row),
                      H2LumaWiden<4>(row), H2LumaWiden<5>(row));
}

// The vertical first-pass sum at window column S over rows k - 2 to k + 3.
template <int S>
static inline __m128i H2LumaColumnSum(const __m128i* rows)
{
    return H2LumaTap6(H2LumaWiden<S>(rows[-2]), H2LumaWiden<S>(rows[-1]), H2LumaWiden<S>(rows[0]),
                      H2LumaWiden<S>(rows[1]), H2LumaWiden<S>(rows[2]), H2LumaWiden<S>(rows[3]));
}

static inline __m128i H2LumaTap6Wide(__m128i a, __m128i b, __m128i c, __m128i d, __m128i e, __m128i f)
{
    const __m128i outer = _mm_add_epi32(a, f);
    const __m128i inner = _mm_add_epi32(b, e);
    const __m128i centre = _mm_add_epi32(c, d);
    return _mm_add_epi32(_mm_sub_epi32(outer, _mm_mullo_epi32(inner, _mm_set1_epi32(5))),
                         _mm_mullo_epi32(centre, _mm_set1_epi32(20)));
}

// The centre sample from the first-pass row sums of rows k - 2 to k + 3:
// Clip1((sum + 512) >> 10) with the vertical pass in 32-bit lanes.
static inline __m128i H2LumaCentre(const __m128i* sums)
{
    __m128i lo[6];
    __m128i hi[6];
    for (int t = 0; t < 6; ++t) {
        lo[t] = _mm_cvtepi16_epi32(sums[t - 2]);
        hi[t] = _mm_cvtepi16_epi32(_mm_srli_si128(sums[t - 2], 8));
    }
    const __m128i round = _mm_set1_epi32(512);
    const __m128i l = _mm_srai_epi32(_mm_add_epi32(H2LumaTap6Wide(lo[0], lo[1], lo[2], lo[3], lo[4], lo[5]), round), 10);
    const __m128i h = _mm_srai_epi32(_mm_add_epi32(H2LumaTap6Wide(hi[0], hi[1], hi[2], hi[3], hi[4], hi[5]), round), 10);
    const __m128i words = _mm_packs_epi32(l, h);
    return _mm_packus_epi16(words, words);
}

template <int XFrac, int YFrac, H2LowpassEdge Edge>
static inline uint8_t* H2LowpassLumaSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    constexpr int kWidth = XFrac == 0 ? 8 : 16;
    constexpr int kOrigin = XFrac == 0 ? 0 : 2;
    constexpr bool kVertical = YFrac != 0;
    constexpr int kFirst = kVertical ? -2 : 0;

    const uint32_t info = record->mLumaWord;
    const int rows = 4 << ((info >> 8) & 3);
    const int count = kVertical ? rows + 5 : rows;
    const int32_t base = H2LowpassVerticalBase(info, kH2LowpassLumaBias, kH2LowpassLumaTop);

    alignas(16) uint8_t order[16];
    __m128i shuffle = _mm_setzero_si128();
    if constexpr (Edge != H2LowpassEdge::Plain) {
        for (int i = 0; i < 16; ++i)
            order[i] = uint8_t(H2LowpassEdgeSource(i, info, kWidth));
        shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    }

    __m128i window[37];
    const uint8_t* row = record->mLumaSrc;
    if constexpr (kVertical) {
        row -= H2LowpassRowStep(base, -1, stride);
        row -= H2LowpassRowStep(base, -2, stride);
    }
    for (int k = 0; k < count; ++k) {
        __m128i bytes = kWidth == 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row))
                                     : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
        if constexpr (Edge == H2LowpassEdge::Shuffle) {
            bytes = _mm_shuffle_epi8(bytes, shuffle);
        } else if constexpr (Edge == H2LowpassEdge::Bytewise) {
            alignas(16) uint8_t loaded[16];
            alignas(16) uint8_t reordered[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(loaded), bytes);
            for (int i = 0; i < 16; ++i)
                reordered[i] = loaded[order[i]];
            bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(reordered));
        }
        window[k] = bytes;
        if (k + 1 < count)
            row += H2LowpassRowStep(base, kFirst + k, stride);
    }

    // First-pass row sums, for the kernels that filter horizontally.
    constexpr bool kRowSums = XFrac != 0;
    __m128i sums[37];
    if constexpr (kRowSums) {
        for (int k = 0; k < count; ++k)
            sums[k] = H2LumaRowSum(window[k]);
    }

    for (int r = 0; r < rows; ++r) {
        const int k = r - kFirst;  // index of block row r
        const __m128i* w = window + k;
        const __m128i* s = sums + k;
        __m128i out;
        if constexpr (XFrac == 0 && YFrac == 0)
            out = w[0];
        else if constexpr (XFrac == 1 && YFrac == 0)
            out = _mm_avg_epu8(_mm_srli_si128(w[0], 2), H2LumaHalf(s[0]));
        else if constexpr (XFrac == 2 && YFrac == 0)
            out = H2LumaHalf(s[0]);
        else if constexpr (XFrac == 3 && YFrac == 0)
            out = _mm_avg_epu8(_mm_srli_si128(w[0], 3), H2LumaHalf(s[0]));
        else if constexpr (XFrac == 0 && YFrac == 1)
            out = _mm_avg_epu8(w[0], H2LumaHalf(H2LumaColumnSum<0>(w)));
        else if constexpr (XFrac == 0 && YFrac == 2)
            out = H2LumaHalf(H2LumaColumnSum<0>(w));
        else if constexpr (XFrac == 0 && YFrac == 3)
            out = _mm_avg_epu8(w[1], H2LumaHalf(H2LumaColumnSum<0>(w)));
        else if constexpr (XFrac == 1 && YFrac == 1)
            out = _mm_avg_epu8(H2LumaHalf(s[0]), H2LumaHalf(H2LumaColumnSum<kOrigin>(w)));
        else if constexpr (XFrac == 3 && YFrac == 1)
            out = _mm_avg_epu8(H2LumaHalf(s[0]), H2LumaHalf(H2LumaColumnSum<kOrigin + 1>(w)));
        else if constexpr (XFrac == 1 && YFrac == 3)
            out = _mm_avg_epu8(H2LumaHalf(H2LumaColumnSum<kOrigin>(w)), H2LumaHalf(s[1]));
        else if constexpr (XFrac == 3 && YFrac == 3)
            out = _mm_avg_epu8(H2LumaHalf(H2LumaColumnSum<kOrigin + 1>(w)), H2LumaHalf(s[1]));
        else if constexpr (XFrac == 2 && YFrac == 1)
            out = _mm_avg_epu8(H2LumaHalf(s[0]), H2LumaCentre(s));
        else if constexpr (XFrac == 2 && YFrac == 2)
            out = H2LumaCentre(s);
        else if constexpr (XFrac == 2 && YFrac == 3)
            out = _mm_avg_epu8(H2LumaCentre(s), H2LumaHalf(s[1]));
        else if constexpr (XFrac == 1 && YFrac == 2)
            out = _mm_avg_epu8(H2LumaHalf(H2LumaColumnSum<kOrigin>(w)), H2LumaCentre(s));
        else
            out = _mm_avg_epu8(H2LumaCentre(s), H2LumaHalf(H2LumaColumnSum<kOrigin + 1>(w)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 8 * r), out);
    }
    return dst + 8 * rows;
}
