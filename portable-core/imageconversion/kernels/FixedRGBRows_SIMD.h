/*
 * Converts whole blocks of a row through templates over a channel form and a destination form.
 * Samples are widened to words, turned into luma and chroma terms, added, shifted, packed to bytes
 * with saturation, then interleaved and stored. Each row function starts at column 0, rounds the
 * width down to its block size and returns that count; the caller converts the rest. Under AVX2
 * the planar and packed rows take 32-pixel steps first and hand what is left of the whole blocks
 * to the 16-pixel loop, while the deinterlaced planar and half-size rows stay at 128 bits. The
 * closing macro collects the instantiations into one table.
 */
#pragma once

// The 128-bit fixed BT.601 rows of the 4:2:2 planar, RGB 5-6-5 and packed
// 4:2:2 kernels, shared by the SSE2, SSSE3 and AVX2 files: each builds this
// body for its own instruction set (byte shuffles to split packed rows where
// SSSE3 is on, the three-operand forms under AVX2) and names its set.
// Everything has internal linkage, so no copy can stand in for another.
// Include it only from those files.
//
// 16 pixels a block in 16-bit lanes, as the 4:2:0 rows: chroma terms once
// per sample for both its pixels; products by multiply-high; saturation by
// the unsigned pack. Loads are unaligned; stores non-temporal only where
// asked and aligned.
#ifdef __SSSE3__
#include <tmmintrin.h>
#endif

#ifdef __AVX2__
#include <immintrin.h>
#endif

#include <type_traits>

#include "portable-core/imageconversion/kernels/FixedRGBRows.h"
#include "portable-core/imageconversion/kernels/Rows420ToRGB32_SSEBlocks.h"

