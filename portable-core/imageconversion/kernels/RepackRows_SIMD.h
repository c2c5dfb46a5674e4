/*
 * Converts whole blocks of a row from column 0 and answers how many source columns are done, so
 * that the caller can finish the rest. Each row function rounds the width down to its block of 4,
 * 8, 16 or 32 columns; some run a 256-bit loop first and let the 128-bit loop carry on from the
 * column it reached. The helpers fix the order of the averages, which must match the scalar
 * reference because each mean rounds up. Nothing here issues a store fence, so a caller that asks
 * for streaming must fence before another thread reads the rows.
 */
#pragma once

// The 128-bit repacking rows, shared by the SSE2, SSSE3 and AVX2 files: each
// builds this body for its own instruction set (byte shuffles where SSSE3 is
// on, 256-bit blocks for the plain copies under AVX2) and names its set.
// Everything has internal linkage, so no copy can stand in for another.
// Include it only from those files.
//
// Loads are unaligned; stores non-temporal only where asked and aligned.
#include <emmintrin.h>
#ifdef __SSSE3__
#include <tmmintrin.h>
#endif
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include <cstdint>

#include "portable-core/imageconversion/kernels/RepackRows.h"
#include "portable-core/imageconversion/kernels/RowLoadStore_SIMD.h"

namespace {

// Leaves each even byte zero-extended in its 16-bit lane. OddBytes does the same for its
// neighbour, so the words stay within 0 to 255 and the saturating packs that follow cannot alter
// them. Bytes 10, 80 (hex) form the word 8010, which gives 0010 here and 0080 there.
inline __m128i EvenBytes(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0x00FF)); }
inline __m128i OddBytes(__m128i v) { return _mm_srli_epi16(v, 8); }

// The rounded-up means of the byte pairs of 16 bytes, as 8 words.
inline __m128i PairMeans(__m128i v) { return _mm_avg_epu16(EvenBytes(v), OddBytes(v)); }
// The same for 32 bytes, as 16 bytes.
inline __m128i PairMeans(__m128i a, __m128i b) { return _mm_packus_epi16(PairMeans(a), PairMeans(b)); }
// avg(avg(above, below), here) per byte.
inline __m128i Blend(__m128i above, __m128i here, __m128i below)
{
    // The order sets both weight and rounding: here counts for a half, each neighbour for a
    // quarter. Samples 0, 4, 0 give avg(0, 4) = 2; averaging above with here first would give 1
    // and differ from the reference.
    return _mm_avg_epu8(_mm_avg_epu8(above, below), here);
}

// Whether every destination row the kind writes is aligned for streaming.
inline bool CanStream(const RepackRowArgs& a, int rows)
{
    // Checks the first 'rows' destination pointers. One misaligned row turns streaming off for all
    // of them. Testing column 0 is enough, because the streamed 128-bit stores advance in steps of
    // 16 bytes and keep the alignment they start with.
    if (!a.stream)
        return false;
    for (int i = 0; i < rows; ++i)
        if (!Aligned16(a.d[i]))
            return false;
    return true;
}

// --- Packed 4:2:2 to 4:2:0 ------------------------------------------------

// 16 pixels of a packed row: their luma bytes and their 8 chroma pairs.
template <bool LumaFirst>
inline void SplitPacked(const uint8_t* p, __m128i& luma, __m128i& chroma)
{
    const __m128i a = Load(p);
    const __m128i b = Load(p + 16);
    // Luma sits in the even bytes of YUYV and in the odd bytes of UYVY. The other bytes alternate
    // Cb, Cr in both layouts, so the packed chroma is already in semi-planar order.
    if constexpr (LumaFirst) {
        luma = _mm_packus_epi16(EvenBytes(a), EvenBytes(b));
        chroma = _mm_packus_epi16(OddBytes(a), OddBytes(b));
    } else {
        luma = _mm_packus_epi16(OddBytes(a), OddBytes(b));
        chroma = _mm_packus_epi16(EvenBytes(a), EvenBytes(b));
    }
}

#ifdef __AVX2__
inline void Store32(uint8_t* out, __m256i value, bool stream)
{
    // The streaming form faults unless out is 32-byte aligned, so callers must have tested for 32
    // and not merely for the 16 that CanStream checks.
    if (stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), value);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), value);
}

