/*
 * Moves the pixels of one job with SSE2 registers, or wider ones where the build allows.
 * Transposes interleave source rows in doubling steps until each register holds one destination
 * row; mirrors take chunks from the source row's end and pass them through Rearrange; copies walk
 * both rows forward. None of them treats a remainder: block and chunk loops stop at the last whole
 * unit, and copies assume whole units. Width and height must therefore already suit the member
 * chosen, and the mask buffer must be filled before a mirror runs.
 */
#pragma once

// The rotate unit's block, chunk and copy members in 128-bit form, shared by
// the SSE2, SSSE3 and AVX2 files: each builds this body for its own
// instruction set (byte shuffles from SSSE3 on, 32-byte copies under AVX2)
// and names its set. Internal linkage; include it only from those files.
#include <emmintrin.h>
#ifdef __SSSE3__
#include <tmmintrin.h>
#endif
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstring>

#include "portable-core/imageconversion/kernels/RotateRows.h"

namespace {

// These helpers accept any alignment. Load8 clears the upper half of the register, and Store8
// writes only 8 bytes, so a single block never spills into the columns beside it.
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// 8 x 8 bytes: eight 8-byte source rows interleaved into eight destination
// rows; two blocks side by side go together, into 16-byte rows.
void TransposeBlocks8x8Bytes(const QVRotateJob& job)
{
    // Held as 64-bit values so that products such as c0 * sp cannot overflow 32 bits; either pitch
    // may be negative when a plane is walked upwards.
    const int64_t sp = job.mSourcePitch, dp = job.mDestPitch;
    for (int32_t r0 = 0; r0 + 8 <= job.mHeight; r0 += 8) {
        int32_t c0 = 0;
        // Destination columns are source rows, so 16 columns consume 16 source rows of 8 bytes
        // each.
        for (; c0 + 16 <= job.mWidth; c0 += 16) {
            const uint8_t* in = job.mSource + c0 * sp + r0;
            __m128i a[8];
            // a[i] pairs source rows 2i and 2i + 1 byte by byte: a[0] holds byte 0 of rows 0 and
            // 1, then byte 1 of both, and so on.
            for (int i = 0; i < 8; ++i)
                a[i] = _mm_unpacklo_epi8(Load8(in + 2 * i * sp), Load8(in + (2 * i + 1) * sp));
            __m128i b[8];
            for (int i = 0; i < 4; ++i) {
                b[2 * i] = _mm_unpacklo_epi16(a[2 * i], a[2 * i + 1]);
                b[2 * i + 1] = _mm_unpackhi_epi16(a[2 * i], a[2 * i + 1]);
            }
            // b[0], b[1]: source rows 0-3, destination rows 0-3 and 4-7; b[2], b[3] rows 4-7 ...
            uint8_t* out = job.mDest + r0 * dp + c0;
            // Pass h writes destination rows 4h to 4h + 3. The first register of each pair gathers
            // source rows 0-7 and the second rows 8-15, so the 64-bit unpacks join 16 bytes of one
            // column. Destination row 5, for instance, comes from h = 1 as the upper halves of lo0
            // and lo1.
            for (int h = 0; h < 2; ++h) {
                const __m128i lo0 = _mm_unpacklo_epi32(b[h], b[2 + h]), hi0 = _mm_unpackhi_epi32(b[h], b[2 + h]);
                const __m128i lo1 = _mm_unpacklo_epi32(b[4 + h], b[6 + h]), hi1 = _mm_unpackhi_epi32(b[4 + h], b[6 + h]);
                uint8_t* rows = out + 4 * h * dp;
                Store16(rows, _mm_unpacklo_epi64(lo0, lo1));
                Store16(rows + dp, _mm_unpackhi_epi64(lo0, lo1));
                Store16(rows + 2 * dp, _mm_unpacklo_epi64(hi0, hi1));
                Store16(rows + 3 * dp, _mm_unpackhi_epi64(hi0, hi1));
            }
        }
        // Runs at most once, for the last 8 columns of a width that is a multiple of 8 but not of
        // 16: a width of 24 takes one pair of blocks, then this one at c0 = 16.
        for (; c0 + 8 <= job.mWidth; c0 += 8) {
            const uint8_t* in = job.mSource + c0 * sp + r0;
            __m128i row[8];
            for (int i = 0; i < 8; ++i)
                row[i] = Load8(in + i * sp);
            const __m128i a0 = _mm_unpacklo_epi8(row[0], row[1]), a1 = _mm_unpacklo_epi8(row[2], row[3]);
            const __m128i a2 = _mm_unpacklo_epi8(row[4], row[5]), a3 = _mm_unpacklo_epi8(row[6], row[7]);
            const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
            const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
            // c[i] holds two finished destination rows of 8 bytes, row 2i in the low half and row
            // 2i + 1 in the high half.
            const __m128i c[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2), _mm_unpacklo_epi32(b1, b3),
                                  _mm_unpackhi_epi32(b1, b3)};
            uint8_t* out = job.mDest + r0 * dp + c0;
            for (int i = 0; i < 4; ++i) {
                Store8(out + 2 * i * dp, c[i]);
                // Store8 writes the low half only, so the high half is moved down first.
                Store8(out + (2 * i + 1) * dp, _mm_unpackhi_epi64(c[i], c[i]));
            }
        }
    }
}