namespace {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Bytes 0, 2, 4 and so on as zero-extended words; OddBytes gives bytes 1, 3, 5 in the same lanes,
// so the two line up as pairs.
inline __m128i EvenBytes(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0x00FF)); }
inline __m128i OddBytes(__m128i v) { return _mm_srli_epi16(v, 8); }
inline __m128i WidenLow(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i WidenHigh(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }

// The rounded-up means of the byte pairs of 32 bytes, as 16 bytes.
inline __m128i PairMeans(__m128i a, __m128i b)
{
    // The average works on words as (a + b + 1) >> 1, so 10 and 13 give 12. A mean never exceeds
    // 255, so the pack changes no value; it places the 8 means of a before those of b.
    return _mm_packus_epi16(_mm_avg_epu16(EvenBytes(a), OddBytes(a)), _mm_avg_epu16(EvenBytes(b), OddBytes(b)));
}

// The chroma terms of 8 samples given as words.
inline Chroma ChromaOfWords(__m128i u, __m128i v)
{
    // The largest sample, 255, becomes 32640, which still fits a signed word; a shift by 8 would
    // turn it negative and spoil the signed multiply-high.
    const __m128i u7 = _mm_slli_epi16(u, 7);
    const __m128i v7 = _mm_slli_epi16(v, 7);
    return {_mm_add_epi16(Twice(MulHigh(v7, kCrToR)), _mm_set1_epi16(kOffsetR)),
            _mm_add_epi16(_mm_add_epi16(Twice(MulHigh(u7, kCbToG)), Twice(MulHigh(v7, kCrToG))),
                          _mm_set1_epi16(kOffsetG)),
            _mm_add_epi16(Twice(MulHigh(u7, kCbToB)), _mm_set1_epi16(kOffsetB))};
}

// Channel forms of a sum: plain (S >> 5) and even (2 (S >> 6)).
struct Plain {
    static __m128i Of(__m128i luma, __m128i chroma) { return Channel(luma, chroma); }
};
struct Even {
    // The shift is arithmetic, so a negative sum stays negative: -10 gives -1 and then -2, which
    // the unsigned pack in Convert turns into 0.
    static __m128i Of(__m128i luma, __m128i chroma) { return Twice(_mm_srai_epi16(_mm_add_epi16(luma, chroma), 6)); }
};

template <class Form>
inline Planes16 Convert(__m128i lumaLow, __m128i lumaHigh, const Chroma& low, const Chroma& high)
{
    // Clamping to 0..255 happens here and not in the channel forms. The low words fill bytes 0-7
    // and the high words bytes 8-15, which keeps the pixels in order.
    return {_mm_packus_epi16(Form::Of(lumaLow, low.r), Form::Of(lumaHigh, high.r)),
            _mm_packus_epi16(Form::Of(lumaLow, low.g), Form::Of(lumaHigh, high.g)),
            _mm_packus_epi16(Form::Of(lumaLow, low.b), Form::Of(lumaHigh, high.b))};
}

// The line blend of two rows with their own chroma.
inline __m128i Blend2(__m128i lumaA, __m128i chromaA, __m128i lumaB, __m128i chromaB)
{
    // Each row's sum is weighted before the two are added. The result is still a signed word; the
    // caller's pack clamps it.
    return Twice(_mm_add_epi16(BlendWeight(_mm_add_epi16(lumaA, chromaA)), BlendWeight(_mm_add_epi16(lumaB, chromaB))));
}

// 16 pixels as RGB 5-6-5 words, 32 bytes.
inline void Store565(uint8_t* out, const Planes16& p, bool stream)
{
    const __m128i red = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i low5 = _mm_set1_epi16(0x00F8);
    const __m128i green = _mm_set1_epi16(0x00FC);
    for (int half = 0; half < 2; ++half) {
        // Blue goes to the low byte and red to the high byte of each word, so red's top five bits
        // already sit in place and need just the mask. Red 16, green 32 and blue 64 give 0x1000 |
        // 0x0100 | 0x0008 = 0x1108.
        const __m128i br = half ? _mm_unpackhi_epi8(p.b, p.r) : _mm_unpacklo_epi8(p.b, p.r);
        const __m128i g = half ? WidenHigh(p.g) : WidenLow(p.g);
        const __m128i word = _mm_or_si128(_mm_and_si128(br, red),
                                          _mm_or_si128(_mm_srli_epi16(_mm_and_si128(br, low5), 3),
                                                       _mm_slli_epi16(_mm_and_si128(g, green), 3)));
        // Each half holds 8 pixels, 16 bytes, so the second half starts at out + 16.
        Store(out + 16 * half, word, stream);
    }
}

// Destination forms: 32-bit pixels in an order (4 bytes a pixel) or RGB
// 5-6-5 (2 bytes).
template <int Order>
struct To32 {
    // The row functions multiply the column by this to find the destination byte, so it must match
    // what Put writes: 16 pixels make 64 bytes here.
    static constexpr int kBytes = 4;
    static void Put(uint8_t* out, const Planes16& p, __m128i alpha, bool stream) { Store16<Order>(out, p, alpha, stream); }
};
struct To565 {
    static constexpr int kBytes = 2;
    // The words have no alpha bits, so that argument is ignored; it is there to give both
    // destination forms one signature.
    static void Put(uint8_t* out, const Planes16& p, __m128i, bool stream) { Store565(out, p, stream); }
};

#ifdef __AVX2__
// 256-bit forms for the AVX2 build: 32 pixels a step. The 256-bit unpack and
// pack instructions work within each 128-bit half, so pixel order is put
// back by 64-bit lane permutes where halves meet.
inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline __m256i Twice256(__m256i x) { return _mm256_add_epi16(x, x); }
inline __m256i MulHigh256(__m256i x, int16_t c) { return _mm256_mulhi_epi16(x, _mm256_set1_epi16(c)); }
// Control 0xD8 picks 64-bit lanes 0, 2, 1, 3, that is, it swaps the middle two. Applying it twice
// restores the input.
inline __m256i Order64(__m256i v) { return _mm256_permute4x64_epi64(v, 0xD8); }
// Takes zero-extended luma samples in words; the doubling follows the floor of the multiply-high,
// as in the chroma terms.
inline __m256i LumaTerm256(__m256i words) { return Twice256(MulHigh256(_mm256_slli_epi16(words, 7), kLumaGain)); }

struct Chroma256 {
    __m256i r, g, b;
};

// The terms of 16 chroma samples given as words in order.
inline Chroma256 ChromaOfWords256(__m256i u, __m256i v)
{
    // The same arithmetic as ChromaOfWords on twice the samples. The two must change together,
    // because one row can be converted partly by each.
    const __m256i u7 = _mm256_slli_epi16(u, 7);
    const __m256i v7 = _mm256_slli_epi16(v, 7);
    return {_mm256_add_epi16(Twice256(MulHigh256(v7, kCrToR)), _mm256_set1_epi16(kOffsetR)),
            _mm256_add_epi16(_mm256_add_epi16(Twice256(MulHigh256(u7, kCbToG)), Twice256(MulHigh256(v7, kCrToG))),
                             _mm256_set1_epi16(kOffsetG)),
            _mm256_add_epi16(Twice256(MulHigh256(u7, kCbToB)), _mm256_set1_epi16(kOffsetB))};
}

// Each of 16 terms serving two neighbouring pixels: pixels 0-15 and 16-31.
inline void Duplicate256(__m256i c, __m256i& low, __m256i& high)
{
    const __m256i ordered = Order64(c);  // terms 0-3, 8-11 | 4-7, 12-15
    // Each term is unpacked with itself, so low holds terms 0, 0, 1, 1 up to 7, 7. Without the
    // permute above, it would hold terms 0-3 and 8-11, the chroma of pixels 0-7 and 16-23.
    low = _mm256_unpacklo_epi16(ordered, ordered);
    high = _mm256_unpackhi_epi16(ordered, ordered);
}

template <class Form>
inline __m256i Channel256(__m256i luma, __m256i chroma)
{
    const __m256i sum = _mm256_add_epi16(luma, chroma);
    // Any form other than Plain takes the even branch, so a third channel form would need a branch
    // of its own.
    if constexpr (std::is_same_v<Form, Plain>)
        return _mm256_srai_epi16(sum, kSumShift);
    else
        return Twice256(_mm256_srai_epi16(sum, 6));
}

// 32 bytes of one channel, pixels in order.
template <class Form>
inline __m256i Pack256(__m256i lumaLow, __m256i lumaHigh, __m256i chromaLow, __m256i chromaHigh)
{
    // The pack leaves pixels 0-7, 16-23 | 8-15, 24-31; swapping the middle lanes gives 0 to 31 in
    // order.
    return Order64(_mm256_packus_epi16(Channel256<Form>(lumaLow, chromaLow), Channel256<Form>(lumaHigh, chromaHigh)));
}

inline void Store256(uint8_t* out, __m256i value, bool stream)
{
    // The streaming store requires a 32-byte aligned address and faults on any other, so callers
    // must pass true only after checking for 32 bytes, not 16.
    if (stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), value);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), value);
}

