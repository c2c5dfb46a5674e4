#pragma once

// The 128-bit plane rows, shared by the SSE2, SSSE3 and AVX2 files: each
// builds this body for its own instruction set (byte shuffles for the packed
// halving where SSSE3 is on, 256-bit blocks for the copies and averages
// under AVX2) and names its set. Everything has internal linkage, so no copy
// can stand in for another. Include it only from those files.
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

#include "portable-core/imageconversion/kernels/PlaneRows.h"
#include "portable-core/imageconversion/kernels/RowLoadStore_SIMD.h"

namespace {

inline bool Streams(const PlaneRowArgs& a, int destination) { return a.stream && Aligned16(a.d[destination]); }

inline __m128i Even(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0x00FF)); }
inline __m128i Odd(__m128i v) { return _mm_srli_epi16(v, 8); }
// The means of neighbouring bytes of 32 bytes, as 16 bytes.
inline __m128i MeansOf1(__m128i a, __m128i b)
{
    return _mm_packus_epi16(_mm_avg_epu16(Even(a), Odd(a)), _mm_avg_epu16(Even(b), Odd(b)));
}
// The means of neighbouring 2-byte elements of 32 bytes, as 16 bytes.
inline __m128i MeansOf2(__m128i a, __m128i b)
{
    const __m128i first = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                          _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    const __m128i second = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
    return _mm_avg_epu8(first, second);
}
// The means of neighbouring 4-byte elements of 32 bytes, as 16 bytes.
inline __m128i MeansOf4(__m128i a, __m128i b)
{
    const __m128i sa = _mm_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i sb = _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_avg_epu8(_mm_unpacklo_epi64(sa, sb), _mm_unpackhi_epi64(sa, sb));
}

#ifdef __AVX2__
inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store32(uint8_t* out, __m256i value, bool stream)
{
    if (stream && (reinterpret_cast<uintptr_t>(out) & 31) == 0)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), value);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), value);
}
#endif

int32_t Copy(const PlaneRowArgs& a)
{
    const bool stream = Streams(a, 0);
    int32_t x = 0;
#ifdef __AVX2__
    for (; x + 64 <= a.width; x += 64) {
        const __m256i v0 = Load32(a.s[0] + x);
        const __m256i v1 = Load32(a.s[0] + x + 32);
        Store32(a.d[0] + x, v0, stream);
        Store32(a.d[0] + x + 32, v1, stream);
    }
#endif
    for (; x + 16 <= a.width; x += 16)
        Store(a.d[0] + x, Load(a.s[0] + x), stream);
    return x;
}

int32_t Interleave(const PlaneRowArgs& a)
{
    const bool stream = Streams(a, 0);
    int32_t k = 0;
    for (; k + 16 <= a.width; k += 16) {
        const __m128i first = Load(a.s[0] + k);
        const __m128i second = Load(a.s[1] + k);
        Store(a.d[0] + 2 * k, _mm_unpacklo_epi8(first, second), stream);
        Store(a.d[0] + 2 * k + 16, _mm_unpackhi_epi8(first, second), stream);
    }
    return k;
}

int32_t Split(const PlaneRowArgs& a)
{
    const bool stream = Streams(a, 0) && Streams(a, 1);
    int32_t k = 0;
#ifdef __AVX2__
    // The 256-bit packs work within halves: lanes 0, 2, 1, 3 put back.
    const __m256i mask = _mm256_set1_epi16(0x00FF);
    for (; k + 32 <= a.width; k += 32) {
        const __m256i lo = Load32(a.s[0] + 2 * k);
        const __m256i hi = Load32(a.s[0] + 2 * k + 32);
        Store32(a.d[0] + k,
                _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_and_si256(lo, mask), _mm256_and_si256(hi, mask)),
                                         0xD8),
                stream);
        Store32(a.d[1] + k,
                _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)), 0xD8),
                stream);
    }
#endif
    for (; k + 16 <= a.width; k += 16) {
        const __m128i lo = Load(a.s[0] + 2 * k);
        const __m128i hi = Load(a.s[0] + 2 * k + 16);
        Store(a.d[0] + k, _mm_packus_epi16(Even(lo), Even(hi)), stream);
        Store(a.d[1] + k, _mm_packus_epi16(Odd(lo), Odd(hi)), stream);
    }
    return k;
}

int32_t Average(const PlaneRowArgs& a)
{
    const bool stream = Streams(a, 0);
    int32_t x = 0;
#ifdef __AVX2__
    for (; x + 32 <= a.width; x += 32)
        Store32(a.d[0] + x, _mm256_avg_epu8(Load32(a.s[0] + x), Load32(a.s[1] + x)), stream);
#endif
    for (; x + 16 <= a.width; x += 16)
        Store(a.d[0] + x, _mm_avg_epu8(Load(a.s[0] + x), Load(a.s[1] + x)), stream);
    return x;
}

