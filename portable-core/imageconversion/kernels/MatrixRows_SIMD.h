#pragma once

// The 128-bit colour-matrix rows, shared by the SSE2, SSSE3 and AVX2 files:
// each builds this body for its own instruction set (byte shuffles where
// SSSE3 is on, the three-operand forms under AVX2) and names its set.
// Everything has internal linkage, so no copy can stand in for another.
// Include it only from those files.
//
// 16-bit lanes; products by multiply-high; sums of two products are exact,
// every further sum saturates, so the bytes equal the reference's. Loads
// are unaligned; stores non-temporal only where asked and aligned.
#include <emmintrin.h>
#ifdef __SSSE3__
#include <tmmintrin.h>
#endif

#include <cstdint>

#include "portable-core/imageconversion/kernels/MatrixRows.h"
#include "portable-core/imageconversion/kernels/RowLoadStore_SIMD.h"

namespace {

// The constants of one output slot.
struct SlotConstants {
    __m128i m[4];
    __m128i k;
};

inline void LoadConstants(const QVRowMatrix& matrix, SlotConstants out[4])
{
    for (int q = 0; q < 4; ++q) {
        for (int p = 0; p < 4; ++p)
            out[q].m[p] = _mm_set1_epi16(matrix.mM[p][q]);
        out[q].k = _mm_set1_epi16(matrix.mK[q]);
    }
}

// 2 x sum, shifted and packed to bytes: lanes of low and high halves.
inline __m128i Finish(__m128i sumLow, __m128i sumHigh, int shift)
{
    const __m128i count = _mm_cvtsi32_si128(shift);
    return _mm_packus_epi16(_mm_sra_epi16(_mm_adds_epi16(sumLow, sumLow), count),
                            _mm_sra_epi16(_mm_adds_epi16(sumHigh, sumHigh), count));
}

// Bytes of the low (high) half widened to words and shifted up.
inline __m128i WidenLow(__m128i bytes, int shift)
{
    return _mm_sll_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), _mm_cvtsi32_si128(shift));
}
inline __m128i WidenHigh(__m128i bytes, int shift)
{
    return _mm_sll_epi16(_mm_unpackhi_epi8(bytes, _mm_setzero_si128()), _mm_cvtsi32_si128(shift));
}
inline __m128i EvenBytes(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0x00FF)); }
inline __m128i OddBytes(__m128i v) { return _mm_srli_epi16(v, 8); }

// Four 16-byte slot vectors to 64 bytes of pixels.
inline void StorePixels(uint8_t* out, const __m128i o[4], bool stream)
{
    const __m128i lo01 = _mm_unpacklo_epi8(o[0], o[1]);
    const __m128i hi01 = _mm_unpackhi_epi8(o[0], o[1]);
    const __m128i lo23 = _mm_unpacklo_epi8(o[2], o[3]);
    const __m128i hi23 = _mm_unpackhi_epi8(o[2], o[3]);
    Store(out, _mm_unpacklo_epi16(lo01, lo23), stream);
    Store(out + 16, _mm_unpackhi_epi16(lo01, lo23), stream);
    Store(out + 32, _mm_unpacklo_epi16(hi01, hi23), stream);
    Store(out + 48, _mm_unpackhi_epi16(hi01, hi23), stream);
}

// Byte p of each of 8 pixels (two vectors of 4) as words.
template <int P>
inline __m128i PixelBytes(__m128i v0, __m128i v1)
{
#ifdef __SSSE3__
    const __m128i mask = _mm_setr_epi8(P, -1, P + 4, -1, P + 8, -1, P + 12, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    return _mm_unpacklo_epi64(_mm_shuffle_epi8(v0, mask), _mm_shuffle_epi8(v1, mask));
#else
    const __m128i byte = _mm_set1_epi32(0xFF);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(v0, 8 * P), byte),
                           _mm_and_si128(_mm_srli_epi32(v1, 8 * P), byte));
#endif
}