// 8 x 8 words of 16-byte rows.
void TransposeBlocks8x8Words(const QVRotateJob& job)
{
    for (int32_t r0 = 0; r0 + 8 <= job.mHeight; r0 += 8)
        for (int32_t c0 = 0; c0 + 8 <= job.mWidth; c0 += 8) {
            // The axes trade places: the destination column selects the source row, and the
            // destination row, times 2 bytes, the position within it.
            const uint8_t* in = job.mSource + int64_t{c0} * job.mSourcePitch + int64_t{r0} * 2;
            __m128i row[8];
            for (int i = 0; i < 8; ++i)
                row[i] = Load16(in + int64_t{i} * job.mSourcePitch);
            __m128i a[8], b[8];
            for (int i = 0; i < 4; ++i) {
                a[2 * i] = _mm_unpacklo_epi16(row[2 * i], row[2 * i + 1]);
                a[2 * i + 1] = _mm_unpackhi_epi16(row[2 * i], row[2 * i + 1]);
            }
            // a[0]: columns 0-3 of rows 0,1; a[1]: 4-7 of rows 0,1; a[2]: 0-3 of rows 2,3 ...
            b[0] = _mm_unpacklo_epi32(a[0], a[2]);  // columns 0,1 of rows 0-3
            b[1] = _mm_unpackhi_epi32(a[0], a[2]);  // columns 2,3
            b[2] = _mm_unpacklo_epi32(a[1], a[3]);  // columns 4,5
            b[3] = _mm_unpackhi_epi32(a[1], a[3]);  // columns 6,7
            b[4] = _mm_unpacklo_epi32(a[4], a[6]);  // rows 4-7
            b[5] = _mm_unpackhi_epi32(a[4], a[6]);
            b[6] = _mm_unpacklo_epi32(a[5], a[7]);
            b[7] = _mm_unpackhi_epi32(a[5], a[7]);
            uint8_t* out = job.mDest + int64_t{r0} * job.mDestPitch + int64_t{c0} * 2;
            // b[i] has columns 2i and 2i + 1 of source rows 0-3 and b[i + 4] the same columns of
            // rows 4-7. Joining the low halves gives destination row 2i, joining the high halves
            // row 2i + 1.
            for (int i = 0; i < 4; ++i) {
                Store16(out + int64_t{2 * i} * job.mDestPitch, _mm_unpacklo_epi64(b[i], b[i + 4]));
                Store16(out + int64_t{2 * i + 1} * job.mDestPitch, _mm_unpackhi_epi64(b[i], b[i + 4]));
            }
        }
}