int32_t Blend(const PlaneRowArgs& a)
{
    // The row's pointers and width in locals: the byte stores could alias
    // the arguments, so read through them they would be loaded again for
    // every block. The row after the one below is fetched a line a step.
    const uint8_t* const above = a.s[0];
    const uint8_t* const row = a.s[1];
    const uint8_t* const below = a.s[2];
    const uint8_t* const ahead = a.s[3];
    uint8_t* const out = a.d[0];
    const int32_t width = a.width;
    const bool stream = Streams(a, 0);
    int32_t x = 0;
#ifdef __AVX2__
    for (; x + 64 <= width; x += 64) {
        if (ahead)
            _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
        const __m256i outer0 = _mm256_avg_epu8(Load32(above + x), Load32(below + x));
        const __m256i outer1 = _mm256_avg_epu8(Load32(above + x + 32), Load32(below + x + 32));
        Store32(out + x, _mm256_avg_epu8(outer0, Load32(row + x)), stream);
        Store32(out + x + 32, _mm256_avg_epu8(outer1, Load32(row + x + 32)), stream);
    }
    for (; x + 32 <= width; x += 32) {
        const __m256i outer = _mm256_avg_epu8(Load32(above + x), Load32(below + x));
        Store32(out + x, _mm256_avg_epu8(outer, Load32(row + x)), stream);
    }
#endif
    for (; x + 16 <= width; x += 16) {
        if (ahead && x % 64 == 0)
            _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
        const __m128i outer = _mm_avg_epu8(Load(above + x), Load(below + x));
        Store(out + x, _mm_avg_epu8(outer, Load(row + x)), stream);
    }
    return x;
}

int32_t Double(const PlaneRowArgs& a)
{
    const bool stream = Streams(a, 0);
    int32_t x = 0;
    for (; x + 32 <= a.width; x += 32) {
        const __m128i v = Load(a.s[0] + x / 2);
        Store(a.d[0] + x, _mm_unpacklo_epi8(v, v), stream);
        Store(a.d[0] + x + 16, _mm_unpackhi_epi8(v, v), stream);
    }
    return x;
}

template <__m128i (*Means)(__m128i, __m128i)>
int32_t Halve(const PlaneRowArgs& a)
{
    const bool stream = Streams(a, 0);
    int32_t x = 0;
    for (; x + 16 <= a.width; x += 16)
        Store(a.d[0] + x, Means(Load(a.s[0] + 2 * x), Load(a.s[0] + 2 * x + 16)), stream);
    return x;
}

// Packed 4:2:2 groups halved. With SSSE3 each 16 bytes (two groups) are
// gathered by a shuffle into the first bytes of the group's four output
// pairs, then the second bytes, and the two halves averaged; without it,
// four groups of 32 bytes have their luma pairs and chroma of the two
// elements averaged apart, then put back in the packed order. The row's
// pointers and width are in locals (the byte stores could alias the
// arguments) and the store kind is fixed for the call.
template <bool LumaFirst, bool kStream>
int32_t HalvePackedRow(const PlaneRowArgs& a)
{
    const uint8_t* const in = a.s[0];
    uint8_t* const out = a.d[0];
    const int32_t width = a.width;
    int32_t x = 0;
#ifdef __SSSE3__
    // YUYV: Y0 U0 Y1 V0 Y2 U1 Y3 V1; UYVY: U0 Y0 V0 Y1 U1 Y2 V1 Y3.
    const __m128i order = LumaFirst ? _mm_setr_epi8(0, 1, 4, 3, 8, 9, 12, 11, 2, 5, 6, 7, 10, 13, 14, 15)
                                    : _mm_setr_epi8(0, 1, 2, 5, 8, 9, 10, 13, 4, 3, 6, 7, 12, 11, 14, 15);
#ifdef __AVX2__
    // The shuffles and unpacks work within halves: lanes 0, 2, 1, 3 put back.
    const __m256i order32 = _mm256_broadcastsi128_si256(order);
    for (; x + 32 <= width; x += 32) {
        const __m256i g0 = _mm256_shuffle_epi8(Load32(in + 2 * x), order32);
        const __m256i g1 = _mm256_shuffle_epi8(Load32(in + 2 * x + 32), order32);
        const __m256i means = _mm256_avg_epu8(_mm256_unpacklo_epi64(g0, g1), _mm256_unpackhi_epi64(g0, g1));
        Store32(out + x, _mm256_permute4x64_epi64(means, 0xD8), kStream);
    }
#endif
    for (; x + 16 <= width; x += 16) {
        const __m128i g0 = _mm_shuffle_epi8(Load(in + 2 * x), order);
        const __m128i g1 = _mm_shuffle_epi8(Load(in + 2 * x + 16), order);
        Store(out + x, _mm_avg_epu8(_mm_unpacklo_epi64(g0, g1), _mm_unpackhi_epi64(g0, g1)), kStream);
    }
#else
    for (; x + 16 <= width; x += 16) {
        const __m128i p0 = Load(in + 2 * x);
        const __m128i p1 = Load(in + 2 * x + 16);
        const __m128i luma = LumaFirst ? _mm_packus_epi16(Even(p0), Even(p1)) : _mm_packus_epi16(Odd(p0), Odd(p1));
        const __m128i chroma =
            LumaFirst ? _mm_packus_epi16(Odd(p0), Odd(p1)) : _mm_packus_epi16(Even(p0), Even(p1));
        const __m128i lumaMeans = MeansOf1(luma, luma);
        const __m128i chromaMeans = MeansOf2(chroma, chroma);
        Store(out + x,
              LumaFirst ? _mm_unpacklo_epi8(lumaMeans, chromaMeans) : _mm_unpacklo_epi8(chromaMeans, lumaMeans),
              kStream);
    }
#endif
    return x;
}