// The three bytes of 8 pixels that are not the constant slot (0 or 3), as
// words shifted up: slots first, first + 1, first + 2.
struct Slots8 {
    __m128i b[3];
    int first;
};

inline Slots8 SplitPixels(__m128i v0, __m128i v1, int shift, int constantSlot)
{
    const __m128i count = _mm_cvtsi32_si128(shift);
    if (constantSlot == 0)
        return {{_mm_sll_epi16(PixelBytes<1>(v0, v1), count), _mm_sll_epi16(PixelBytes<2>(v0, v1), count),
                 _mm_sll_epi16(PixelBytes<3>(v0, v1), count)},
                1};
    return {{_mm_sll_epi16(PixelBytes<0>(v0, v1), count), _mm_sll_epi16(PixelBytes<1>(v0, v1), count),
             _mm_sll_epi16(PixelBytes<2>(v0, v1), count)},
            0};
}

// The 8 sums of one output slot of 8 pixels: two exact pair sums, then one
// saturating add.
inline __m128i SlotSum(const Slots8& s, const SlotConstants& c)
{
    const __m128i a = _mm_add_epi16(_mm_mulhi_epi16(s.b[0], c.m[s.first]), _mm_mulhi_epi16(s.b[1], c.m[s.first + 1]));
    const __m128i b = _mm_add_epi16(_mm_mulhi_epi16(s.b[2], c.m[s.first + 2]), c.k);
    return _mm_adds_epi16(a, b);
}

// ---- YUV to 32-bit RGB ----

// Chroma words of 8 samples (Shift 1: one per 2 pixels; Shift 0: the first 8
// of 16 pixels, then the next 8).
template <int Step>
inline void LoadChroma8(const uint8_t* c1, const uint8_t* c2, int shift, __m128i& u, __m128i& v)
{
    const __m128i count = _mm_cvtsi32_si128(shift);
    if constexpr (Step == 1) {
        u = _mm_sll_epi16(_mm_unpacklo_epi8(Load8(c1), _mm_setzero_si128()), count);
        v = _mm_sll_epi16(_mm_unpacklo_epi8(Load8(c2), _mm_setzero_si128()), count);
    } else {
        const __m128i pairs = Load(c1);
        u = _mm_sll_epi16(EvenBytes(pairs), count);
        v = _mm_sll_epi16(OddBytes(pairs), count);
    }
}

template <int Shift, int Step>
int32_t ToRGB32(const QVToRGB32RowArgs& a)
{
    const QVRowMatrix& matrix = *a.matrix;
    const int in = matrix.mInputShift;
    const int shift = matrix.mOutputShift;
    const bool stream = a.stream && Aligned16(a.dest);
    SlotConstants c[4];
    LoadConstants(matrix, c);
    const __m128i fixed = _mm_set1_epi8(static_cast<char>(matrix.mFixedByte));
    int32_t x = 0;
    for (; x + 16 <= a.width; x += 16) {
        const __m128i luma = Load(a.luma + x);
        const __m128i yLow = WidenLow(luma, in);
        const __m128i yHigh = WidenHigh(luma, in);
        __m128i uLow, vLow, uHigh, vHigh;
        if constexpr (Shift == 1) {
            __m128i u, v;
            LoadChroma8<Step>(a.c1 + (x >> 1) * Step, a.c2 + (x >> 1) * Step, in, u, v);
            uLow = u;
            vLow = v;
            uHigh = u;
            vHigh = v;
        } else {
            LoadChroma8<Step>(a.c1 + x * Step, a.c2 + x * Step, in, uLow, vLow);
            LoadChroma8<Step>(a.c1 + (x + 8) * Step, a.c2 + (x + 8) * Step, in, uHigh, vHigh);
        }
        __m128i o[4];
        for (int q = 0; q < 4; ++q) {
            if (q == matrix.mFixedSlot) {
                o[q] = fixed;
                continue;
            }
            const __m128i lumaLow = _mm_add_epi16(_mm_mulhi_epi16(yLow, c[q].m[0]), c[q].k);
            const __m128i lumaHigh = _mm_add_epi16(_mm_mulhi_epi16(yHigh, c[q].m[0]), c[q].k);
            __m128i chromaLow =
                _mm_add_epi16(_mm_mulhi_epi16(uLow, c[q].m[1]), _mm_mulhi_epi16(vLow, c[q].m[2]));
            __m128i chromaHigh;
            if constexpr (Shift == 1) {
                chromaHigh = _mm_unpackhi_epi16(chromaLow, chromaLow);
                chromaLow = _mm_unpacklo_epi16(chromaLow, chromaLow);
            } else {
                chromaHigh = _mm_add_epi16(_mm_mulhi_epi16(uHigh, c[q].m[1]), _mm_mulhi_epi16(vHigh, c[q].m[2]));
            }
            o[q] = Finish(_mm_adds_epi16(lumaLow, chromaLow), _mm_adds_epi16(lumaHigh, chromaHigh), shift);
        }
        StorePixels(a.dest + 4 * x, o, stream);
    }
    return x;
}