// 4 x 4 dwords of 16-byte rows.
void TransposeBlocks4x4Dwords(const QVRotateJob& job)
{
    for (int32_t r0 = 0; r0 + 4 <= job.mHeight; r0 += 4)
        for (int32_t c0 = 0; c0 + 4 <= job.mWidth; c0 += 4) {
            const uint8_t* in = job.mSource + int64_t{c0} * job.mSourcePitch + int64_t{r0} * 4;
            const __m128i r0v = Load16(in), r1v = Load16(in + job.mSourcePitch);
            const __m128i r2v = Load16(in + 2 * int64_t{job.mSourcePitch}), r3v = Load16(in + 3 * int64_t{job.mSourcePitch});
            // Two interleaving steps suffice for four rows: a0 and a2 carry columns 0 and 1, a1
            // and a3 columns 2 and 3, and the 64-bit unpacks below separate the two columns of
            // each pair.
            const __m128i a0 = _mm_unpacklo_epi32(r0v, r1v), a1 = _mm_unpackhi_epi32(r0v, r1v);
            const __m128i a2 = _mm_unpacklo_epi32(r2v, r3v), a3 = _mm_unpackhi_epi32(r2v, r3v);
            uint8_t* out = job.mDest + int64_t{r0} * job.mDestPitch + int64_t{c0} * 4;
            Store16(out, _mm_unpacklo_epi64(a0, a2));
            Store16(out + job.mDestPitch, _mm_unpackhi_epi64(a0, a2));
            Store16(out + 2 * int64_t{job.mDestPitch}, _mm_unpacklo_epi64(a1, a3));
            Store16(out + 3 * int64_t{job.mDestPitch}, _mm_unpackhi_epi64(a1, a3));
        }
}

// The rearrangement the mask describes: with byte shuffles the mask itself;
// without them the same reversal of the job's elements by SSE2 shuffles.
inline __m128i Rearrange(__m128i v, __m128i mask, int32_t elementSize)
{
#ifdef __SSSE3__
    (void)elementSize;
    // Each mask byte is the index of the source byte for its position, so the mask alone fixes the
    // element size here.
    return _mm_shuffle_epi8(v, mask);
#else
    (void)mask;
    // The SSE2 route always reverses the full 16 bytes; for dwords one shuffle does it.
    if (elementSize == 4)
        return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
    // Reverses the words within each half, after which the next shuffle swaps the halves: words 0
    // 1 2 3 4 5 6 7 become 3 2 1 0 7 6 5 4, then 7 6 5 4 3 2 1 0.
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
    // Bytes also need the two bytes of each word exchanged; words are already in their final
    // order.
    if (elementSize == 1)
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    return v;
#endif
}

// 8-byte chunks reversed: rearranged in the low half of a register (the
// mask's reversal of 8 bytes, or the SSE2 one of 16 moved down by 8).
void MirrorChunks8(const QVRotateJob& job)
{
    const __m128i mask = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(job.mMasks[0]));
    const int64_t rowBytes = int64_t{job.mWidth} * job.mElementSize;
    for (int32_t r = 0; r < job.mHeight; ++r) {
        uint8_t* out = job.mDest + int64_t{r} * job.mDestPitch;
        const uint8_t* in = job.mSource + int64_t{r} * job.mSourcePitch;
        // A row of 24 bytes is read at offsets 16, 8 and 0 while it is written at 0, 8 and 16.
        for (int64_t x = 0; x + 8 <= rowBytes; x += 8) {
#ifdef __SSSE3__
            Store8(out + x, Rearrange(Load8(in + rowBytes - x - 8), mask, job.mElementSize));
#else
            // The 16-byte reversal sends the upper half to the lower one, so the chunk is placed
            // in the upper half for its result to land where Store8 reads.
            const __m128i high = _mm_slli_si128(Load8(in + rowBytes - x - 8), 8);
            Store8(out + x, Rearrange(high, mask, job.mElementSize));
#endif
        }
    }
}