// 32 pixels a step of both rows; answers the columns done. The 256-bit packs
// work within halves, so the 64-bit lanes of a pack come out as 0, 2, 1, 3:
// the luma is put back in order by one permute a row, the chroma is averaged
// in that order and put back once (semi-planar) or split into Cb and Cr and
// put back by one 32-bit permute (planar). The row pointers are held in
// locals: the byte stores could otherwise alias the argument block.
template <bool LumaFirst, bool SemiPlanar, bool Stream>
int32_t PackedTo420Wide(const RepackRowArgs& a, int32_t whole)
{
    const uint8_t* s0 = a.s[0];
    const uint8_t* s1 = a.s[1];
    uint8_t* d0 = a.d[0];
    uint8_t* d1 = a.d[1];
    uint8_t* d2 = a.d[2];
    // The semi-planar kinds have no fourth row: d3 is then copied here but not dereferenced.
    uint8_t* d3 = a.d[3];
    const __m256i mask = _mm256_set1_epi16(0x00FF);
    // Within each half, the even bytes (Cb) go to the low 8 and the odd bytes (Cr) to the high 8.
    const __m256i split = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10,
                                           12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    // After the split, Cb of pixels 0-7, 16-23, Cr 0-7, 16-23 | Cb 8-15,
    // 24-31, Cr 8-15, 24-31, in 32-bit groups.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int32_t x = 0;
    // whole is a multiple of 16, so at most one block of 16 pixels is left to the caller's 128-bit
    // loop.
    for (; x + 32 <= whole; x += 32) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + 2 * x));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + 2 * x + 32));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + 2 * x));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + 2 * x + 32));
        __m256i lumaA, lumaB, chromaA, chromaB;
        if constexpr (LumaFirst) {
            lumaA = _mm256_packus_epi16(_mm256_and_si256(a0, mask), _mm256_and_si256(a1, mask));
            lumaB = _mm256_packus_epi16(_mm256_and_si256(b0, mask), _mm256_and_si256(b1, mask));
            chromaA = _mm256_packus_epi16(_mm256_srli_epi16(a0, 8), _mm256_srli_epi16(a1, 8));
            chromaB = _mm256_packus_epi16(_mm256_srli_epi16(b0, 8), _mm256_srli_epi16(b1, 8));
        } else {
            lumaA = _mm256_packus_epi16(_mm256_srli_epi16(a0, 8), _mm256_srli_epi16(a1, 8));
            lumaB = _mm256_packus_epi16(_mm256_srli_epi16(b0, 8), _mm256_srli_epi16(b1, 8));
            chromaA = _mm256_packus_epi16(_mm256_and_si256(a0, mask), _mm256_and_si256(a1, mask));
            chromaB = _mm256_packus_epi16(_mm256_and_si256(b0, mask), _mm256_and_si256(b1, mask));
        }
        // 0xD8 picks lanes 0, 2, 1, 3, which swaps the middle two: pixels 0-7, 16-23, 8-15, 24-31
        // become 0 to 31 in order.
        Store32(d0 + x, _mm256_permute4x64_epi64(lumaA, 0xD8), Stream);
        Store32(d1 + x, _mm256_permute4x64_epi64(lumaB, 0xD8), Stream);
        const __m256i c = _mm256_avg_epu8(chromaA, chromaB);
        if constexpr (SemiPlanar) {
            // The 32-byte alignment test covers the luma rows alone, so chroma takes an unaligned
            // store whatever Stream says.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d2 + x), _mm256_permute4x64_epi64(c, 0xD8));
        } else {
            // Groups 0, 4, 1, 5 are the Cb of pixels 0-7, 8-15, 16-23 and 24-31, so the low half
            // becomes 16 Cb bytes in order; groups 2, 6, 3, 7 do the same for Cr in the high half.
            const __m256i uv = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(c, split), order);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d2 + x / 2), _mm256_castsi256_si128(uv));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d3 + x / 2), _mm256_extracti128_si256(uv, 1));
        }
    }
    return x;
}
#endif