// 32 pixels, 128 bytes, from channel vectors in memory order.
inline void Store32Pixels(uint8_t* out, const __m256i c[4], bool stream)
{
    // Takes channels with pixels 0 to 31 in order. The byte unpack pairs the first two and the
    // last two channels, and the word unpack joins the pairs into 4-byte pixels.
    const __m256i lo01 = _mm256_unpacklo_epi8(c[0], c[1]);
    const __m256i hi01 = _mm256_unpackhi_epi8(c[0], c[1]);
    const __m256i lo23 = _mm256_unpacklo_epi8(c[2], c[3]);
    const __m256i hi23 = _mm256_unpackhi_epi8(c[2], c[3]);
    const __m256i a = _mm256_unpacklo_epi16(lo01, lo23);  // pixels 0-3 | 16-19
    const __m256i b = _mm256_unpackhi_epi16(lo01, lo23);  // 4-7 | 20-23
    const __m256i d = _mm256_unpacklo_epi16(hi01, hi23);  // 8-11 | 24-27
    const __m256i e = _mm256_unpackhi_epi16(hi01, hi23);  // 12-15 | 28-31
    // Selector 0x20 joins the low halves of its operands and 0x31 the high halves. Here a and b
    // hold pixels 0-7 and 16-23, so their high halves belong at byte 64, after the low halves of d
    // and e.
    Store256(out, _mm256_permute2x128_si256(a, b, 0x20), stream);
    Store256(out + 32, _mm256_permute2x128_si256(d, e, 0x20), stream);
    Store256(out + 64, _mm256_permute2x128_si256(a, b, 0x31), stream);
    Store256(out + 96, _mm256_permute2x128_si256(d, e, 0x31), stream);
}

// The same from channel vectors in the lane order of two 16-pixel halves
// packed together: pixels 0-7, 16-23 | 8-15, 24-31.
inline void Store32PixelsFromLanes(uint8_t* out, const __m256i c[4], bool stream)
{
    const __m256i lo01 = _mm256_unpacklo_epi8(c[0], c[1]);  // 0-7 | 8-15
    const __m256i hi01 = _mm256_unpackhi_epi8(c[0], c[1]);  // 16-23 | 24-31
    const __m256i lo23 = _mm256_unpacklo_epi8(c[2], c[3]);
    const __m256i hi23 = _mm256_unpackhi_epi8(c[2], c[3]);
    const __m256i a = _mm256_unpacklo_epi16(lo01, lo23);  // pixels 0-3 | 8-11
    const __m256i b = _mm256_unpackhi_epi16(lo01, lo23);  // 4-7 | 12-15
    const __m256i d = _mm256_unpacklo_epi16(hi01, hi23);  // 16-19 | 24-27
    const __m256i e = _mm256_unpackhi_epi16(hi01, hi23);  // 20-23 | 28-31
    Store256(out, _mm256_permute2x128_si256(a, b, 0x20), stream);
    // Here the high halves of a and b are pixels 8-15 and go to byte 32, not 64 as in
    // Store32Pixels. Using the wrong one of the two functions would exchange pixels 8-15 with
    // 16-23.
    Store256(out + 32, _mm256_permute2x128_si256(a, b, 0x31), stream);
    Store256(out + 64, _mm256_permute2x128_si256(d, e, 0x20), stream);
    Store256(out + 96, _mm256_permute2x128_si256(d, e, 0x31), stream);
}