void MirrorChunks16(const QVRotateJob& job)
{
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(job.mMasks[0]));
    const int64_t rowBytes = int64_t{job.mWidth} * job.mElementSize;
    for (int32_t r = 0; r < job.mHeight; ++r) {
        uint8_t* out = job.mDest + int64_t{r} * job.mDestPitch;
        const uint8_t* in = job.mSource + int64_t{r} * job.mSourcePitch;
        // Declared outside the loops so that the 16-byte loop resumes where the wide one stops. A
        // 48-byte row takes one wide step from source offset 16, then one narrow step from offset
        // 0.
        int64_t x = 0;
#ifdef __AVX2__
        // Two chunks at once: each 16-byte half rearranged, the halves swapped.
        const __m256i wideMask = _mm256_broadcastsi128_si256(mask);
        // The 256-bit byte shuffle cannot cross its 128-bit lanes, hence the same mask in both
        // lanes and the 0x4E permute to exchange them.
        for (; x + 32 <= rowBytes; x += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + rowBytes - x - 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                                _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, wideMask), 0x4E));
        }
#endif
        for (; x + 16 <= rowBytes; x += 16)
            Store16(out + x, Rearrange(Load16(in + rowBytes - x - 16), mask, job.mElementSize));
    }
}

// Two 16-byte rearrangements, the halves swapped.
void MirrorChunks32(const QVRotateJob& job)
{
    // A single 16-byte mask serves both halves, since exchanging them completes the reversal of 32
    // bytes.
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(job.mMasks[0]));
    const int64_t rowBytes = int64_t{job.mWidth} * job.mElementSize;
    for (int32_t r = 0; r < job.mHeight; ++r) {
        uint8_t* out = job.mDest + int64_t{r} * job.mDestPitch;
        const uint8_t* in = job.mSource + int64_t{r} * job.mSourcePitch;
        for (int64_t x = 0; x + 32 <= rowBytes; x += 32) {
            const uint8_t* chunk = in + rowBytes - x - 32;
            const __m128i low = Load16(chunk), high = Load16(chunk + 16);
            Store16(out + x, Rearrange(high, mask, job.mElementSize));
            Store16(out + x + 16, Rearrange(low, mask, job.mElementSize));
        }
    }
}

// Rows must be a whole number of units long: the loop tests only the start of each unit, so 40
// bytes in units of 16 would write 48.
template <int Unit>
void CopyUnits(const QVRotateJob& job)
{
    const int64_t rowBytes = int64_t{job.mWidth} * job.mElementSize;
    for (int32_t r = 0; r < job.mHeight; ++r) {
        uint8_t* out = job.mDest + int64_t{r} * job.mDestPitch;
        const uint8_t* in = job.mSource + int64_t{r} * job.mSourcePitch;
        for (int64_t x = 0; x < rowBytes; x += Unit) {
            if constexpr (Unit == 16) {
                Store16(out + x, Load16(in + x));
            } else if constexpr (Unit == 32) {
#ifdef __AVX2__
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)));
#else
                Store16(out + x, Load16(in + x));
                Store16(out + x + 16, Load16(in + x + 16));
#endif
            } else {
                std::memcpy(out + x, in + x, Unit);
            }
        }
    }
}

// Defines the constants that QV_ROTATE_ROW_SET lists, from the template above.
QV_ROTATE_COPY_UNITS(CopyUnits);

}  // namespace

// The order of entries is the dispatchers' indexing: transposes by element shift, mirrors by log2
// of the chunk bytes minus 3, copies by log2 of the unit. The extern declarations in the included
// header give these const variables external linkage.
#define QV_ROTATE_ROW_SET(variable, name)                                                                          \
    const RotateRowSet variable = {                                                                                \
        name,                                                                                                      \
        {&TransposeBlocks8x8Bytes, &TransposeBlocks8x8Words, &TransposeBlocks4x4Dwords},                           \
        {&MirrorChunks8, &MirrorChunks16, &MirrorChunks32},                                                        \
        {CopyUnits8, CopyUnits16, CopyUnits32, CopyUnits64, CopyUnits128, CopyUnits256},                           \
    }
