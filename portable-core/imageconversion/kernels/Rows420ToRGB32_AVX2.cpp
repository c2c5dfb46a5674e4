// The AVX2 variant of the 4:2:0 planar to 32-bit RGB rows: 32 source columns
// a block in 16-bit lanes (64 for the one-fourth rows). Unaligned loads;
// stores non-temporal only where a row is 32-byte aligned and the caller
// asks for them.
//
// Built for AVX2; everything it uses has internal linkage, so no code
// compiled here can stand in for baseline code.
#include <immintrin.h>

#include <cstdint>

#include "portable-core/imageconversion/kernels/QVFixedYUVToRGBConstants.h"
#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"

namespace {

using namespace QVFixedYUVToRGB;

__m256i Twice(__m256i x) { return _mm256_add_epi16(x, x); }

__m256i MulHigh(__m256i x, int16_t c) { return _mm256_mulhi_epi16(x, _mm256_set1_epi16(c)); }

// 16 samples widened to words (lane 0 samples 0-7, lane 1 samples 8-15) and
// scaled by 128.
__m256i Load16Scaled(const uint8_t* p)
{
    return _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), 7);
}

__m256i LoadLuma(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

__m256i LumaTerm(__m256i words) { return Twice(MulHigh(_mm256_slli_epi16(words, 7), kLumaGain)); }

struct Chroma {
    __m256i r;
    __m256i g;
    __m256i b;
};

// The terms of 16 chroma samples.
Chroma MakeChroma(const uint8_t* u, const uint8_t* v)
{
    const __m256i u7 = Load16Scaled(u);
    const __m256i v7 = Load16Scaled(v);
    return {_mm256_add_epi16(Twice(MulHigh(v7, kCrToR)), _mm256_set1_epi16(kOffsetR)),
            _mm256_add_epi16(_mm256_add_epi16(Twice(MulHigh(u7, kCbToG)), Twice(MulHigh(v7, kCrToG))),
                             _mm256_set1_epi16(kOffsetG)),
            _mm256_add_epi16(Twice(MulHigh(u7, kCbToB)), _mm256_set1_epi16(kOffsetB))};
}

// 16 interleaved chroma pairs, 32 bytes, split into their Cb and Cr words
// scaled by 128: the same words as Load16Scaled of the split samples.
void SplitPairsScaled(const uint8_t* pairs, bool crFirst, __m256i& u7, __m256i& v7)
{
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs));
    const __m256i first = _mm256_slli_epi16(_mm256_and_si256(words, _mm256_set1_epi16(0xFF)), 7);
    const __m256i second = _mm256_slli_epi16(_mm256_srli_epi16(words, 8), 7);
    u7 = crFirst ? second : first;
    v7 = crFirst ? first : second;
}

// Each term serving two neighbouring pixels. The unpacks stay in their lane:
// the low form serves pixels 0-7 and 16-23, the high form 8-15 and 24-31,
// the order in which the luma unpacks hand out the samples.
Chroma DuplicateLow(const Chroma& c)
{
    return {_mm256_unpacklo_epi16(c.r, c.r), _mm256_unpacklo_epi16(c.g, c.g), _mm256_unpacklo_epi16(c.b, c.b)};
}
Chroma DuplicateHigh(const Chroma& c)
{
    return {_mm256_unpackhi_epi16(c.r, c.r), _mm256_unpackhi_epi16(c.g, c.g), _mm256_unpackhi_epi16(c.b, c.b)};
}

__m256i Channel(__m256i luma, __m256i chroma) { return _mm256_srai_epi16(_mm256_add_epi16(luma, chroma), kSumShift); }

// 32 bytes per channel, pixels in order.
struct Planes32 {
    __m256i r;
    __m256i g;
    __m256i b;
};

bool Aligned32(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 31) == 0; }

void Store(uint8_t* out, __m256i value, bool stream)
{
    if (stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), value);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), value);
}