template <int Order>
struct To32Wide {
    // c[0] becomes the first byte of each pixel in memory and c[3] the last.
    static void Arrange(__m256i c[4], __m256i r, __m256i g, __m256i b, __m256i alpha)
    {
        if constexpr (Order == kQVOrderARGB) {
            c[0] = alpha, c[1] = r, c[2] = g, c[3] = b;
        } else if constexpr (Order == kQVOrderBGRA) {
            c[0] = b, c[1] = g, c[2] = r, c[3] = alpha;
        } else {
            c[0] = r, c[1] = g, c[2] = b, c[3] = alpha;
        }
    }
    static void Put(uint8_t* out, __m256i r, __m256i g, __m256i b, __m256i alpha, bool stream)
    {
        __m256i c[4];
        Arrange(c, r, g, b, alpha);
        Store32Pixels(out, c, stream);
    }
    // For channels packed from two 16-pixel halves without Order64; the store puts the pixels in
    // order, which spares one permute per channel.
    static void PutFromLanes(uint8_t* out, __m256i r, __m256i g, __m256i b, __m256i alpha, bool stream)
    {
        __m256i c[4];
        Arrange(c, r, g, b, alpha);
        Store32PixelsFromLanes(out, c, stream);
    }
};
struct To565Wide {
    static void Words(__m256i words[2], __m256i r, __m256i g, __m256i b)
    {
        // The masks and shifts are those of Store565. The unpacks stay within 128-bit halves, so
        // the order of the resulting words depends on the order of the input, and the two callers
        // store them differently.
        const __m256i red = _mm256_set1_epi16(static_cast<short>(0xF800));
        const __m256i low5 = _mm256_set1_epi16(0x00F8);
        const __m256i green = _mm256_set1_epi16(0x00FC);
        for (int half = 0; half < 2; ++half) {
            const __m256i br = half ? _mm256_unpackhi_epi8(b, r) : _mm256_unpacklo_epi8(b, r);
            const __m256i gw = half ? _mm256_unpackhi_epi8(g, _mm256_setzero_si256())
                                    : _mm256_unpacklo_epi8(g, _mm256_setzero_si256());
            words[half] = _mm256_or_si256(_mm256_and_si256(br, red),
                                          _mm256_or_si256(_mm256_srli_epi16(_mm256_and_si256(br, low5), 3),
                                                          _mm256_slli_epi16(_mm256_and_si256(gw, green), 3)));
        }
    }
    static void Put(uint8_t* out, __m256i r, __m256i g, __m256i b, __m256i, bool stream)
    {
        __m256i words[2];
        Words(words, r, g, b);
        // words[0]: pixels 0-7 | 16-23, words[1]: 8-15 | 24-31.
        Store256(out, _mm256_permute2x128_si256(words[0], words[1], 0x20), stream);
        Store256(out + 32, _mm256_permute2x128_si256(words[0], words[1], 0x31), stream);
    }
    // From the lane order of two packed halves the words come out in order.
    static void PutFromLanes(uint8_t* out, __m256i r, __m256i g, __m256i b, __m256i, bool stream)
    {
        __m256i words[2];
        Words(words, r, g, b);
        // The low unpack of lanes 0-7, 16-23 | 8-15, 24-31 yields pixels 0-7 and 8-15, the high
        // unpack 16-23 and 24-31, so no permute is needed.
        Store256(out, words[0], stream);
        Store256(out + 32, words[1], stream);
    }
};
// Maps a 16-pixel destination form to its 32-pixel counterpart, so a row function needs just one
// Out parameter. The primary template has no definition: a new form without a specialization fails
// to compile where a wide loop uses it.
template <class Out>
struct Wide;
template <int Order>
struct Wide<To32<Order>> {
    using Type = To32Wide<Order>;
};
template <>
struct Wide<To565> {
    using Type = To565Wide;
};
#endif

inline bool CanStream(const FixedRGBRowArgs& a, int rows)
{
    // Checking the start of a row is enough, since the 16-pixel loops advance the destination by
    // 32 or 64 bytes. The second row counts only for kinds that write two; if either is unaligned,
    // both get ordinary stores.
    return a.stream && Aligned16(a.d[0]) && (rows < 2 || Aligned16(a.d[1]));
}