// Converts the row pair in one pass. With width 50, whole is 48: under AVX2 the wide loop does
// columns 0-31, the 16-pixel loop 32-47, and the answer 48 leaves columns 48 and 49 to the
// reference. The answer is even, as the reference needs to start on a whole chroma pair.
template <bool LumaFirst, bool SemiPlanar>
int32_t PackedTo420(const RepackRowArgs& a)
{
    // The semi-planar chroma row is streamed too and so must be aligned as well. The planar Cb and
    // Cr rows are written 8 bytes at a time with plain stores, so their alignment does not matter.
    const bool stream = CanStream(a, SemiPlanar ? 3 : 2);
    const int32_t whole = a.width & ~15;
    int32_t x = 0;
#ifdef __AVX2__
    if (whole >= 32) {
        // OR-ing the addresses leaves the low five bits clear only if both rows are 32-byte
        // aligned. Rows aligned to just 16 get ordinary stores in the wide loop, while the
        // 16-pixel loop below can still stream.
        const bool stream32 = stream && ((reinterpret_cast<uintptr_t>(a.d[0]) | reinterpret_cast<uintptr_t>(a.d[1])) & 31) == 0;
        x = stream32 ? PackedTo420Wide<LumaFirst, SemiPlanar, true>(a, whole)
                     : PackedTo420Wide<LumaFirst, SemiPlanar, false>(a, whole);
    }
#endif
    for (; x < whole; x += 16) {
        __m128i luma0, chroma0, luma1, chroma1;
        SplitPacked<LumaFirst>(a.s[0] + 2 * x, luma0, chroma0);
        SplitPacked<LumaFirst>(a.s[1] + 2 * x, luma1, chroma1);
        Store(a.d[0] + x, luma0, stream);
        Store(a.d[1] + x, luma1, stream);
        const __m128i c = _mm_avg_epu8(chroma0, chroma1);
        if constexpr (SemiPlanar) {
            Store(a.d[2] + x, c, stream);
        } else {
            // Only the low 8 bytes are wanted. The second operand merely fills the upper half,
            // which is not stored.
            Store8(a.d[2] + x / 2, _mm_packus_epi16(EvenBytes(c), c));
            Store8(a.d[3] + x / 2, _mm_packus_epi16(OddBytes(c), c));
        }
    }
    return whole;
}

// Straight into 64x16 tiles, one pass: 16 pixels never straddle a tile, and
// under AVX2 64 pixels fill one 64-byte row of each of the three tiles. The
// next pair's bytes at the same columns are fetched on the way: a new row
// starts in pages the hardware prefetcher has not seen.
template <bool LumaFirst>
int32_t PackedToTiles(const RepackRowArgs& a)
{
    // All three rows are streamed, so all three are tested. For an odd last row d1 may equal d0
    // with s1 equal to s0; the second luma store then repeats the same bytes.
    const bool stream = CanStream(a, 3);
    const int32_t whole = a.width & ~15;
    // Where no next pair is given, the current rows stand in, so the fetch needs no null test.
    const uint8_t* const ahead[2] = {a.s[2] ? a.s[2] : a.s[0], a.s[3] ? a.s[3] : a.s[1]};
    // Touches one 64-byte cache line in each row. A line holds 32 packed pixels, which is why the
    // loops call this once per 32 columns.
    auto fetch = [&ahead](int32_t x) {
        for (const uint8_t* row : ahead)
            _mm_prefetch(reinterpret_cast<const char*>(row + 2 * x), _MM_HINT_T0);
    };
    int32_t x = 0;
#ifdef __AVX2__
    // Unlike in PackedTo420, chroma also goes through the 256-bit streaming store here, so d2
    // joins the 32-byte test.
    const bool stream32 = stream && ((reinterpret_cast<uintptr_t>(a.d[0]) | reinterpret_cast<uintptr_t>(a.d[1]) |
                                      reinterpret_cast<uintptr_t>(a.d[2])) & 31) == 0;
    auto put = [stream32](uint8_t* out, __m256i value) {
        if (stream32)
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out), value);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), value);
    };
    // The packs work within halves: luma lanes are put back in order at once,
    // chroma lanes after the two rows' mean.
    const __m256i mask = _mm256_set1_epi16(0x00FF);
    // Takes only pieces that fill a tile's whole 64-byte row. With width 100, whole is 96: this
    // loop does 64 columns, the next one two blocks of 16, and the reference the last 4.
    for (; x + 64 <= whole; x += 64) {
        fetch(x);
        fetch(x + 32);
        // x is a multiple of 64 here, so 1024 * (x / 64) is simply 16 * x: column 128 starts 2048
        // bytes in, two tiles on.
        const int64_t at = 16 * static_cast<int64_t>(x);
        __m256i chroma[2][2];
        for (int row = 0; row < 2; ++row)
            for (int half = 0; half < 2; ++half) {
                // 64 packed pixels are 128 bytes, so each half reads 64 bytes and yields 32 luma
                // bytes and 32 chroma bytes.
                const uint8_t* in = a.s[row] + 2 * x + 64 * half;
                const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
                const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
                const __m256i even = _mm256_packus_epi16(_mm256_and_si256(p0, mask), _mm256_and_si256(p1, mask));
                const __m256i odd = _mm256_packus_epi16(_mm256_srli_epi16(p0, 8), _mm256_srli_epi16(p1, 8));
                put(a.d[row] + at + 32 * half, _mm256_permute4x64_epi64(LumaFirst ? even : odd, 0xD8));
                chroma[row][half] = LumaFirst ? odd : even;
            }
        for (int half = 0; half < 2; ++half)
            put(a.d[2] + at + 32 * half,
                _mm256_permute4x64_epi64(_mm256_avg_epu8(chroma[0][half], chroma[1][half]), 0xD8));
    }