template <bool LumaFirst>
int32_t HalvePacked(const PlaneRowArgs& a)
{
    return Streams(a, 0) ? HalvePackedRow<LumaFirst, true>(a) : HalvePackedRow<LumaFirst, false>(a);
}

#ifdef __AVX2__
// The means of neighbouring bytes of 64 bytes, as 32 bytes. The 256-bit pack
// works within halves: lanes 0, 2, 1, 3 put back.
inline __m256i MeansOf1x32(__m256i lo, __m256i hi)
{
    const __m256i mask = _mm256_set1_epi16(0x00FF);
    const __m256i means = _mm256_packus_epi16(_mm256_avg_epu16(_mm256_and_si256(lo, mask), _mm256_srli_epi16(lo, 8)),
                                              _mm256_avg_epu16(_mm256_and_si256(hi, mask), _mm256_srli_epi16(hi, 8)));
    return _mm256_permute4x64_epi64(means, 0xD8);
}

// The means of neighbouring 2-byte elements of 64 bytes, as 32 bytes: the
// low and high halves of each 4-byte word gathered (within halves by the
// packs, whose signed saturation the sign extension makes exact), averaged,
// then lanes 0, 2, 1, 3 put back.
inline __m256i MeansOf2x32(__m256i lo, __m256i hi)
{
    const __m256i first = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(lo, 16), 16),
                                             _mm256_srai_epi32(_mm256_slli_epi32(hi, 16), 16));
    const __m256i second = _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
    return _mm256_permute4x64_epi64(_mm256_avg_epu8(first, second), 0xD8);
}
#endif

// The two rows averaged and then neighbouring elements of 1 or 2 bytes,
// without a row between. The row's pointers and width are in locals (the byte
// stores could alias the arguments, which would then be loaded again for every
// block) and the store kind is fixed for the call.
template <int kElementBytes, bool kStream>
int32_t QuarterRow(const PlaneRowArgs& a)
{
    const uint8_t* const top = a.s[0];
    const uint8_t* const bottom = a.s[1];
    uint8_t* const out = a.d[0];
    const int32_t width = a.width;
    int32_t x = 0;
#ifdef __AVX2__
    for (; x + 32 <= width; x += 32) {
        const __m256i lo = _mm256_avg_epu8(Load32(top + 2 * x), Load32(bottom + 2 * x));
        const __m256i hi = _mm256_avg_epu8(Load32(top + 2 * x + 32), Load32(bottom + 2 * x + 32));
        Store32(out + x, kElementBytes == 1 ? MeansOf1x32(lo, hi) : MeansOf2x32(lo, hi), kStream);
    }
#endif
    for (; x + 16 <= width; x += 16) {
        const __m128i lo = _mm_avg_epu8(Load(top + 2 * x), Load(bottom + 2 * x));
        const __m128i hi = _mm_avg_epu8(Load(top + 2 * x + 16), Load(bottom + 2 * x + 16));
        Store(out + x, kElementBytes == 1 ? MeansOf1(lo, hi) : MeansOf2(lo, hi), kStream);
    }
    return x;
}

template <int kElementBytes>
int32_t Quarter(const PlaneRowArgs& a)
{
    return Streams(a, 0) ? QuarterRow<kElementBytes, true>(a) : QuarterRow<kElementBytes, false>(a);
}