template <int Order>
void Arrange(const Planes32& p, __m256i alpha, __m256i c[4])
{
    if constexpr (Order == kQVOrderARGB) {
        c[0] = alpha, c[1] = p.r, c[2] = p.g, c[3] = p.b;
    } else if constexpr (Order == kQVOrderBGRA) {
        c[0] = p.b, c[1] = p.g, c[2] = p.r, c[3] = alpha;
    } else {
        c[0] = p.r, c[1] = p.g, c[2] = p.b, c[3] = alpha;
    }
}

// 32 pixels, 128 bytes. The interleaving unpacks work within lanes (pixels
// 0-15 in lane 0, 16-31 in lane 1); the lane permutes put the 8-pixel runs
// back in order. Forced inline: as a call it takes its vectors through
// memory, which costs as much as the conversion.
template <int Order>
[[gnu::always_inline]] inline void Store32(uint8_t* out, const Planes32& p, __m256i alpha, bool stream)
{
    __m256i c[4];
    Arrange<Order>(p, alpha, c);
    const __m256i low01 = _mm256_unpacklo_epi8(c[0], c[1]);
    const __m256i high01 = _mm256_unpackhi_epi8(c[0], c[1]);
    const __m256i low23 = _mm256_unpacklo_epi8(c[2], c[3]);
    const __m256i high23 = _mm256_unpackhi_epi8(c[2], c[3]);
    const __m256i p0 = _mm256_unpacklo_epi16(low01, low23);   // 0-3 | 16-19
    const __m256i p1 = _mm256_unpackhi_epi16(low01, low23);   // 4-7 | 20-23
    const __m256i p2 = _mm256_unpacklo_epi16(high01, high23); // 8-11 | 24-27
    const __m256i p3 = _mm256_unpackhi_epi16(high01, high23); // 12-15 | 28-31
    Store(out, _mm256_permute2x128_si256(p0, p1, 0x20), stream);
    Store(out + 32, _mm256_permute2x128_si256(p2, p3, 0x20), stream);
    Store(out + 64, _mm256_permute2x128_si256(p0, p1, 0x31), stream);
    Store(out + 96, _mm256_permute2x128_si256(p2, p3, 0x31), stream);
}

// 16 pixels whose channel bytes are the low 8 bytes of each lane (pixels
// 0-7 in lane 0, 8-15 in lane 1), 64 bytes.
template <int Order>
[[gnu::always_inline]] inline void Store16(uint8_t* out, const Planes32& p, __m256i alpha, bool stream)
{
    __m256i c[4];
    Arrange<Order>(p, alpha, c);
    const __m256i low01 = _mm256_unpacklo_epi8(c[0], c[1]);
    const __m256i low23 = _mm256_unpacklo_epi8(c[2], c[3]);
    const __m256i p0 = _mm256_unpacklo_epi16(low01, low23);  // 0-3 | 8-11
    const __m256i p1 = _mm256_unpackhi_epi16(low01, low23);  // 4-7 | 12-15
    Store(out, _mm256_permute2x128_si256(p0, p1, 0x20), stream);
    Store(out + 32, _mm256_permute2x128_si256(p0, p1, 0x31), stream);
}

// The chroma terms of up to kChunkColumns source columns, one Chroma per
// 32-column block, computed once for both rows of the pair.
constexpr int32_t kChunkColumns = 4096;
struct ChromaRow {
    Chroma blocks[kChunkColumns / 32];

    template <bool Interleaved>
    void Fill(const Rows420ToRGB32Args& a, int32_t start, int32_t columns)
    {
        static_assert(!Interleaved, "only the full-size rows read the pairs in place");
        for (int32_t i = 0; i < columns; i += 32)
            blocks[i / 32] = MakeChroma(a.u + (start + i) / 2, a.v + (start + i) / 2);
    }
};

// The full-size rows work in a spread pixel order that lets the interleaving
// unpacks hand out whole 8-pixel runs: the 32-bit groups 0, 2, 4, 6 | 1, 3,
// 5, 7 of a block (one cross-lane permute of the luma bytes and of the chroma
// words) put pixels 0-3, 8-11, 16-19, 24-27 in lane 0 and the others in lane
// 1, so the pixel store needs no lane permutes.
inline __m256i Spread(__m256i v) { return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7)); }