template <class Form, class Out>
int32_t PlanarRow(const FixedRGBRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(a.alpha));
    // Width 50 gives 48: under AVX2 the wide loop converts columns 0-31, the 16-pixel loop 32-47,
    // and the last 2 are left to the caller.
    const int32_t whole = a.width & ~15;
    int32_t x = 0;
#ifdef __AVX2__
    const __m256i alpha256 = _mm256_set1_epi8(static_cast<char>(a.alpha));
    // The 256-bit stores need 32-byte alignment. A row aligned to just 16 bytes gets ordinary
    // stores in the wide loop and can still stream in the 16-pixel loop.
    const bool stream32 = stream && (reinterpret_cast<uintptr_t>(a.d[0]) & 31) == 0;
    for (; x + 32 <= whole; x += 32) {
        // 32 pixels use 16 samples of each chroma row. The widening keeps them in order across
        // both halves, as Duplicate256 expects.
        const Chroma256 c = ChromaOfWords256(_mm256_cvtepu8_epi16(Load16(a.s[1] + x / 2)),
                                             _mm256_cvtepu8_epi16(Load16(a.s[2] + x / 2)));
        __m256i rLow, rHigh, gLow, gHigh, bLow, bHigh;
        Duplicate256(c.r, rLow, rHigh);
        Duplicate256(c.g, gLow, gHigh);
        Duplicate256(c.b, bLow, bHigh);
        const __m128i* y = reinterpret_cast<const __m128i*>(a.s[0] + x);
        const __m256i lumaLow = LumaTerm256(_mm256_cvtepu8_epi16(_mm_loadu_si128(y)));
        const __m256i lumaHigh = LumaTerm256(_mm256_cvtepu8_epi16(_mm_loadu_si128(y + 1)));
        Wide<Out>::Type::Put(a.d[0] + Out::kBytes * x, Pack256<Form>(lumaLow, lumaHigh, rLow, rHigh),
                             Pack256<Form>(lumaLow, lumaHigh, gLow, gHigh), Pack256<Form>(lumaLow, lumaHigh, bLow, bHigh),
                             alpha256, stream32);
    }
#endif
    // Goes on where the wide loop stopped, which leaves at most one block; without AVX2 it
    // converts all blocks from column 0.
    for (; x < whole; x += 16) {
        const Chroma c = MakeChroma(a.s[1] + x / 2, a.s[2] + x / 2);
        const __m128i y = Load16(a.s[0] + x);
        Out::Put(a.d[0] + Out::kBytes * x,
                 Convert<Form>(LumaTerm(WidenLow(y)), LumaTerm(WidenHigh(y)), DuplicateLow(c), DuplicateHigh(c)),
                 alpha, stream);
    }
    return whole;
}

template <class Out>
int32_t PlanarDeint(const FixedRGBRowArgs& a)
{
    // Both destination rows must be aligned, because one flag governs the stores to each.
    const bool stream = CanStream(a, 2);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(a.alpha));
    const int32_t whole = a.width & ~15;
    for (int32_t x = 0; x < whole; x += 16) {
        // Each luma row takes its terms from its own chroma rows: s2 and s4 for the first, s3 and
        // s5 for the second. When the caller passes one chroma row twice, cA and cB are equal.
        const Chroma cA = MakeChroma(a.s[2] + x / 2, a.s[4] + x / 2);
        const Chroma cB = MakeChroma(a.s[3] + x / 2, a.s[5] + x / 2);
        const Chroma lowA = DuplicateLow(cA), highA = DuplicateHigh(cA);
        const Chroma lowB = DuplicateLow(cB), highB = DuplicateHigh(cB);
        const __m128i yA = Load16(a.s[0] + x);
        const __m128i yB = Load16(a.s[1] + x);
        const __m128i aLow = LumaTerm(WidenLow(yA)), aHigh = LumaTerm(WidenHigh(yA));
        const __m128i bLow = LumaTerm(WidenLow(yB)), bHigh = LumaTerm(WidenHigh(yB));
        // The blend runs on signed words, and the saturating pack comes after it. Clamping each
        // row first would change the result wherever one row's sum lies out of range.
        const Planes16 p = {
            _mm_packus_epi16(Blend2(aLow, lowA.r, bLow, lowB.r), Blend2(aHigh, highA.r, bHigh, highB.r)),
            _mm_packus_epi16(Blend2(aLow, lowA.g, bLow, lowB.g), Blend2(aHigh, highA.g, bHigh, highB.g)),
            _mm_packus_epi16(Blend2(aLow, lowA.b, bLow, lowB.b), Blend2(aHigh, highA.b, bHigh, highB.b))};
        Out::Put(a.d[0] + Out::kBytes * x, p, alpha, stream);
        Out::Put(a.d[1] + Out::kBytes * x, p, alpha, stream);
    }
    return whole;
}