#endif
    for (; x < whole; x += 16) {
        // The blocks are 16 pixels, half a cache line of packed input, so every second block
        // fetches.
        if ((x & 31) == 0)
            fetch(x);
        // The tile part and the column within the tile are kept apart. For x = 80 this is 16 * 64
        // + 16 = 1040: the second tile, byte 16.
        const int64_t at = 16 * static_cast<int64_t>(x & ~63) + (x & 63);
        __m128i luma0, chroma0, luma1, chroma1;
        SplitPacked<LumaFirst>(a.s[0] + 2 * x, luma0, chroma0);
        SplitPacked<LumaFirst>(a.s[1] + 2 * x, luma1, chroma1);
        Store(a.d[0] + at, luma0, stream);
        Store(a.d[1] + at, luma1, stream);
        Store(a.d[2] + at, _mm_avg_epu8(chroma0, chroma1), stream);
    }
    return whole;
}

// --- Planar to packed 4:2:2 -------------------------------------------------

// 16 luma bytes with 8 Cb and 8 Cr bytes (low halves) into 32 bytes.
template <bool UYVY>
inline void StorePacked(uint8_t* out, __m128i luma, __m128i u, __m128i v, bool stream)
{
    // Uses only the low 8 bytes of u and v, so callers may leave anything in the upper halves. The
    // pairs Cb, Cr are then interleaved with luma: UYVY gives Cb0, Y0, Cr0, Y1 and YUYV gives Y0,
    // Cb0, Y1, Cr0.
    const __m128i chroma = _mm_unpacklo_epi8(u, v);
    if constexpr (UYVY) {
        Store(out, _mm_unpacklo_epi8(chroma, luma), stream);
        Store(out + 16, _mm_unpackhi_epi8(chroma, luma), stream);
    } else {
        Store(out, _mm_unpacklo_epi8(luma, chroma), stream);
        Store(out + 16, _mm_unpackhi_epi8(luma, chroma), stream);
    }
}