// Sixteen pairs a step: the rows averaged, the neighbouring pairs averaged
// (32 bytes of pairs), then split.
int32_t QuarterSplit2(const PlaneRowArgs& a)
{
    const bool stream = Streams(a, 0) && Streams(a, 1);
    int32_t k = 0;
    for (; k + 16 <= a.width; k += 16) {
        const uint8_t* t = a.s[0] + 4 * k;
        const uint8_t* b = a.s[1] + 4 * k;
#ifdef __AVX2__
        const __m256i means =
            MeansOf2x32(_mm256_avg_epu8(Load32(t), Load32(b)), _mm256_avg_epu8(Load32(t + 32), Load32(b + 32)));
        const __m128i m0 = _mm256_castsi256_si128(means);
        const __m128i m1 = _mm256_extracti128_si256(means, 1);
#else
        const __m128i m0 = MeansOf2(_mm_avg_epu8(Load(t), Load(b)), _mm_avg_epu8(Load(t + 16), Load(b + 16)));
        const __m128i m1 =
            MeansOf2(_mm_avg_epu8(Load(t + 32), Load(b + 32)), _mm_avg_epu8(Load(t + 48), Load(b + 48)));
#endif
        Store(a.d[0] + k, _mm_packus_epi16(Even(m0), Even(m1)), stream);
        Store(a.d[1] + k, _mm_packus_epi16(Odd(m0), Odd(m1)), stream);
    }
    return k;
}

// Sixteen pairs a step (thirty-two under AVX2): a byte shuffle where SSSE3
// is on, else the two shifts of each 16-bit lane.
int32_t SwapPairs(const PlaneRowArgs& a)
{
    const bool stream = Streams(a, 0);
    int32_t k = 0;
#ifdef __AVX2__
    const __m256i order32 = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4,
                                             7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    for (; k + 32 <= a.width; k += 32) {
        Store32(a.d[0] + 2 * k, _mm256_shuffle_epi8(Load32(a.s[0] + 2 * k), order32), stream);
        Store32(a.d[0] + 2 * k + 32, _mm256_shuffle_epi8(Load32(a.s[0] + 2 * k + 32), order32), stream);
    }
#endif
    for (; k + 8 <= a.width; k += 8) {
        const __m128i v = Load(a.s[0] + 2 * k);
#ifdef __SSSE3__
        const __m128i order = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        Store(a.d[0] + 2 * k, _mm_shuffle_epi8(v, order), stream);
#else
        Store(a.d[0] + 2 * k, _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)), stream);
#endif
    }
    return k;
}

// Whole 64-byte pieces of a tiled row, from or into their tiles.
inline void MovePiece(uint8_t* out, const uint8_t* in, bool stream)
{
#ifdef __AVX2__
    Store32(out, Load32(in), stream);
    Store32(out + 32, Load32(in + 32), stream);
#else
    for (int i = 0; i < 64; i += 16)
        Store(out + i, Load(in + i), stream);
#endif
}

// s1, where set, is a later row of the same tile row, whose pieces are
// fetched on the way. The row's pointers and width are in locals (the byte
// stores could alias the arguments, which would then be loaded again for
// every piece) and the store kind is fixed for the call. Whole groups of four
// tile columns go a group a step: in each layout piece 4g + c lies at the
// group's offset plus that of piece c.
template <int64_t (*PieceOffset)(int32_t piece), bool kStream>
int32_t FromTilesRow(const PlaneRowArgs& a)
{
    const uint8_t* const in = a.s[0];
    const uint8_t* const ahead = a.s[1] ? a.s[1] : a.s[0];
    uint8_t* const out = a.d[0];
    const int32_t width = a.width;
    // Piece c of the group written at `at`: called four times so that each
    // piece's offset is a constant.
    auto move = [&](int32_t at, int64_t group, int32_t c) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + group + PieceOffset(c)), _MM_HINT_T0);
        MovePiece(out + at + 64 * c, in + group + PieceOffset(c), kStream);
    };
    int32_t x = 0;
    for (; x + 256 <= width; x += 256) {
        const int64_t group = PieceOffset(x / 64);
        move(x, group, 0);
        move(x, group, 1);
        move(x, group, 2);
        move(x, group, 3);
    }
    for (; x + 64 <= width; x += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + PieceOffset(x / 64)), _MM_HINT_T0);
        MovePiece(out + x, in + PieceOffset(x / 64), kStream);
    }
    return x;
}

template <int64_t (*PieceOffset)(int32_t piece)>
int32_t FromTiles(const PlaneRowArgs& a)
{
    return Streams(a, 0) ? FromTilesRow<PieceOffset, true>(a) : FromTilesRow<PieceOffset, false>(a);
}

