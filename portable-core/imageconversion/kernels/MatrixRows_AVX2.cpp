// The AVX2 variant of the colour-matrix rows: the conversions in 256-bit
// registers, 32 pixels a block, their last 16-pixel block and the byte rows
// by the 128-bit body in its three-operand encoding. Built for AVX2.
//
// The 256-bit unpack and pack instructions work within each 128-bit half,
// so pixel order is restored by 64-bit lane permutes where halves meet.
#include <immintrin.h>

#include "portable-core/imageconversion/kernels/MatrixRows_SIMD.h"

namespace {

inline __m256i Load256(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline bool Aligned32(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 31) == 0; }

inline void Store256(uint8_t* out, __m256i value, bool stream)
{
    if (stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), value);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), value);
}

// Restores order after an in-half pack: 64-bit lanes 0, 2, 1, 3.
inline __m256i Order64(__m256i v) { return _mm256_permute4x64_epi64(v, 0xD8); }

struct Constants256 {
    __m256i m[4];
    __m256i k;
};

inline void LoadConstants256(const QVRowMatrix& matrix, Constants256 out[4])
{
    for (int q = 0; q < 4; ++q) {
        for (int p = 0; p < 4; ++p)
            out[q].m[p] = _mm256_set1_epi16(matrix.mM[p][q]);
        out[q].k = _mm256_set1_epi16(matrix.mK[q]);
    }
}

inline __m256i Finish256(__m256i low, __m256i high, __m128i count)
{
    return _mm256_packus_epi16(_mm256_sra_epi16(_mm256_adds_epi16(low, low), count),
                               _mm256_sra_epi16(_mm256_adds_epi16(high, high), count));
}

// Four slot vectors of 32 pixels (in order) to 128 bytes of pixels.
inline void StorePixels256(uint8_t* out, const __m256i o[4], bool stream)
{
    const __m256i lo01 = _mm256_unpacklo_epi8(o[0], o[1]);
    const __m256i hi01 = _mm256_unpackhi_epi8(o[0], o[1]);
    const __m256i lo23 = _mm256_unpacklo_epi8(o[2], o[3]);
    const __m256i hi23 = _mm256_unpackhi_epi8(o[2], o[3]);
    const __m256i a = _mm256_unpacklo_epi16(lo01, lo23);  // pixels 0-3 | 16-19
    const __m256i b = _mm256_unpackhi_epi16(lo01, lo23);  // 4-7 | 20-23
    const __m256i c = _mm256_unpacklo_epi16(hi01, hi23);  // 8-11 | 24-27
    const __m256i d = _mm256_unpackhi_epi16(hi01, hi23);  // 12-15 | 28-31
    Store256(out, _mm256_permute2x128_si256(a, b, 0x20), stream);
    Store256(out + 32, _mm256_permute2x128_si256(c, d, 0x20), stream);
    Store256(out + 64, _mm256_permute2x128_si256(a, b, 0x31), stream);
    Store256(out + 96, _mm256_permute2x128_si256(c, d, 0x31), stream);
}

inline __m256i Widen256(__m128i bytes, __m128i count) { return _mm256_sll_epi16(_mm256_cvtepu8_epi16(bytes), count); }