// 32 source columns to 16 output pixels whose chroma is one sample each.
inline void PutHalfSize(uint8_t* out, __m128i luma, __m128i u, __m128i v, bool stream)
{
    // Each output pixel has a chroma sample of its own, so the terms are not duplicated as in the
    // full-width rows; 16 samples fill two sets of 8 terms.
    const Chroma low = ChromaOfWords(WidenLow(u), WidenLow(v));
    const Chroma high = ChromaOfWords(WidenHigh(u), WidenHigh(v));
    Store565(out, Convert<Plain>(LumaTerm(WidenLow(luma)), LumaTerm(WidenHigh(luma)), low, high), stream);
}

int32_t OneFourth565(const FixedRGBRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    // A block is 32 source columns, because two of them make one output pixel. Width 63 gives 32
    // here, and the caller finishes the other 31 columns.
    const int32_t whole = a.width & ~31;
    for (int32_t x = 0; x < whole; x += 32) {
        // Each column's two rows, then the two columns.
        const __m128i luma = PairMeans(_mm_avg_epu8(Load16(a.s[0] + x), Load16(a.s[1] + x)),
                                       _mm_avg_epu8(Load16(a.s[0] + x + 16), Load16(a.s[1] + x + 16)));
        // The chroma rows are averaged vertically only, as they already have one sample per output
        // pixel.
        const __m128i u = _mm_avg_epu8(Load16(a.s[2] + x / 2), Load16(a.s[3] + x / 2));
        const __m128i v = _mm_avg_epu8(Load16(a.s[4] + x / 2), Load16(a.s[5] + x / 2));
        // x source columns are x / 2 pixels of 2 bytes each, so the byte offset is x itself:
        // column 32 is pixel 16 at byte 32.
        PutHalfSize(a.d[0] + x, luma, u, v, stream);
    }
    return whole;
}

int32_t HalfWidth565(const FixedRGBRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const int32_t whole = a.width & ~31;
    // Luma is averaged across columns only, and the single chroma rows are used as they are.
    for (int32_t x = 0; x < whole; x += 32)
        PutHalfSize(a.d[0] + x, PairMeans(Load16(a.s[0] + x), Load16(a.s[0] + x + 16)), Load16(a.s[1] + x / 2),
                    Load16(a.s[2] + x / 2), stream);
    return whole;
}

// 32 bytes of a packed row split into 16 luma bytes and 8 chroma pairs.
template <bool LumaFirst>
inline void SplitPacked(__m128i a, __m128i b, __m128i& luma, __m128i& chroma)
{
#ifdef __SSSE3__
    // The shuffle gathers the luma bytes in the low 8 bytes and the chroma bytes in the high 8;
    // the 64-bit unpacks then join the like halves of a and b.
    const __m128i split = LumaFirst ? _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15)
                                    : _mm_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12, 14);
    const __m128i sa = _mm_shuffle_epi8(a, split);
    const __m128i sb = _mm_shuffle_epi8(b, split);
    luma = _mm_unpacklo_epi64(sa, sb);
    chroma = _mm_unpackhi_epi64(sa, sb);
#else
    // The mask or shift leaves words of at most 255, so the packs narrow them without saturating.
    // Both layouts store Cb before Cr, so chroma comes out as Cb, Cr pairs either way.
    if constexpr (LumaFirst) {
        luma = _mm_packus_epi16(EvenBytes(a), EvenBytes(b));
        chroma = _mm_packus_epi16(OddBytes(a), OddBytes(b));
    } else {
        luma = _mm_packus_epi16(OddBytes(a), OddBytes(b));
        chroma = _mm_packus_epi16(EvenBytes(a), EvenBytes(b));
    }
#endif
}