// Their sums are formed as Y2 + T2, Y2 = floor(128 y gain / 32768) (the
// luma's floored product before its halving, an unsigned multiply-high of
// y << 8) and T2 the chroma's doubled floored products with the offset less
// its low bit: the sum differs from the plain one only in its low bit, so
// >> 5 gives the same channel.
struct SpreadPairTerms {
    Chroma low;   // pixels 0-3, 8-11 | 4-7, 12-15
    Chroma high;  // pixels 16-19, 24-27 | 20-23, 28-31
};

SpreadPairTerms MakeSpreadPairTerms(__m256i u7, __m256i v7)
{
    u7 = Spread(u7);
    v7 = Spread(v7);
    const auto evenOffset = [](int16_t offset) { return _mm256_set1_epi16(static_cast<int16_t>(offset & ~1)); };
    const Chroma c = {_mm256_add_epi16(Twice(MulHigh(v7, kCrToR)), evenOffset(kOffsetR)),
                      _mm256_add_epi16(Twice(_mm256_add_epi16(MulHigh(u7, kCbToG), MulHigh(v7, kCrToG))),
                                       evenOffset(kOffsetG)),
                      _mm256_add_epi16(Twice(MulHigh(u7, kCbToB)), evenOffset(kOffsetB))};
    return {DuplicateLow(c), DuplicateHigh(c)};
}

struct SpreadChromaRow {
    SpreadPairTerms blocks[kChunkColumns / 32];

    template <bool Interleaved>
    void Fill(const Rows420ToRGB32Args& a, int32_t start, int32_t columns)
    {
        for (int32_t i = 0; i < columns; i += 32) {
            __m256i u7, v7;
            if constexpr (Interleaved) {
                SplitPairsScaled(a.uv + start + i, a.crFirst, u7, v7);
            } else {
                u7 = Load16Scaled(a.u + (start + i) / 2);
                v7 = Load16Scaled(a.v + (start + i) / 2);
            }
            blocks[i / 32] = MakeSpreadPairTerms(u7, v7);
        }
    }
};

// 32 pixels, 128 bytes, from channel bytes in the spread order.
template <int Order>
[[gnu::always_inline]] inline void StoreSpread32(uint8_t* out, const Planes32& p, __m256i alpha, bool stream)
{
    __m256i c[4];
    Arrange<Order>(p, alpha, c);
    const __m256i low01 = _mm256_unpacklo_epi8(c[0], c[1]);   // 0-3, 8-11 | 4-7, 12-15
    const __m256i high01 = _mm256_unpackhi_epi8(c[0], c[1]);  // 16-19, 24-27 | 20-23, 28-31
    const __m256i low23 = _mm256_unpacklo_epi8(c[2], c[3]);
    const __m256i high23 = _mm256_unpackhi_epi8(c[2], c[3]);
    Store(out, _mm256_unpacklo_epi16(low01, low23), stream);
    Store(out + 32, _mm256_unpackhi_epi16(low01, low23), stream);
    Store(out + 64, _mm256_unpacklo_epi16(high01, high23), stream);
    Store(out + 96, _mm256_unpackhi_epi16(high01, high23), stream);
}

// The whole blocks of a row pair, chunk by chunk; within a chunk the rows are
// written one after the other, since two interleaved store streams run much
// slower than one when the destination is not in the cache. Answers the
// columns converted.
template <bool Interleaved = false, class Terms = ChromaRow, class WriteRow>
int32_t ForEachChunkAndRow(const Rows420ToRGB32Args& a, WriteRow writeRow)
{
    const int32_t whole = a.width & ~31;
    const int rows = a.d1 == a.d0 ? 1 : 2;
    Terms chroma;
    for (int32_t start = 0; start < whole; start += kChunkColumns) {
        const int32_t columns = whole - start < kChunkColumns ? whole - start : kChunkColumns;
        chroma.template Fill<Interleaved>(a, start, columns);
        for (int row = 0; row < rows; ++row)
            writeRow(row, start, columns, chroma);
    }
    return whole;
}