template <int Shift, int Step>
int32_t ToRGB32Wide(const QVToRGB32RowArgs& a)
{
    const QVRowMatrix& matrix = *a.matrix;
    const __m128i in = _mm_cvtsi32_si128(matrix.mInputShift);
    const __m128i out = _mm_cvtsi32_si128(matrix.mOutputShift);
    const bool stream = a.stream && Aligned32(a.dest);
    Constants256 c[4];
    LoadConstants256(matrix, c);
    const __m256i fixed = _mm256_set1_epi8(static_cast<char>(matrix.mFixedByte));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    int32_t x = 0;
    for (; x + 32 <= a.width; x += 32) {
        const __m256i luma = Load256(a.luma + x);
        // Pixels 0-7 | 16-23 and 8-15 | 24-31.
        const __m256i yLow = _mm256_sll_epi16(_mm256_unpacklo_epi8(luma, zero), in);
        const __m256i yHigh = _mm256_sll_epi16(_mm256_unpackhi_epi8(luma, zero), in);
        __m256i uLow, vLow, uHigh, vHigh;
        if constexpr (Shift == 1) {
            // 16 samples in order, each for two pixels.
            if constexpr (Step == 1) {
                uLow = Widen256(Load(a.c1 + (x >> 1)), in);
                vLow = Widen256(Load(a.c2 + (x >> 1)), in);
            } else {
                const __m256i pairs = Load256(a.c1 + x);
                uLow = _mm256_sll_epi16(_mm256_and_si256(pairs, lowBytes), in);
                vLow = _mm256_sll_epi16(_mm256_srli_epi16(pairs, 8), in);
            }
            uHigh = uLow;
            vHigh = vLow;
        } else if constexpr (Step == 1) {
            const __m256i u = Load256(a.c1 + x);
            const __m256i v = Load256(a.c2 + x);
            uLow = _mm256_sll_epi16(_mm256_unpacklo_epi8(u, zero), in);
            uHigh = _mm256_sll_epi16(_mm256_unpackhi_epi8(u, zero), in);
            vLow = _mm256_sll_epi16(_mm256_unpacklo_epi8(v, zero), in);
            vHigh = _mm256_sll_epi16(_mm256_unpackhi_epi8(v, zero), in);
        } else {
            // Pairs 0-15 and 16-31, regrouped as the luma halves are.
            const __m256i p0 = Load256(a.c1 + 2 * x);
            const __m256i p1 = Load256(a.c1 + 2 * x + 32);
            const __m256i first = _mm256_permute2x128_si256(p0, p1, 0x20);  // pairs 0-7 | 16-23
            const __m256i second = _mm256_permute2x128_si256(p0, p1, 0x31);  // 8-15 | 24-31
            uLow = _mm256_sll_epi16(_mm256_and_si256(first, lowBytes), in);
            vLow = _mm256_sll_epi16(_mm256_srli_epi16(first, 8), in);
            uHigh = _mm256_sll_epi16(_mm256_and_si256(second, lowBytes), in);
            vHigh = _mm256_sll_epi16(_mm256_srli_epi16(second, 8), in);
        }
        __m256i o[4];
        for (int q = 0; q < 4; ++q) {
            if (q == matrix.mFixedSlot) {
                o[q] = fixed;
                continue;
            }
            const __m256i lumaLow = _mm256_add_epi16(_mm256_mulhi_epi16(yLow, c[q].m[0]), c[q].k);
            const __m256i lumaHigh = _mm256_add_epi16(_mm256_mulhi_epi16(yHigh, c[q].m[0]), c[q].k);
            __m256i chromaLow =
                _mm256_add_epi16(_mm256_mulhi_epi16(uLow, c[q].m[1]), _mm256_mulhi_epi16(vLow, c[q].m[2]));
            __m256i chromaHigh;
            if constexpr (Shift == 1) {
                chromaHigh = _mm256_unpackhi_epi16(chromaLow, chromaLow);
                chromaLow = _mm256_unpacklo_epi16(chromaLow, chromaLow);
            } else {
                chromaHigh =
                    _mm256_add_epi16(_mm256_mulhi_epi16(uHigh, c[q].m[1]), _mm256_mulhi_epi16(vHigh, c[q].m[2]));
            }
            // The halves' pack puts the pixels back in order.
            o[q] = Finish256(_mm256_adds_epi16(lumaLow, chromaLow), _mm256_adds_epi16(lumaHigh, chromaHigh), out);
        }
        StorePixels256(a.dest + 4 * x, o, stream);
    }
    if (x + 16 > a.width)
        return x;
    QVToRGB32RowArgs rest = a;
    rest.luma += x;
    rest.c1 += (x >> Shift) * Step;
    rest.c2 += (x >> Shift) * Step;
    rest.dest += 4 * x;
    rest.width -= x;
    return x + ToRGB32<Shift, Step>(rest);
}

// The input shift of every matrix from 32-bit RGB; the wide rows below are
// built for it (immediate shifts), any other goes to the 128-bit body.
constexpr int kWideInputShift = 6;

// Byte P of each 32-bit pixel, shifted left by the input shift, in its
// 32-bit lane: one shift and one mask, no byte shuffles.
template <int P>
inline __m256i SlotOf(__m256i v)
{
    const __m256i mask = _mm256_set1_epi32(0xFF << kWideInputShift);
    if constexpr (8 * P >= kWideInputShift)
        return _mm256_and_si256(_mm256_srli_epi32(v, 8 * P - kWideInputShift), mask);
    else
        return _mm256_and_si256(_mm256_slli_epi32(v, kWideInputShift - 8 * P), mask);
}

// Slots F to F + 2 (the three that are not the constant) of 16 pixels, two
// registers of 8, as words packed within halves: pixels 0-3, 8-11 | 4-7,
// 12-15.
template <int F>
inline void SplitSlots(__m256i v0, __m256i v1, __m256i b[3])
{
    b[0] = _mm256_packus_epi32(SlotOf<F>(v0), SlotOf<F>(v1));
    b[1] = _mm256_packus_epi32(SlotOf<F + 1>(v0), SlotOf<F + 1>(v1));
    b[2] = _mm256_packus_epi32(SlotOf<F + 2>(v0), SlotOf<F + 2>(v1));
}

template <int F>
inline __m256i SumSlots(const __m256i b[3], const Constants256& c)
{
    const __m256i s0 = _mm256_add_epi16(_mm256_mulhi_epi16(b[0], c.m[F]), _mm256_mulhi_epi16(b[1], c.m[F + 1]));
    const __m256i s1 = _mm256_add_epi16(_mm256_mulhi_epi16(b[2], c.m[F + 2]), c.k);
    return _mm256_adds_epi16(s0, s1);
}