#ifdef __AVX2__
// 32 packed pixels a step in place, without splitting the row into planes:
// each 16-pixel half gives its luma words by a mask or shift and each
// pixel's Cb and Cr words by one byte shuffle each (a pair's chroma for both
// its pixels), all within 128-bit halves. The sum S = 2 (Y' + C') + offset,
// Y' and C' the floored products, is formed halved, Y' + C' + floor(offset
// / 2): S >> 5 is that >> 4 and S >> 6 that >> 5, exactly. The two halves'
// channels are packed together and stored from that lane order.
template <bool LumaFirst, bool TwoRows, class Form, class Out, bool Stream>
int32_t PackedRowWide(const FixedRGBRowArgs& a, int32_t whole)
{
    const uint8_t* s0 = a.s[0];
    const uint8_t* s1 = a.s[1];
    uint8_t* d0 = a.d[0];
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(a.alpha));
    // Byte positions of Cb and Cr within a 4-byte element: 1 and 3 when luma comes first, 0 and 2
    // otherwise.
    constexpr char kU = LumaFirst ? 1 : 0;
    constexpr char kV = LumaFirst ? 3 : 2;
    // A shuffle index with its top bit set writes a zero byte, which zero-extends the sample
    // beside it to a word.
    constexpr char kZ = static_cast<char>(0x80);
    // A 128-bit half holds four elements, 8 pixels. Each element's Cb is taken twice, for its two
    // pixels, and the next element lies 4 bytes on. The pattern is repeated because the shuffle
    // cannot reach across halves.
    const __m256i cb = _mm256_setr_epi8(kU, kZ, kU, kZ, kU + 4, kZ, kU + 4, kZ, kU + 8, kZ, kU + 8, kZ, kU + 12, kZ,
                                        kU + 12, kZ, kU, kZ, kU, kZ, kU + 4, kZ, kU + 4, kZ, kU + 8, kZ, kU + 8, kZ,
                                        kU + 12, kZ, kU + 12, kZ);
    const __m256i cr = _mm256_setr_epi8(kV, kZ, kV, kZ, kV + 4, kZ, kV + 4, kZ, kV + 8, kZ, kV + 8, kZ, kV + 12, kZ,
                                        kV + 12, kZ, kV, kZ, kV, kZ, kV + 4, kZ, kV + 4, kZ, kV + 8, kZ, kV + 8, kZ,
                                        kV + 12, kZ, kV + 12, kZ);
    const __m256i byteMask = _mm256_set1_epi16(0x00FF);
    // The shift must floor, for negative offsets too. As an illustration, with Y' + C' = 1000 and
    // an offset of -7, S is 1993 and S >> 5 is 62; halved, 1000 - 4 = 996 and 996 >> 4 is also 62.
    const __m256i halfOffsetR = _mm256_set1_epi16(static_cast<int16_t>(kOffsetR >> 1));
    const __m256i halfOffsetG = _mm256_set1_epi16(static_cast<int16_t>(kOffsetG >> 1));
    const __m256i halfOffsetB = _mm256_set1_epi16(static_cast<int16_t>(kOffsetB >> 1));
    // One less than the shift of the full sum in both forms, because the sum is halved.
    constexpr int kShift = std::is_same_v<Form, Plain> ? kSumShift - 1 : 5;
    int32_t x = 0;
    struct Channels {
        __m256i r, g, b;
    };
    // One 16-pixel half; a function of its own so that both halves stay in
    // registers (a loop over the two would keep them in arrays on the stack).
    const auto convertHalf = [&](int32_t offset) {
        // offset counts bytes; 32 bytes are 16 pixels, 0-7 in the low half and 8-15 in the high
        // half.
        __m256i p = Load32(s0 + offset);
        if constexpr (TwoRows)
            p = _mm256_avg_epu8(p, Load32(s1 + offset));
        const __m256i luma = LumaFirst ? _mm256_and_si256(p, byteMask) : _mm256_srli_epi16(p, 8);
        // Not doubled, unlike LumaTerm256, since the whole sum is kept halved. Mixing in a term
        // from ChromaOfWords256 would count the chroma twice.
        const __m256i y = MulHigh256(_mm256_slli_epi16(luma, 7), kLumaGain);
        const __m256i u7 = _mm256_slli_epi16(_mm256_shuffle_epi8(p, cb), 7);
        const __m256i v7 = _mm256_slli_epi16(_mm256_shuffle_epi8(p, cr), 7);
        const __m256i termR = _mm256_add_epi16(MulHigh256(v7, kCrToR), halfOffsetR);
        const __m256i termG =
            _mm256_add_epi16(_mm256_add_epi16(MulHigh256(u7, kCbToG), MulHigh256(v7, kCrToG)), halfOffsetG);
        const __m256i termB = _mm256_add_epi16(MulHigh256(u7, kCbToB), halfOffsetB);
        Channels c = {_mm256_srai_epi16(_mm256_add_epi16(y, termR), kShift),
                      _mm256_srai_epi16(_mm256_add_epi16(y, termG), kShift),
                      _mm256_srai_epi16(_mm256_add_epi16(y, termB), kShift)};
        // The even form doubles after the shift, which leaves the low bit clear; values out of
        // range are clamped by the packs in the loop below.
        if constexpr (!std::is_same_v<Form, Plain>)
            c = {Twice256(c.r), Twice256(c.g), Twice256(c.b)};
        return c;
    };
    for (; x + 32 <= whole; x += 32) {
        // A pixel takes 2 bytes, so at x = 32 the halves start at bytes 64 and 96.
        const Channels first = convertHalf(2 * x);
        const Channels second = convertHalf(2 * x + 32);
        // The pack yields pixels 0-7, 16-23 | 8-15, 24-31, the order PutFromLanes expects; Put
        // would store them out of order.
        Wide<Out>::Type::PutFromLanes(d0 + Out::kBytes * x, _mm256_packus_epi16(first.r, second.r),
                                      _mm256_packus_epi16(first.g, second.g), _mm256_packus_epi16(first.b, second.b),
                                      alpha, Stream);
    }
    // A multiple of 32 that can fall 16 short of whole; the caller continues from this column.
    return x;
}
#endif