// Writes one packed row of two bytes a pixel, taking chroma at half width. Chroma is repositioned
// but not averaged, so the bytes are plain copies of the input.
template <bool UYVY>
int32_t PlanarToPacked(const RepackRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const int32_t whole = a.width & ~15;
    int32_t x = 0;
#ifdef __AVX2__
    for (; x + 32 <= whole; x += 32) {
        const __m256i luma =
            _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.s[0] + x)), 0xD8);
        // The cast leaves the upper 128 bits undefined. The permute by 0x50 below picks lanes 0,
        // 0, 1, 1, so those bits are not used.
        const __m256i u = _mm256_castsi128_si256(Load(a.s[1] + x / 2));
        const __m256i v = _mm256_castsi128_si256(Load(a.s[2] + x / 2));
        // Chroma pairs 0-7 | 8-15, luma 0-7, 16-23 | 8-15, 24-31 after the
        // permute, so that the in-half unpacks give pixels in order.
        const __m256i chroma = _mm256_permute4x64_epi64(_mm256_unpacklo_epi8(
            _mm256_permute4x64_epi64(u, 0x50), _mm256_permute4x64_epi64(v, 0x50)), 0xD8);
        // After the outer permute the chroma pairs lie 0-3, 8-11 | 4-7, 12-15. The low unpack
        // therefore joins pairs 0-3 with luma 0-7 and pairs 4-7 with luma 8-15; the high unpack
        // does the same for the remaining 16 pixels.
        const __m256i lo = UYVY ? _mm256_unpacklo_epi8(chroma, luma) : _mm256_unpacklo_epi8(luma, chroma);
        const __m256i hi = UYVY ? _mm256_unpackhi_epi8(chroma, luma) : _mm256_unpackhi_epi8(luma, chroma);
        // lo holds pixels 0-15 in order, hi pixels 16-31.
        const __m256i first = lo;
        const __m256i second = hi;
        uint8_t* out = a.d[0] + 2 * x;
        // out advances 64 bytes a step, so this test gives the same answer for every block of the
        // row, and out + 32 is aligned whenever out is.
        if (stream && (reinterpret_cast<uintptr_t>(out) & 31) == 0) {
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out), first);
            _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 32), second);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), second);
        }
    }
#endif
    for (; x < whole; x += 16)
        StorePacked<UYVY>(a.d[0] + 2 * x, Load(a.s[0] + x), Load8(a.s[1] + x / 2), Load8(a.s[2] + x / 2), stream);
    return whole;
}

// Full-width chroma is read at x, not x / 2. PairMeans reduces 16 samples to 8 words, and the pack
// puts them in the low 8 bytes, where StorePacked expects them.
int32_t Planar444ToUYVY(const RepackRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const int32_t whole = a.width & ~15;
    for (int32_t x = 0; x < whole; x += 16) {
        const __m128i u = _mm_packus_epi16(PairMeans(Load(a.s[1] + x)), _mm_setzero_si128());
        const __m128i v = _mm_packus_epi16(PairMeans(Load(a.s[2] + x)), _mm_setzero_si128());
        StorePacked<true>(a.d[0] + 2 * x, Load(a.s[0] + x), u, v, stream);
    }
    return whole;
}

// 32 source columns to 16 output pixels.
int32_t PlanarToUYVYHalfWidth(const RepackRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    // Blocks of 32 keep the answer a multiple of 4, so the reference resumes at an even output
    // pixel. With width 70 it starts at column 64, output pixel 32, the start of a whole UYVY
    // element.
    const int32_t whole = a.width & ~31;
    for (int32_t x = 0; x < whole; x += 32) {
        const __m128i luma = PairMeans(Load(a.s[0] + x), Load(a.s[0] + x + 16));
        const __m128i u = _mm_packus_epi16(PairMeans(Load(a.s[1] + x / 2)), _mm_setzero_si128());
        const __m128i v = _mm_packus_epi16(PairMeans(Load(a.s[2] + x / 2)), _mm_setzero_si128());
        // Half the pixels at two bytes each make the output byte offset equal to the source column
        // x.
        StorePacked<true>(a.d[0] + x, luma, u, v, stream);
    }
    return whole;
}

// Luma of 16 one-fourth pixels: each column's two rows, then the columns.
inline __m128i BlockMeans(const RepackRowArgs& a, int32_t x)
{
    // The vertical mean must come first. Top 0, 1 over bottom 0, 3 gives column means 0 and 2, so
    // 1; averaging along the rows first gives 1 and 2, so 2, and no longer matches the reference.
    return PairMeans(_mm_avg_epu8(Load(a.s[0] + x), Load(a.s[1] + x)),
                     _mm_avg_epu8(Load(a.s[0] + x + 16), Load(a.s[1] + x + 16)));
}

// Half-width chroma comes in two rows per plane. A 4:2:0 source passes the same row twice, which
// changes nothing because the rounded-up mean of a value with itself is that value.
int32_t PlanarToUYVYOneFourth(const RepackRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const int32_t whole = a.width & ~31;
    for (int32_t x = 0; x < whole; x += 32) {
        // Each chroma row's pairs first, then the two rows.
        const __m128i u = _mm_avg_epu16(PairMeans(Load(a.s[2] + x / 2)), PairMeans(Load(a.s[3] + x / 2)));
        const __m128i v = _mm_avg_epu16(PairMeans(Load(a.s[4] + x / 2)), PairMeans(Load(a.s[5] + x / 2)));
        StorePacked<true>(a.d[0] + x, BlockMeans(a, x), _mm_packus_epi16(u, u), _mm_packus_epi16(v, v), stream);
    }
    return whole;
}