// Every row of the two tiles: whole 64-byte pieces, non-temporal where asked
// and every row is aligned.
inline bool StreamsRows(const PlaneRowArgs& a, int destination)
{
    return Streams(a, destination) && a.stride[destination] % 16 == 0;
}

// The next two tiles, two lines for each row of these (a tile has 32): each
// tile starts a new page, which the hardware prefetcher would meet cold.
inline void FetchTileLines(const uint8_t* tiles, int32_t r)
{
    const int32_t at = (128 * r) & 4095;
    _mm_prefetch(reinterpret_cast<const char*>(tiles + at), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(tiles + at + 64), _MM_HINT_T0);
}
inline void FetchNextTiles(const uint8_t* next, int32_t r)
{
    if (next)
        FetchTileLines(next, r);
}

#ifdef __AVX2__
// The pair's rows under AVX2. Everything the loop reads is in locals (the
// byte stores could alias the arguments, which would then be loaded again
// for every row), the store kind is fixed for the call and the destinations
// move on by their strides. Without next tiles the pair's own (already
// cached) lines are fetched, which spares a test a row.
template <bool kStream>
void FromTilePairRows(const PlaneRowArgs& a)
{
    const int32_t rows = a.width;
    const uint8_t* tile0 = a.s[0];
    const uint8_t* tile1 = a.s[1];
    const uint8_t* const fetch = a.s[2] ? a.s[2] : tile0;
    uint8_t* out = a.d[0];
    const int64_t stride = a.stride[0];
    for (int32_t r = 0; r < rows; ++r) {
        FetchTileLines(fetch, r);
        const __m256i v00 = Load32(tile0), v01 = Load32(tile0 + 32);
        const __m256i v10 = Load32(tile1), v11 = Load32(tile1 + 32);
        Store32(out, v00, kStream);
        Store32(out + 32, v01, kStream);
        Store32(out + 64, v10, kStream);
        Store32(out + 96, v11, kStream);
        tile0 += 64;
        tile1 += 64;
        out += stride;
    }
}
#endif

int32_t FromTilePair(const PlaneRowArgs& a)
{
    const bool stream = StreamsRows(a, 0);
#ifdef __AVX2__
    stream ? FromTilePairRows<true>(a) : FromTilePairRows<false>(a);
#else
    for (int32_t r = 0; r < a.width; ++r) {
        FetchNextTiles(a.s[2], r);
        uint8_t* out = a.d[0] + r * a.stride[0];
        MovePiece(out, a.s[0] + 64 * r, stream);
        MovePiece(out + 64, a.s[1] + 64 * r, stream);
    }
#endif
    return a.width;
}

// The 64 bytes of one tile row of chroma pairs, split: 32 first bytes to
// first, 32 second bytes to second.
#ifdef __AVX2__
inline void SplitPiece(uint8_t* first, uint8_t* second, __m256i p0, __m256i p1, bool stream)
{
    // Each 16-byte half gathered into its 8 first bytes, then its 8 second
    // bytes; the 8-byte groups are then paired across p0 and p1 within
    // halves and lanes 0, 2, 1, 3 put back.
    const __m256i order = _mm256_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10,
                                           12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m256i g0 = _mm256_shuffle_epi8(p0, order);
    const __m256i g1 = _mm256_shuffle_epi8(p1, order);
    Store32(first, _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(g0, g1), 0xD8), stream);
    Store32(second, _mm256_permute4x64_epi64(_mm256_unpackhi_epi64(g0, g1), 0xD8), stream);
}
#endif

// 16 pairs (lo, hi) split.
inline void SplitPiece16(uint8_t* first, uint8_t* second, __m128i lo, __m128i hi, bool stream)
{
    Store(first, _mm_packus_epi16(Even(lo), Even(hi)), stream);
    Store(second, _mm_packus_epi16(Odd(lo), Odd(hi)), stream);
}

#ifdef __AVX2__
// As FromTilePairRows, each tile row split into the two destinations.
template <bool kStream>
void SplitFromTilePairRows(const PlaneRowArgs& a)
{
    const int32_t rows = a.width;
    const uint8_t* tile0 = a.s[0];
    const uint8_t* tile1 = a.s[1];
    const uint8_t* const fetch = a.s[2] ? a.s[2] : tile0;
    uint8_t* first = a.d[0];
    uint8_t* second = a.d[1];
    const int64_t firstStride = a.stride[0];
    const int64_t secondStride = a.stride[1];
    for (int32_t r = 0; r < rows; ++r) {
        FetchTileLines(fetch, r);
        const __m256i v00 = Load32(tile0), v01 = Load32(tile0 + 32);
        const __m256i v10 = Load32(tile1), v11 = Load32(tile1 + 32);
        SplitPiece(first, second, v00, v01, kStream);
        SplitPiece(first + 32, second + 32, v10, v11, kStream);
        tile0 += 64;
        tile1 += 64;
        first += firstStride;
        second += secondStride;
    }
}
#endif