template <bool LumaFirst, bool TwoRows, class Form, class Out>
int32_t PackedRow(const FixedRGBRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(a.alpha));
    const int32_t whole = a.width & ~15;
    int32_t x = 0;
#ifdef __AVX2__
    if (whole >= 32) {
        const bool stream32 = stream && (reinterpret_cast<uintptr_t>(a.d[0]) & 31) == 0;
        // The store kind is a template argument here, so it is settled once per row and not tested
        // at each store.
        x = stream32 ? PackedRowWide<LumaFirst, TwoRows, Form, Out, true>(a, whole)
                     : PackedRowWide<LumaFirst, TwoRows, Form, Out, false>(a, whole);
    }
#endif
    for (; x < whole; x += 16) {
        __m128i first = Load16(a.s[0] + 2 * x);
        __m128i second = Load16(a.s[0] + 2 * x + 16);
        // The rows are averaged while still packed, so luma and chroma get the same rounding, as
        // in the reference.
        if constexpr (TwoRows) {
            first = _mm_avg_epu8(first, Load16(a.s[1] + 2 * x));
            second = _mm_avg_epu8(second, Load16(a.s[1] + 2 * x + 16));
        }
        __m128i luma, chroma;
        SplitPacked<LumaFirst>(first, second, luma, chroma);
        // The even bytes of the split chroma are Cb and the odd ones Cr, 8 of each for 16 pixels;
        // each term is then duplicated for its two pixels.
        const Chroma c = ChromaOfWords(EvenBytes(chroma), OddBytes(chroma));
        Out::Put(a.d[0] + Out::kBytes * x,
                 Convert<Form>(LumaTerm(WidenLow(luma)), LumaTerm(WidenHigh(luma)), DuplicateLow(c), DuplicateHigh(c)),
                 alpha, stream);
    }
    return whole;
}

}  // namespace

// The entries follow the order of QVFixedRGBKind, by which they are indexed, and match
// kFixedRGBReferenceRows kind for kind; a new kind needs an entry at the same place in both. The
// functions are internal to each including file, but the table is reachable from others, since
// FixedRGBRows.h declares its symbol extern. The use of the macro supplies the closing semicolon.
#define QV_FIXED_RGB_ROW_SET(symbol, label)                                                                          \
    const FixedRGBRowSet symbol = {                                                                                  \
        label,                                                                                                       \
        {&PlanarRow<Even, To32<kQVOrderARGB>>, &PlanarRow<Even, To32<kQVOrderBGRA>>,                                 \
         &PlanarRow<Even, To32<kQVOrderRGBA>>, &PlanarDeint<To32<kQVOrderARGB>>, &PlanarDeint<To32<kQVOrderBGRA>>,   \
         &PlanarDeint<To32<kQVOrderRGBA>>, &PlanarRow<Plain, To565>, &PlanarDeint<To565>, &OneFourth565,              \
         &HalfWidth565, &PackedRow<true, false, Plain, To32<kQVOrderARGB>>,                                          \
         &PackedRow<true, false, Plain, To32<kQVOrderBGRA>>, &PackedRow<true, false, Plain, To32<kQVOrderRGBA>>,      \
         &PackedRow<false, false, Plain, To32<kQVOrderARGB>>, &PackedRow<false, false, Plain, To32<kQVOrderBGRA>>,    \
         &PackedRow<false, false, Plain, To32<kQVOrderRGBA>>, &PackedRow<false, false, Plain, To565>,                 \
         &PackedRow<false, true, Even, To32<kQVOrderARGB>>, &PackedRow<false, true, Even, To32<kQVOrderBGRA>>,        \
         &PackedRow<false, true, Even, To32<kQVOrderRGBA>>, &PackedRow<false, true, Even, To565>}}