template <int Order, bool Interleaved = false>
int32_t Full(const Rows420ToRGB32Args& a)
{
    const bool stream = a.stream && Aligned32(a.d0) && Aligned32(a.d1);
    const auto channel = [](__m256i luma, __m256i chroma) {
        return _mm256_srai_epi16(_mm256_add_epi16(luma, chroma), kSumShift);
    };
    return ForEachChunkAndRow<Interleaved, SpreadChromaRow>(
        a, [&](int row, int32_t start, int32_t columns, const SpreadChromaRow& chroma) {
            // Made here, not captured: the vector stores could alias a
            // captured value, which would then be reloaded every block.
            const __m256i alpha = _mm256_set1_epi8(static_cast<char>(a.alpha));
            const __m256i zero = _mm256_setzero_si256();
            const __m256i gain = _mm256_set1_epi16(kLumaGain);
            const bool streamRow = stream;
            const uint8_t* luma = (row == 0 ? a.y0 : a.y1) + start;
            uint8_t* out = (row == 0 ? a.d0 : a.d1) + 4 * start;
            for (int32_t i = 0; i < columns; i += 32) {
                const SpreadPairTerms& c = chroma.blocks[i / 32];
                const __m256i y = Spread(LoadLuma(luma + i));
                const __m256i lumaLow = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, y), gain);
                const __m256i lumaHigh = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, y), gain);
                const Planes32 p = {_mm256_packus_epi16(channel(lumaLow, c.low.r), channel(lumaHigh, c.high.r)),
                                    _mm256_packus_epi16(channel(lumaLow, c.low.g), channel(lumaHigh, c.high.g)),
                                    _mm256_packus_epi16(channel(lumaLow, c.low.b), channel(lumaHigh, c.high.b))};
                StoreSpread32<Order>(out + 4 * i, p, alpha, streamRow);
            }
        });
}

// One channel of the line blend: t = 2 mulhi(S, 1024), q = mulhi(t, 16383),
// 2 (qA + qB).
__m256i BlendWeight(__m256i sum) { return MulHigh(Twice(MulHigh(sum, kBlendScale)), kBlendWeight); }

__m256i Blend(__m256i lumaA, __m256i lumaB, __m256i chroma)
{
    return Twice(_mm256_add_epi16(BlendWeight(_mm256_add_epi16(lumaA, chroma)),
                                  BlendWeight(_mm256_add_epi16(lumaB, chroma))));
}

template <int Order>
int32_t Deint(const Rows420ToRGB32Args& a)
{
    const bool stream = a.stream && Aligned32(a.d0) && Aligned32(a.d1);
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(a.alpha));
    const __m256i zero = _mm256_setzero_si256();
    return ForEachChunkAndRow(a, [&](int row, int32_t start, int32_t columns, const ChromaRow& chroma) {
        uint8_t* out = (row == 0 ? a.d0 : a.d1) + 4 * start;
        for (int32_t i = 0; i < columns; i += 32) {
            const Chroma low = DuplicateLow(chroma.blocks[i / 32]);
            const Chroma high = DuplicateHigh(chroma.blocks[i / 32]);
            const __m256i top = LoadLuma(a.y0 + start + i);
            const __m256i bottom = LoadLuma(a.y1 + start + i);
            const __m256i topLow = LumaTerm(_mm256_unpacklo_epi8(top, zero));
            const __m256i topHigh = LumaTerm(_mm256_unpackhi_epi8(top, zero));
            const __m256i bottomLow = LumaTerm(_mm256_unpacklo_epi8(bottom, zero));
            const __m256i bottomHigh = LumaTerm(_mm256_unpackhi_epi8(bottom, zero));
            const Planes32 p = {
                _mm256_packus_epi16(Blend(topLow, bottomLow, low.r), Blend(topHigh, bottomHigh, high.r)),
                _mm256_packus_epi16(Blend(topLow, bottomLow, low.g), Blend(topHigh, bottomHigh, high.g)),
                _mm256_packus_epi16(Blend(topLow, bottomLow, low.b), Blend(topHigh, bottomHigh, high.b))};
            Store32<Order>(out + 4 * i, p, alpha, stream);
        }
    });
}