int32_t SplitFromTilePair(const PlaneRowArgs& a)
{
    const bool stream = StreamsRows(a, 0) && StreamsRows(a, 1);
#ifdef __AVX2__
    stream ? SplitFromTilePairRows<true>(a) : SplitFromTilePairRows<false>(a);
#else
    for (int32_t r = 0; r < a.width; ++r) {
        FetchNextTiles(a.s[2], r);
        uint8_t* first = a.d[0] + r * a.stride[0];
        uint8_t* second = a.d[1] + r * a.stride[1];
        for (int tile = 0; tile < 2; ++tile) {
            const uint8_t* in = a.s[tile] + 64 * r;
            for (int half = 0; half < 2; ++half)
                SplitPiece16(first + 32 * tile + 16 * half, second + 32 * tile + 16 * half, Load(in + 32 * half),
                             Load(in + 32 * half + 16), stream);
        }
    }
#endif
    return a.width;
}

// Row r - 1 and row r + 1 of one tile of a pair: at the pair's first and
// last rows, the linear rows beside it.
inline const uint8_t* AboveInPair(const PlaneRowArgs& a, int32_t r, int tile)
{
    return r ? a.s[tile] + 64 * (r - 1) : a.s[3] + 64 * tile;
}
inline const uint8_t* BelowInPair(const PlaneRowArgs& a, int32_t r, int tile)
{
    return r + 1 < a.width ? a.s[tile] + 64 * (r + 1) : a.s[4] + 64 * tile;
}

#ifdef __AVX2__
// 32 blended bytes: avg(avg(above, below), row).
inline __m256i Blend32(const uint8_t* above, const uint8_t* row, const uint8_t* below)
{
    return _mm256_avg_epu8(_mm256_avg_epu8(Load32(above), Load32(below)), Load32(row));
}

// One row of the pair blended, from the rows above and below in each tile
// (or beside the pair): emit(k, tile, first 32 bytes, second 32 bytes) takes
// each tile's piece for the k-th row of the step.
template <class Emit>
inline void BlendPairRow(int k, const uint8_t* above0, const uint8_t* above1, const uint8_t* row0,
                         const uint8_t* row1, const uint8_t* below0, const uint8_t* below1, const Emit& emit)
{
    emit(k, 0, Blend32(above0, row0, below0), Blend32(above0 + 32, row0 + 32, below0 + 32));
    emit(k, 1, Blend32(above1, row1, below1), Blend32(above1 + 32, row1 + 32, below1 + 32));
}

// The pair's rows walked down under AVX2: the first and last rows with the
// rows beside the pair, those between two a step. Every block is loaded
// where it is used (L1 loads folded into the averages cost less than moving
// the rows along in registers); the step fetches the four lines of the next
// tiles that two rows ask for. next(n) moves the destination on n rows.
// Everything the loop reads is in locals: the byte stores could alias the
// arguments, which would then be loaded again for every row.
template <class Emit, class Next>
inline void BlendPairRows(const PlaneRowArgs& a, const Emit& emit, const Next& next)
{
    const int32_t rows = a.width;
    if (rows <= 0)
        return;
    const uint8_t* const tile0 = a.s[0];
    const uint8_t* const tile1 = a.s[1];
    const uint8_t* const top = a.s[3];
    const uint8_t* const bottom = a.s[4];
    // Without next tiles the pair's own (already cached) lines are fetched,
    // which spares a test a row.
    const uint8_t* const fetch = a.s[2] ? a.s[2] : tile0;
    FetchTileLines(fetch, 0);
    if (rows == 1) {
        BlendPairRow(0, top, top + 64, tile0, tile1, bottom, bottom + 64, emit);
        return;
    }
    BlendPairRow(0, top, top + 64, tile0, tile1, tile0 + 64, tile1 + 64, emit);
    next(1);
    // Rows r and r + 1 of the step, r from 1: at is 64 r.
    const int64_t last = 64 * static_cast<int64_t>(rows - 1);
    int64_t at = 64;
    for (; at + 64 < last; at += 128) {
        for (int line = 0; line < 4; ++line)
            _mm_prefetch(reinterpret_cast<const char*>(fetch + 2 * at + 64 * line), _MM_HINT_T0);
        BlendPairRow(0, tile0 + at - 64, tile1 + at - 64, tile0 + at, tile1 + at, tile0 + at + 64, tile1 + at + 64,
                     emit);
        BlendPairRow(1, tile0 + at, tile1 + at, tile0 + at + 64, tile1 + at + 64, tile0 + at + 128,
                     tile1 + at + 128, emit);
        next(2);
    }
    if (at < last) {
        FetchTileLines(fetch, static_cast<int32_t>(at / 64));
        BlendPairRow(0, tile0 + at - 64, tile1 + at - 64, tile0 + at, tile1 + at, tile0 + at + 64, tile1 + at + 64,
                     emit);
        next(1);
    }
    FetchTileLines(fetch, rows - 1);
    BlendPairRow(0, tile0 + last - 64, tile1 + last - 64, tile0 + last, tile1 + last, bottom, bottom + 64, emit);
}