// 8 full-width chroma results from 32 columns of two rows: the columns'
// vertical means, then pairs of pairs.
inline __m128i QuadMeans(const uint8_t* top, const uint8_t* bottom)
{
    // 32 vertical means shrink to 16 and then to 8. For one result, column means 10, 11, 20, 20
    // give pair means 11 and 20, then 16: both steps round up.
    const __m128i pairs = PairMeans(_mm_avg_epu8(Load(top), Load(bottom)), _mm_avg_epu8(Load(top + 16), Load(bottom + 16)));
    const __m128i quads = PairMeans(pairs);
    return _mm_packus_epi16(quads, quads);
}

// Differs from PlanarToUYVYOneFourth in the chroma: it is as wide as the luma, so it is read at x
// and needs one more halving, done in QuadMeans.
int32_t Planar444ToUYVYOneFourth(const RepackRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const int32_t whole = a.width & ~31;
    for (int32_t x = 0; x < whole; x += 32)
        StorePacked<true>(a.d[0] + x, BlockMeans(a, x), QuadMeans(a.s[2] + x, a.s[3] + x),
                          QuadMeans(a.s[4] + x, a.s[5] + x), stream);
    return whole;
}

// Each plane supplies three row pointers in the order above, here, below, and the caller must set
// all nine. Nothing is read from a neighbouring row except through them.
int32_t PlanarToUYVYDeint(const RepackRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const int32_t whole = a.width & ~15;
    for (int32_t x = 0; x < whole; x += 16) {
        const __m128i luma = Blend(Load(a.s[0] + x), Load(a.s[1] + x), Load(a.s[2] + x));
        // The blend runs on all 16 bytes, but only the low 8 carry chroma samples; StorePacked
        // ignores the rest.
        const __m128i u = Blend(Load8(a.s[3] + x / 2), Load8(a.s[4] + x / 2), Load8(a.s[5] + x / 2));
        const __m128i v = Blend(Load8(a.s[6] + x / 2), Load8(a.s[7] + x / 2), Load8(a.s[8] + x / 2));
        StorePacked<true>(a.d[0] + 2 * x, luma, u, v, stream);
    }
    return whole;
}

// Reduces 16 full-width chroma samples to 8 pair means in the low bytes. The deinterlacer applies
// it to each row before blending, the same order as the reference's BlendPairs, so the rounding
// agrees.
inline __m128i ReducedRow(const uint8_t* p) { return _mm_packus_epi16(PairMeans(Load(p)), _mm_setzero_si128()); }

int32_t Planar444ToUYVYDeint(const RepackRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const int32_t whole = a.width & ~15;
    for (int32_t x = 0; x < whole; x += 16) {
        const __m128i luma = Blend(Load(a.s[0] + x), Load(a.s[1] + x), Load(a.s[2] + x));
        const __m128i u = Blend(ReducedRow(a.s[3] + x), ReducedRow(a.s[4] + x), ReducedRow(a.s[5] + x));
        const __m128i v = Blend(ReducedRow(a.s[6] + x), ReducedRow(a.s[7] + x), ReducedRow(a.s[8] + x));
        StorePacked<true>(a.d[0] + 2 * x, luma, u, v, stream);
    }
    return whole;
}

// --- 32-bit channel swaps ---------------------------------------------------

