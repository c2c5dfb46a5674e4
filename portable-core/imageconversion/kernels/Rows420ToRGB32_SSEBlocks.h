#pragma once

// The 128-bit building blocks of the 4:2:0 planar to 32-bit RGB rows, shared
// by the SSE2 and the SSSE3 files. Everything here has internal linkage, so
// each file gets its own copy built for its own instruction set and none can
// stand in for another's. Include it only from those files.
#include <emmintrin.h>

#include <cstdint>

#include "portable-core/imageconversion/kernels/QVFixedYUVToRGBConstants.h"
#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"

namespace {

using namespace QVFixedYUVToRGB;

inline __m128i Twice(__m128i x) { return _mm_add_epi16(x, x); }

inline __m128i MulHigh(__m128i x, int16_t c) { return _mm_mulhi_epi16(x, _mm_set1_epi16(c)); }

// 8 samples widened to words and scaled by 128.
inline __m128i Load8Scaled(const uint8_t* p)
{
    return _mm_slli_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()),
                          7);
}

inline __m128i LumaTerm(__m128i words) { return Twice(MulHigh(_mm_slli_epi16(words, 7), kLumaGain)); }

struct Chroma {
    __m128i r;
    __m128i g;
    __m128i b;
};

// The terms of 8 chroma samples.
inline Chroma MakeChroma(const uint8_t* u, const uint8_t* v)
{
    const __m128i u7 = Load8Scaled(u);
    const __m128i v7 = Load8Scaled(v);
    return {_mm_add_epi16(Twice(MulHigh(v7, kCrToR)), _mm_set1_epi16(kOffsetR)),
            _mm_add_epi16(_mm_add_epi16(Twice(MulHigh(u7, kCbToG)), Twice(MulHigh(v7, kCrToG))),
                          _mm_set1_epi16(kOffsetG)),
            _mm_add_epi16(Twice(MulHigh(u7, kCbToB)), _mm_set1_epi16(kOffsetB))};
}

// Each term serving two neighbouring pixels: pixels 0-7 and 8-15.
inline Chroma DuplicateLow(const Chroma& c)
{
    return {_mm_unpacklo_epi16(c.r, c.r), _mm_unpacklo_epi16(c.g, c.g), _mm_unpacklo_epi16(c.b, c.b)};
}
inline Chroma DuplicateHigh(const Chroma& c)
{
    return {_mm_unpackhi_epi16(c.r, c.r), _mm_unpackhi_epi16(c.g, c.g), _mm_unpackhi_epi16(c.b, c.b)};
}

inline __m128i Channel(__m128i luma, __m128i chroma) { return _mm_srai_epi16(_mm_add_epi16(luma, chroma), kSumShift); }

// 16 bytes per channel.
struct Planes16 {
    __m128i r;
    __m128i g;
    __m128i b;
};

inline Planes16 Convert16(__m128i lumaLow, __m128i lumaHigh, const Chroma& low, const Chroma& high)
{
    return {_mm_packus_epi16(Channel(lumaLow, low.r), Channel(lumaHigh, high.r)),
            _mm_packus_epi16(Channel(lumaLow, low.g), Channel(lumaHigh, high.g)),
            _mm_packus_epi16(Channel(lumaLow, low.b), Channel(lumaHigh, high.b))};
}

inline void Store(uint8_t* out, __m128i value, bool stream)
{
    if (stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), value);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), value);
}

// The four byte vectors in the memory order of the pixel format.
template <int Order>
inline void Arrange(const Planes16& p, __m128i alpha, __m128i c[4])
{
    if constexpr (Order == kQVOrderARGB) {
        c[0] = alpha, c[1] = p.r, c[2] = p.g, c[3] = p.b;
    } else if constexpr (Order == kQVOrderBGRA) {
        c[0] = p.b, c[1] = p.g, c[2] = p.r, c[3] = alpha;
    } else {
        c[0] = p.r, c[1] = p.g, c[2] = p.b, c[3] = alpha;
    }
}