template <bool kStream>
void BlendFromTilePairRows(const PlaneRowArgs& a)
{
    uint8_t* out = a.d[0];
    const int64_t stride = a.stride[0];
    BlendPairRows(
        a,
        [&](int k, int tile, __m256i first, __m256i second) {
            Store32(out + k * stride + 64 * tile, first, kStream);
            Store32(out + k * stride + 64 * tile + 32, second, kStream);
        },
        [&](int n) { out += n * stride; });
}

template <bool kStream>
void BlendSplitFromTilePairRows(const PlaneRowArgs& a)
{
    uint8_t* first = a.d[0];
    uint8_t* second = a.d[1];
    const int64_t firstStride = a.stride[0];
    const int64_t secondStride = a.stride[1];
    BlendPairRows(
        a,
        [&](int k, int tile, __m256i lo, __m256i hi) {
            SplitPiece(first + k * firstStride + 32 * tile, second + k * secondStride + 32 * tile, lo, hi, kStream);
        },
        [&](int n) {
            first += n * firstStride;
            second += n * secondStride;
        });
}
#else
inline __m128i Blend16(const uint8_t* above, const uint8_t* row, const uint8_t* below)
{
    return _mm_avg_epu8(_mm_avg_epu8(Load(above), Load(below)), Load(row));
}
#endif

int32_t BlendFromTilePair(const PlaneRowArgs& a)
{
    const bool stream = StreamsRows(a, 0);
#ifdef __AVX2__
    stream ? BlendFromTilePairRows<true>(a) : BlendFromTilePairRows<false>(a);
#else
    for (int32_t r = 0; r < a.width; ++r) {
        FetchNextTiles(a.s[2], r);
        uint8_t* out = a.d[0] + r * a.stride[0];
        for (int tile = 0; tile < 2; ++tile) {
            const uint8_t* row = a.s[tile] + 64 * r;
            const uint8_t* above = AboveInPair(a, r, tile);
            const uint8_t* below = BelowInPair(a, r, tile);
            for (int i = 0; i < 64; i += 16)
                Store(out + 64 * tile + i, Blend16(above + i, row + i, below + i), stream);
        }
    }
#endif
    return a.width;
}

int32_t BlendSplitFromTilePair(const PlaneRowArgs& a)
{
    const bool stream = StreamsRows(a, 0) && StreamsRows(a, 1);
#ifdef __AVX2__
    stream ? BlendSplitFromTilePairRows<true>(a) : BlendSplitFromTilePairRows<false>(a);
#else
    for (int32_t r = 0; r < a.width; ++r) {
        FetchNextTiles(a.s[2], r);
        uint8_t* first = a.d[0] + r * a.stride[0];
        uint8_t* second = a.d[1] + r * a.stride[1];
        for (int tile = 0; tile < 2; ++tile) {
            const uint8_t* row = a.s[tile] + 64 * r;
            const uint8_t* above = AboveInPair(a, r, tile);
            const uint8_t* below = BelowInPair(a, r, tile);
            for (int half = 0; half < 2; ++half) {
                const int i = 32 * half;
                SplitPiece16(first + 32 * tile + 16 * half, second + 32 * tile + 16 * half,
                             Blend16(above + i, row + i, below + i), Blend16(above + i + 16, row + i + 16, below + i + 16),
                             stream);
            }
        }
    }
#endif
    return a.width;
}

// Pairs 0 to 15 of first and second into 32 bytes of a tile row.
inline void InterleaveHalfPiece(uint8_t* out, const uint8_t* first, const uint8_t* second, bool stream)
{
    const __m128i u = Load(first);
    const __m128i v = Load(second);
    Store(out, _mm_unpacklo_epi8(u, v), stream);
    Store(out + 16, _mm_unpackhi_epi8(u, v), stream);
}