// The 16 averages (a + b + 1) >> 1 of the byte pairs of 32 luma samples, in
// order (lane 0 averages 0-7, lane 1 averages 8-15).
__m256i PairAverages(__m256i bytes)
{
    return _mm256_avg_epu16(_mm256_and_si256(bytes, _mm256_set1_epi16(0x00FF)), _mm256_srli_epi16(bytes, 8));
}

template <int Order>
int32_t HalfWidth(const Rows420ToRGB32Args& a)
{
    const bool stream = a.stream && Aligned32(a.d0) && Aligned32(a.d1);
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(a.alpha));
    return ForEachChunkAndRow(a, [&](int row, int32_t start, int32_t columns, const ChromaRow& chroma) {
        const uint8_t* luma = (row == 0 ? a.y0 : a.y1) + start;
        uint8_t* out = (row == 0 ? a.d0 : a.d1) + 2 * start;
        for (int32_t i = 0; i < columns; i += 32) {
            const Chroma& c = chroma.blocks[i / 32];
            const __m256i averaged = LumaTerm(PairAverages(LoadLuma(luma + i)));
            const Planes32 p = {_mm256_packus_epi16(Channel(averaged, c.r), Channel(averaged, c.r)),
                                _mm256_packus_epi16(Channel(averaged, c.g), Channel(averaged, c.g)),
                                _mm256_packus_epi16(Channel(averaged, c.b), Channel(averaged, c.b))};
            Store16<Order>(out + 2 * i, p, alpha, stream);
        }
    });
}

// Packs two 16-output word vectors into 32 bytes in order.
__m256i PackInOrder(__m256i low, __m256i high)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

template <int Order>
int32_t OneFourth(const Rows420ToRGB32Args& a)
{
    const bool stream = a.stream && Aligned32(a.d0);
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(a.alpha));
    int32_t x = 0;
    for (; x + 64 <= a.width; x += 64) {
        const Chroma low = MakeChroma(a.u + x / 2, a.v + x / 2);
        const Chroma high = MakeChroma(a.u + x / 2 + 16, a.v + x / 2 + 16);
        const __m256i lumaLow = LumaTerm(
            _mm256_avg_epu16(PairAverages(LoadLuma(a.y0 + x)), PairAverages(LoadLuma(a.y1 + x))));
        const __m256i lumaHigh = LumaTerm(
            _mm256_avg_epu16(PairAverages(LoadLuma(a.y0 + x + 32)), PairAverages(LoadLuma(a.y1 + x + 32))));
        const Planes32 p = {PackInOrder(Channel(lumaLow, low.r), Channel(lumaHigh, high.r)),
                            PackInOrder(Channel(lumaLow, low.g), Channel(lumaHigh, high.g)),
                            PackInOrder(Channel(lumaLow, low.b), Channel(lumaHigh, high.b))};
        Store32<Order>(a.d0 + 2 * x, p, alpha, stream);
    }
    return x;
}

}  // namespace

const Rows420ToRGB32Set kRows420ToRGB32AVX2 = {
    "AVX2",
    {{&Full<kQVOrderARGB>, &Full<kQVOrderBGRA>, &Full<kQVOrderRGBA>},
     {&Deint<kQVOrderARGB>, &Deint<kQVOrderBGRA>, &Deint<kQVOrderRGBA>},
     {&HalfWidth<kQVOrderARGB>, &HalfWidth<kQVOrderBGRA>, &HalfWidth<kQVOrderRGBA>},
     {&OneFourth<kQVOrderARGB>, &OneFourth<kQVOrderBGRA>, &OneFourth<kQVOrderRGBA>}},
};

const Rows420ToRGB32Function kInterleavedRows420ToRGB32AVX2[kQVOrderCount] = {
    &Full<kQVOrderARGB, true>, &Full<kQVOrderBGRA, true>, &Full<kQVOrderRGBA, true>};