// 16 pixels, 64 bytes.
template <int Order>
inline void Store16(uint8_t* out, const Planes16& p, __m128i alpha, bool stream)
{
    __m128i c[4];
    Arrange<Order>(p, alpha, c);
    const __m128i low01 = _mm_unpacklo_epi8(c[0], c[1]);
    const __m128i high01 = _mm_unpackhi_epi8(c[0], c[1]);
    const __m128i low23 = _mm_unpacklo_epi8(c[2], c[3]);
    const __m128i high23 = _mm_unpackhi_epi8(c[2], c[3]);
    Store(out, _mm_unpacklo_epi16(low01, low23), stream);
    Store(out + 16, _mm_unpackhi_epi16(low01, low23), stream);
    Store(out + 32, _mm_unpacklo_epi16(high01, high23), stream);
    Store(out + 48, _mm_unpackhi_epi16(high01, high23), stream);
}

// The first 8 pixels of the vectors, 32 bytes.
template <int Order>
inline void Store8(uint8_t* out, const Planes16& p, __m128i alpha, bool stream)
{
    __m128i c[4];
    Arrange<Order>(p, alpha, c);
    const __m128i low01 = _mm_unpacklo_epi8(c[0], c[1]);
    const __m128i low23 = _mm_unpacklo_epi8(c[2], c[3]);
    Store(out, _mm_unpacklo_epi16(low01, low23), stream);
    Store(out + 16, _mm_unpackhi_epi16(low01, low23), stream);
}

inline bool Aligned16(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

inline __m128i LoadLuma(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// One channel of the line blend: t = 2 mulhi(S, 1024), q = mulhi(t, 16383),
// 2 (qA + qB).
inline __m128i BlendWeight(__m128i sum) { return MulHigh(Twice(MulHigh(sum, kBlendScale)), kBlendWeight); }

inline __m128i Blend(__m128i lumaA, __m128i lumaB, __m128i chroma)
{
    return Twice(_mm_add_epi16(BlendWeight(_mm_add_epi16(lumaA, chroma)),
                               BlendWeight(_mm_add_epi16(lumaB, chroma))));
}

// The 8 averages (a + b + 1) >> 1 of the byte pairs of 16 luma samples.
inline __m128i PairAverages(__m128i bytes)
{
    return _mm_avg_epu16(_mm_and_si128(bytes, _mm_set1_epi16(0x00FF)), _mm_srli_epi16(bytes, 8));
}

// The chroma terms of up to kChunkColumns source columns, one Chroma per
// 16-column block, computed once for both rows of the pair.
constexpr int32_t kChunkColumns = 4096;
struct ChromaRow {
    Chroma blocks[kChunkColumns / 16];

    void Fill(const Rows420ToRGB32Args& a, int32_t start, int32_t columns)
    {
        for (int32_t i = 0; i < columns; i += 16)
            blocks[i / 16] = MakeChroma(a.u + (start + i) / 2, a.v + (start + i) / 2);
    }
};

// The whole blocks of a row pair, chunk by chunk; within a chunk the rows are
// written one after the other, since two interleaved store streams run much
// slower than one when the destination is not in the cache. Answers the
// columns converted.
template <class WriteRow>
inline int32_t ForEachChunkAndRow(const Rows420ToRGB32Args& a, WriteRow writeRow)
{
    const int32_t whole = a.width & ~15;
    const int rows = a.d1 == a.d0 ? 1 : 2;
    ChromaRow chroma;
    for (int32_t start = 0; start < whole; start += kChunkColumns) {
        const int32_t columns = whole - start < kChunkColumns ? whole - start : kChunkColumns;
        chroma.Fill(a, start, columns);
        for (int row = 0; row < rows; ++row)
            writeRow(row, start, columns, chroma);
    }
    return whole;
}

}  // namespace