template <int M0, int M1, int M2, int M3>
inline __m128i Permute(__m128i p)
{
#ifdef __SSSE3__
    // Each index names the source byte that lands in that output position. The pattern repeats at
    // +4, +8 and +12 for the four pixels.
    return _mm_shuffle_epi8(p, _mm_setr_epi8(M0, M1, M2, M3, M0 + 4, M1 + 4, M2 + 4, M3 + 4, M0 + 8, M1 + 8, M2 + 8,
                                             M3 + 8, M0 + 12, M1 + 12, M2 + 12, M3 + 12));
#else
    if constexpr (M0 == 2 && M1 == 1 && M2 == 0 && M3 == 3) {
        // Bytes 1 and 3 stay; 0 and 2 trade places.
        const __m128i kept = _mm_and_si128(p, _mm_set1_epi32(static_cast<int>(0xFF00FF00u)));
        // Bytes 11 22 33 44 (hex) form the word 44332211. The kept part is 44002200, the low byte
        // moves up to 00110000 and the third moves down to 00000033; together they give 44112233,
        // bytes 33 22 11 44.
        const __m128i low = _mm_slli_epi32(_mm_and_si128(p, _mm_set1_epi32(0x000000FF)), 16);
        const __m128i high = _mm_srli_epi32(_mm_and_si128(p, _mm_set1_epi32(0x00FF0000)), 16);
        return _mm_or_si128(kept, _mm_or_si128(low, high));
    } else if constexpr (M0 == 3 && M1 == 2 && M2 == 1 && M3 == 0) {
        // Reverses the pixel in two steps: bytes 1 2 3 4 become 2 1 4 3 within the 16-bit words,
        // then 0xB1 swaps the two words of each pixel to give 4 3 2 1.
        const __m128i swapped = _mm_or_si128(_mm_slli_epi16(p, 8), _mm_srli_epi16(p, 8));
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(swapped, 0xB1), 0xB1);
    } else if constexpr (M0 == 1 && M1 == 2 && M2 == 3 && M3 == 0) {
        // Rotates each pixel right by 8 bits: bytes 1, 2, 3 move down one place and byte 0 goes to
        // the top.
        return _mm_or_si128(_mm_srli_epi32(p, 8), _mm_slli_epi32(p, 24));
    } else {
        // A left rotation by 8 bits, giving 3, 0, 1, 2. Every order not matched above lands here,
        // so a new order needs its own branch for SSE2.
        return _mm_or_si128(_mm_slli_epi32(p, 8), _mm_srli_epi32(p, 24));
    }
#endif
}

// Works on blocks of 4 pixels, 16 bytes. With width 23 the answer is 20, and the reference does
// the last 3 pixels.
template <int M0, int M1, int M2, int M3>
int32_t Swap(const RepackRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const int32_t whole = a.width & ~3;
    int32_t x = 0;
#ifdef __AVX2__
    // The 256-bit shuffle picks bytes only within its own 128-bit half, so the same 16 indices are
    // written twice. Pixels are 4 bytes and do not cross the halves.
    const __m256i shuffle = _mm256_setr_epi8(M0, M1, M2, M3, M0 + 4, M1 + 4, M2 + 4, M3 + 4, M0 + 8, M1 + 8, M2 + 8,
                                             M3 + 8, M0 + 12, M1 + 12, M2 + 12, M3 + 12, M0, M1, M2, M3, M0 + 4,
                                             M1 + 4, M2 + 4, M3 + 4, M0 + 8, M1 + 8, M2 + 8, M3 + 8, M0 + 12,
                                             M1 + 12, M2 + 12, M3 + 12);
    const bool stream32 = stream && (reinterpret_cast<uintptr_t>(a.d[0]) & 31) == 0;
    for (; x + 16 <= whole; x += 16)
        for (int half = 0; half < 2; ++half) {
            const int32_t at = 4 * x + 32 * half;
            const __m256i p = _mm256_shuffle_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.s[0] + at)), shuffle);
            if (stream32)
                _mm256_stream_si256(reinterpret_cast<__m256i*>(a.d[0] + at), p);
            else
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.d[0] + at), p);
        }
#endif
    for (; x < whole; x += 4)
        Store(a.d[0] + 4 * x, Permute<M0, M1, M2, M3>(Load(a.s[0] + 4 * x)), stream);
    return whole;
}

// --- RGB 5-6-5 to 32-bit ------------------------------------------------------