// Pairs 0 to 31 into one 64-byte tile row.
inline void InterleavePiece(uint8_t* out, const uint8_t* first, const uint8_t* second, bool stream)
{
#ifdef __AVX2__
    // The in-half unpacks give pairs 0-7 | 16-23 and 8-15 | 24-31.
    const __m256i u = Load32(first);
    const __m256i v = Load32(second);
    const __m256i lo = _mm256_unpacklo_epi8(u, v);
    const __m256i hi = _mm256_unpackhi_epi8(u, v);
    Store32(out, _mm256_permute2x128_si256(lo, hi, 0x20), stream);
    Store32(out + 32, _mm256_permute2x128_si256(lo, hi, 0x31), stream);
#else
    InterleaveHalfPiece(out, first, second, stream);
    InterleaveHalfPiece(out + 32, first + 16, second + 16, stream);
#endif
}

// A band a tile at a time: the rows' pieces of one tile column go out as
// one contiguous KiB, where a row at a time scatters 64-byte pieces 1 KiB
// apart and leaves each tile's lines to be finished 15 rows later. The
// band's pointers, strides and counts are in locals (the byte stores could
// alias the arguments, which would then be loaded again for every piece) and
// the store kind is fixed for the call.
template <bool kStream>
int32_t BandToTilesRows(const PlaneRowArgs& a)
{
    const uint8_t* const in = a.s[0];
    uint8_t* const out = a.d[0];
    const int64_t stride = a.stride[0];
    const int32_t rows = a.rows;
    const int32_t width = a.width & ~63;
    for (int32_t x = 0; x < width; x += 64) {
        const uint8_t* from = in + x;
        uint8_t* to = out + Tiles64x16Piece(x / 64);
        for (int32_t r = 0; r < rows; ++r, from += stride, to += 64)
            MovePiece(to, from, kStream);
    }
    return width;
}

int32_t BandToTiles(const PlaneRowArgs& a)
{
    return Streams(a, 0) ? BandToTilesRows<true>(a) : BandToTilesRows<false>(a);
}

// As BandToTilesRows, 32 pairs of each row a tile; 16 pairs left over fill
// the first half of the last tile's rows.
template <bool kStream>
int32_t BandInterleaveToTilesRows(const PlaneRowArgs& a)
{
    const uint8_t* const first = a.s[0];
    const uint8_t* const second = a.s[1];
    uint8_t* const out = a.d[0];
    const int64_t firstStride = a.stride[0];
    const int64_t secondStride = a.stride[1];
    const int32_t rows = a.rows;
    const int32_t pairs = a.width & ~15;
    for (int32_t k = 0; k < pairs; k += 32) {
        const uint8_t* u = first + k;
        const uint8_t* v = second + k;
        uint8_t* to = out + Tiles64x16Piece(k / 32);
        if (k + 32 <= pairs)
            for (int32_t r = 0; r < rows; ++r, u += firstStride, v += secondStride, to += 64)
                InterleavePiece(to, u, v, kStream);
        else
            for (int32_t r = 0; r < rows; ++r, u += firstStride, v += secondStride, to += 64)
                InterleaveHalfPiece(to, u, v, kStream);
    }
    return pairs;
}

int32_t BandInterleaveToTiles(const PlaneRowArgs& a)
{
    return Streams(a, 0) ? BandInterleaveToTilesRows<true>(a) : BandInterleaveToTilesRows<false>(a);
}

// Whole 16-byte blocks by sums of absolute differences against zero, the
// last block (1 to 16 bytes) byte by byte.
uint32_t Checksum(const uint8_t* row, int32_t bytes, uint32_t h)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 16 <= bytes; x += 16) {
        const __m128i sums = _mm_sad_epu8(Load(row + x), zero);
        h += static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
        h = (h << 2) | (h >> 30);
    }
    if (x < bytes) {
        uint32_t sum = 0;
        for (; x < bytes; ++x)
            sum += row[x];
        h += sum;
        h = (h << 2) | (h >> 30);
    }
    return h;
}

}  // namespace

#define QV_PLANE_ROW_SET(symbol, label)                                                                             \
    const PlaneRowSet symbol = {label,                                                                              \
                                {&Copy, &Interleave, &Split, &Average, &Blend, &Double, &Halve<&MeansOf1>,          \
                                 &Halve<&MeansOf2>, &Halve<&MeansOf4>, &HalvePacked<false>, &HalvePacked<true>,      \
                                 &Quarter<1>, &Quarter<2>, &QuarterSplit2, &SwapPairs,                              \
                                 &FromTiles<&SwizzledUpperPiece>, &FromTiles<&SwizzledLowerPiece>,                  \
                                 &FromTiles<&TileRowPiece>, &FromTilePair, &SplitFromTilePair, &BlendFromTilePair,  \
                                 &BlendSplitFromTilePair, &BandToTiles, &BandInterleaveToTiles},                    \
                                &Checksum}