// Luma-like planes: the slots of 32 pixels taken from their 32-bit lanes and
// packed to words, the bytes put in order by one permute at the end.
template <int F>
int32_t ToPlaneSlots(const QVFromRGB32RowArgs& a)
{
    const QVRowMatrix& matrix = *a.matrix;
    Constants256 all[4];
    LoadConstants256(matrix, all);
    const Constants256& c = all[a.slot & 3];
    const __m128i out = _mm_cvtsi32_si128(matrix.mOutputShift);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const bool stream = a.stream && Aligned32(a.dest);
    auto sum = [&](__m256i v0, __m256i v1) {
        __m256i b[3];
        SplitSlots<F>(v0, v1, b);
        return SumSlots<F>(b, c);
    };
    int32_t x = 0;
    for (; x + 32 <= a.width; x += 32) {
        const uint8_t* p = a.source + 4 * x;
        const __m256i low = sum(Load256(p), Load256(p + 32));
        const __m256i high = sum(Load256(p + 64), Load256(p + 96));
        Store256(a.dest + x, _mm256_permutevar8x32_epi32(Finish256(low, high, out), order), stream);
    }
    if (x + 16 > a.width)
        return x;
    QVFromRGB32RowArgs rest = a;
    rest.source += 4 * x;
    rest.dest += x;
    rest.width -= x;
    return x + ToPlane(rest);
}

int32_t ToPlaneWide(const QVFromRGB32RowArgs& a)
{
    if (a.matrix->mInputShift != kWideInputShift)
        return ToPlane(a);
    return a.matrix->mConstantSlot == 0 ? ToPlaneSlots<1>(a) : ToPlaneSlots<0>(a);
}

// The 8 horizontal pair averages of 16 pixels (two registers), in order.
inline __m256i PairAverage256(__m256i v0, __m256i v1)
{
    const __m256 f0 = _mm256_castsi256_ps(v0);
    const __m256 f1 = _mm256_castsi256_ps(v1);
    const __m256i even = _mm256_castps_si256(_mm256_shuffle_ps(f0, f1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i odd = _mm256_castps_si256(_mm256_shuffle_ps(f0, f1, _MM_SHUFFLE(3, 1, 3, 1)));
    return Order64(_mm256_avg_epu8(even, odd));
}

inline __m256i BlockAverage256(const uint8_t* top, const uint8_t* bottom)
{
    return _mm256_avg_epu8(PairAverage256(Load256(top), Load256(top + 32)),
                           PairAverage256(Load256(bottom), Load256(bottom + 32)));
}

template <int F>
int32_t ChromaSlots(const QVChromaRowArgs& a)
{
    const QVRowMatrix& matrix = *a.matrix;
    Constants256 c[4];
    LoadConstants256(matrix, c);
    const __m128i out = _mm_cvtsi32_si128(matrix.mOutputShift);
    // From slot 1 of blocks 0-3, 8-11, slot 2 of 0-3, 8-11 | the same of 4-7,
    // 12-15 to the order below.
    const __m256i order = _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7);
    const bool stream = a.stream && a.destStep == 2 && Aligned32(a.dest1);
    int32_t x = 0;
    for (; x + 32 <= a.width; x += 32) {
        const uint8_t* t = a.top + 4 * x;
        const uint8_t* b = a.bottom + 4 * x;
        // 16 blocks in order, their slots as words of blocks 0-3, 8-11 | 4-7,
        // 12-15.
        const __m256i v0 = BlockAverage256(t, b);
        const __m256i v1 = BlockAverage256(t + 64, b + 64);
        __m256i slots[3];
        SplitSlots<F>(v0, v1, slots);
        // Slot 1 of blocks 0-7, slot 2 of 0-7 | slot 1 of 8-15, slot 2 of 8-15.
        const __m256i both = _mm256_permutevar8x32_epi32(Finish256(SumSlots<F>(slots, c[1]), SumSlots<F>(slots, c[2]), out), order);
        const int32_t j = x >> 1;
        if (a.destStep == 2) {
            Store256(a.dest1 + 2 * j, _mm256_unpacklo_epi8(both, _mm256_unpackhi_epi64(both, both)), stream);
        } else {
            const __m256i planes = Order64(both);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a.dest1 + j), _mm256_castsi256_si128(planes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a.dest2 + j), _mm256_extracti128_si256(planes, 1));
        }
    }
    if (x + 16 > a.width)
        return x;
    QVChromaRowArgs rest = a;
    rest.top += 4 * x;
    rest.bottom += 4 * x;
    rest.dest1 += (x >> 1) * a.destStep;
    if (rest.dest2)
        rest.dest2 += x >> 1;
    rest.width -= x;
    return x + Chroma(rest);
}

int32_t ChromaWide(const QVChromaRowArgs& a)
{
    if (a.matrix->mInputShift != kWideInputShift)
        return Chroma(a);
    return a.matrix->mConstantSlot == 0 ? ChromaSlots<1>(a) : ChromaSlots<0>(a);
}

}  // namespace

const QVMatrixRowSet kMatrixRowsAVX2 = {
    "AVX2",
    {{&ToRGB32Wide<0, 1>, &ToRGB32Wide<0, 2>}, {&ToRGB32Wide<1, 1>, &ToRGB32Wide<1, 2>}},
    &ToPlaneWide,
    &ToRGB32Pixels,
    &ChromaWide,
    &Filter,
    &Quarter,
    &Deinterleave,
};