// Positions of R, G, B and A in the 32-bit pixel.
template <int R, int G, int B, int A>
int32_t From565(const RepackRowArgs& a)
{
    const bool stream = CanStream(a, 1);
    const int32_t whole = a.width & ~7;
    const __m128i alpha = _mm_set1_epi16(a.alpha);
    int32_t x = 0;
#ifdef __AVX2__
    const bool stream32 = stream && (reinterpret_cast<uintptr_t>(a.d[0]) & 31) == 0;
    for (; x + 16 <= whole; x += 16) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.s[0] + 2 * x));
        __m256i c[4];
        // c is indexed by output byte position, so the template arguments alone set the channel
        // order. The word 8410 (hex) gives 80 for red, green and blue; the masks also clear the
        // upper byte of each lane, which the OR below relies on.
        c[R] = _mm256_and_si256(_mm256_srli_epi16(words, 8), _mm256_set1_epi16(0xF8));
        c[G] = _mm256_and_si256(_mm256_srli_epi16(words, 3), _mm256_set1_epi16(0xFC));
        c[B] = _mm256_and_si256(_mm256_slli_epi16(words, 3), _mm256_set1_epi16(0xF8));
        c[A] = _mm256_set1_epi16(a.alpha);
        // low holds output bytes 0 and 1 of each pixel, high holds bytes 2 and 3. Interleaving the
        // two by 16-bit words yields whole pixels.
        const __m256i low = _mm256_or_si256(c[0], _mm256_slli_epi16(c[1], 8));
        const __m256i high = _mm256_or_si256(c[2], _mm256_slli_epi16(c[3], 8));
        const __m256i first = _mm256_unpacklo_epi16(low, high);   // pixels 0-3 | 8-11
        const __m256i second = _mm256_unpackhi_epi16(low, high);  // 4-7 | 12-15
        // The unpacks work within halves, so 0x20 joins the two low halves into pixels 0-7 and
        // 0x31 the two high halves into pixels 8-15.
        const __m256i out[2] = {_mm256_permute2x128_si256(first, second, 0x20),
                                _mm256_permute2x128_si256(first, second, 0x31)};
        for (int half = 0; half < 2; ++half) {
            uint8_t* to = a.d[0] + 4 * x + 32 * half;
            if (stream32)
                _mm256_stream_si256(reinterpret_cast<__m256i*>(to), out[half]);
            else
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), out[half]);
        }
    }
#endif
    // Eight 16-bit words become eight 32-bit pixels, so 16 bytes are read and two stores of 16 are
    // made. Without AVX2 this loop does all the blocks; with it, at most one.
    for (; x < whole; x += 8) {
        const __m128i words = Load(a.s[0] + 2 * x);
        __m128i c[4];
        c[R] = _mm_and_si128(_mm_srli_epi16(words, 8), _mm_set1_epi16(0xF8));
        c[G] = _mm_and_si128(_mm_srli_epi16(words, 3), _mm_set1_epi16(0xFC));
        c[B] = _mm_and_si128(_mm_slli_epi16(words, 3), _mm_set1_epi16(0xF8));
        c[A] = alpha;
        const __m128i low = _mm_or_si128(c[0], _mm_slli_epi16(c[1], 8));
        const __m128i high = _mm_or_si128(c[2], _mm_slli_epi16(c[3], 8));
        Store(a.d[0] + 4 * x, _mm_unpacklo_epi16(low, high), stream);
        Store(a.d[0] + 4 * x + 16, _mm_unpackhi_epi16(low, high), stream);
    }
    return whole;
}

}  // namespace

// The entries are positional and must stay in the order of QVRepackKind, as must the reference
// table. The leading flag means different things: true is YUYV for PackedTo420 and PackedToTiles
// (luma first) but UYVY for PlanarToPacked. A const object would normally be local to its file;
// the extern declaration in RepackRows.h, included above, is what makes the set visible to the
// selector.
#define QV_REPACK_ROW_SET(symbol, label)                                                                              \
    const RepackRowSet symbol = {label,                                                                               \
                                 {&PackedTo420<true, false>, &PackedTo420<false, false>, &PackedTo420<true, true>,    \
                                  &PackedTo420<false, true>, &PlanarToPacked<true>, &PlanarToPacked<false>,           \
                                  &Planar444ToUYVY, &PlanarToUYVYHalfWidth, &PlanarToUYVYOneFourth,                   \
                                  &Planar444ToUYVYOneFourth, &PlanarToUYVYDeint, &Planar444ToUYVYDeint,               \
                                  &Swap<2, 1, 0, 3>, &Swap<3, 2, 1, 0>, &Swap<1, 2, 3, 0>, &Swap<3, 0, 1, 2>,         \
                                  &From565<1, 2, 3, 0>, &From565<2, 1, 0, 3>, &From565<0, 1, 2, 3>,                  \
                                  &PackedToTiles<true>, &PackedToTiles<false>}}