// The two rows of a 4:2:0 row pair, one after the other.
template <int Step>
int32_t ToRGB32Pair(const QVToRGB32RowArgs& a)
{
    return QVBothRowsOfAPair<&ToRGB32<1, Step>>(a);
}

// ---- 32-bit RGB to planes and pixels ----

int32_t ToPlane(const QVFromRGB32RowArgs& a)
{
    const QVRowMatrix& matrix = *a.matrix;
    SlotConstants all[4];
    LoadConstants(matrix, all);
    const SlotConstants& c = all[a.slot & 3];
    const bool stream = a.stream && Aligned16(a.dest);
    int32_t x = 0;
    for (; x + 16 <= a.width; x += 16) {
        const uint8_t* p = a.source + 4 * x;
        const __m128i low = SlotSum(SplitPixels(Load(p), Load(p + 16), matrix.mInputShift, matrix.mConstantSlot), c);
        const __m128i high = SlotSum(SplitPixels(Load(p + 32), Load(p + 48), matrix.mInputShift, matrix.mConstantSlot), c);
        Store(a.dest + x, Finish(low, high, matrix.mOutputShift), stream);
    }
    return x;
}

int32_t ToRGB32Pixels(const QVFromRGB32RowArgs& a)
{
    const QVRowMatrix& matrix = *a.matrix;
    SlotConstants c[4];
    LoadConstants(matrix, c);
    const bool stream = a.stream && Aligned16(a.dest);
    int32_t x = 0;
    for (; x + 16 <= a.width; x += 16) {
        const uint8_t* p = a.source + 4 * x;
        const Slots8 low = SplitPixels(Load(p), Load(p + 16), matrix.mInputShift, matrix.mConstantSlot);
        const Slots8 high = SplitPixels(Load(p + 32), Load(p + 48), matrix.mInputShift, matrix.mConstantSlot);
        __m128i o[4];
        for (int q = 0; q < 4; ++q)
            o[q] = Finish(SlotSum(low, c[q]), SlotSum(high, c[q]), matrix.mOutputShift);
        StorePixels(a.dest + 4 * x, o, stream);
    }
    return x;
}

// The averages of 4 horizontal pixel pairs (8 pixels in two vectors).
inline __m128i PairAverage(__m128i v0, __m128i v1)
{
    const __m128 f0 = _mm_castsi128_ps(v0);
    const __m128 f1 = _mm_castsi128_ps(v1);
    return _mm_avg_epu8(_mm_castps_si128(_mm_shuffle_ps(f0, f1, _MM_SHUFFLE(2, 0, 2, 0))),
                        _mm_castps_si128(_mm_shuffle_ps(f0, f1, _MM_SHUFFLE(3, 1, 3, 1))));
}

// The 4 averaged block pixels of 8 columns of a row pair.
inline __m128i BlockAverage(const uint8_t* top, const uint8_t* bottom)
{
    return _mm_avg_epu8(PairAverage(Load(top), Load(top + 16)), PairAverage(Load(bottom), Load(bottom + 16)));
}

int32_t Chroma(const QVChromaRowArgs& a)
{
    const QVRowMatrix& matrix = *a.matrix;
    SlotConstants c[4];
    LoadConstants(matrix, c);
    const bool stream = a.stream && a.destStep == 2 && Aligned16(a.dest1);
    int32_t x = 0;
    for (; x + 16 <= a.width; x += 16) {
        const uint8_t* t = a.top + 4 * x;
        const uint8_t* b = a.bottom + 4 * x;
        const Slots8 s = SplitPixels(BlockAverage(t, b), BlockAverage(t + 32, b + 32), matrix.mInputShift, matrix.mConstantSlot);
        const __m128i both = Finish(SlotSum(s, c[1]), SlotSum(s, c[2]), matrix.mOutputShift);
        const int32_t j = x >> 1;
        if (a.destStep == 2) {
            Store(a.dest1 + 2 * j, _mm_unpacklo_epi8(both, _mm_unpackhi_epi64(both, both)), stream);
        } else {
            Store8(a.dest1 + j, both);
            Store8(a.dest2 + j, _mm_unpackhi_epi64(both, both));
        }
    }
    return x;
}

// ---- byte rows ----

int32_t Filter(const QVByteRowArgs& r)
{
    int32_t x = 0;
    for (; x + 16 <= r.width; x += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.out0 + x),
                         _mm_avg_epu8(_mm_avg_epu8(Load(r.a + x), Load(r.c + x)), Load(r.b + x)));
    return x;
}

int32_t Quarter(const QVByteRowArgs& r)
{
    int32_t x = 0;
    for (; x + 32 <= r.width; x += 32) {
        const __m128i v0 = _mm_avg_epu8(Load(r.a + x), Load(r.b + x));
        const __m128i v1 = _mm_avg_epu8(Load(r.a + x + 16), Load(r.b + x + 16));
        const __m128i low = _mm_avg_epu16(EvenBytes(v0), OddBytes(v0));
        const __m128i high = _mm_avg_epu16(EvenBytes(v1), OddBytes(v1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.out0 + x / 2), _mm_packus_epi16(low, high));
    }
    return x;
}

// No one-pass row pair or three-plane row at 128 bits: the separate rows do
// them.
inline int32_t NoRowPair(const QVChromaRowArgs&) { return 0; }
inline int32_t NoPlanes(const QVFromRGB32RowArgs&) { return 0; }

int32_t Deinterleave(const QVByteRowArgs& r)
{
    int32_t x = 0;
    for (; x + 16 <= r.width; x += 16) {
        const __m128i v0 = Load(r.a + 2 * x);
        const __m128i v1 = Load(r.a + 2 * x + 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.out0 + x), _mm_packus_epi16(EvenBytes(v0), EvenBytes(v1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.out1 + x), _mm_packus_epi16(OddBytes(v0), OddBytes(v1)));
    }
    return x;
}

}  // namespace

#define QV_MATRIX_ROW_SET(variableName, printedName)                                                     \
    const QVMatrixRowSet variableName = {                                                                \
        printedName,                                                                                     \
        {{&ToRGB32<0, 1>, &ToRGB32<0, 2>}, {&ToRGB32<1, 1>, &ToRGB32<1, 2>}},                             \
        {&ToRGB32Pair<1>, &ToRGB32Pair<2>},                                                              \
        &ToPlane,                                                                                        \
        &NoPlanes,                                                                                       \
        &ToRGB32Pixels,                                                                                  \
        &Chroma,                                                                                         \
        &NoRowPair,                                                                                      \
        &Filter,                                                                                         \
        &Quarter,                                                                                        \
        &Deinterleave,                                                                                   \
    }
