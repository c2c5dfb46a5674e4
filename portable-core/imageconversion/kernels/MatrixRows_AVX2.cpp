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

// The rows from 32-bit RGB work on the pixels' 16-bit words: one byte
// multiply-add puts bytes 0 and 2 of every pixel, another bytes 1 and 3,
// each in its own word and shifted up by the input shift. Each word is
// multiplied (high half) by its slot's coefficient and a horizontal add sums
// each pixel's words (the constant slot has coefficient 0). Where the
// constant is byte 3, byte 1 of 16 pixels is packed into one register of its
// own instead, so that no multiply is spent on the constant, and a
// multiply-add by 1 and a pack sum the products of bytes 0 and 2 (on
// 1280-pixel rows this ran faster than the horizontal add). Every product
// is the reference's, and no sum can wrap: a product is at most 8160 in
// size, so the sums stay exact, and the offset is added with saturation.
struct WideSlot {
    __m256i even;    // coefficients of bytes 0 and 2, as word pairs
    __m256i odd;     // of bytes 1 and 3
    __m256i single;  // of byte 1 alone
    __m256i k;
};

inline WideSlot MakeWideSlot(const QVRowMatrix& matrix, int q)
{
    auto pair = [](int16_t low, int16_t high) {
        return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(low)) |
                                 static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
    };
    return {pair(matrix.mM[0][q], matrix.mM[2][q]), pair(matrix.mM[1][q], matrix.mM[3][q]),
            _mm256_set1_epi16(matrix.mM[1][q]), _mm256_set1_epi16(matrix.mK[q])};
}

// Byte pairs multiplied by (64, 0), or by (0, 64), and added: bytes 0 and 2
// (1 and 3) of each pixel as words shifted up; no product reaches 2^15.
inline __m256i EvenWords(__m256i v) { return _mm256_maddubs_epi16(v, _mm256_set1_epi16(1 << kWideInputShift)); }
inline __m256i OddWords(__m256i v) { return _mm256_maddubs_epi16(v, _mm256_set1_epi16(1 << (kWideInputShift + 8))); }

// The words of 16 pixels (two registers of 8) ready for the products of any
// slot, for a constant in byte Constant (3, or any other).
template <int Constant>
struct Split16 {
    __m256i even0, odd0, even1, odd1;
};
template <>
struct Split16<3> {
    __m256i even0, even1;
    __m256i single;  // byte 1 of the 16 pixels, in-half order as below
};

template <int Constant>
inline Split16<Constant> Split(__m256i v0, __m256i v1)
{
    if constexpr (Constant == 3) {
        // Byte 1 alone in the low word of each pixel, packed to words.
        const __m256i second = _mm256_set1_epi32(1 << (kWideInputShift + 8));
        return {EvenWords(v0), EvenWords(v1),
                _mm256_packs_epi32(_mm256_maddubs_epi16(v0, second), _mm256_maddubs_epi16(v1, second))};
    } else {
        return {EvenWords(v0), OddWords(v0), EvenWords(v1), OddWords(v1)};
    }
}

// The sums of the three products of one output slot of 16 pixels, in-half
// order: 0-3, 8-11 | 4-7, 12-15.
template <int Constant>
inline __m256i SlotSums(const Split16<Constant>& s, const WideSlot& c)
{
    if constexpr (Constant == 3) {
        const __m256i one = _mm256_set1_epi16(1);
        const __m256i even0 = _mm256_madd_epi16(_mm256_mulhi_epi16(s.even0, c.even), one);
        const __m256i even1 = _mm256_madd_epi16(_mm256_mulhi_epi16(s.even1, c.even), one);
        return _mm256_add_epi16(_mm256_packs_epi32(even0, even1), _mm256_mulhi_epi16(s.single, c.single));
    } else {
        return _mm256_hadd_epi16(
            _mm256_add_epi16(_mm256_mulhi_epi16(s.even0, c.even), _mm256_mulhi_epi16(s.odd0, c.odd)),
            _mm256_add_epi16(_mm256_mulhi_epi16(s.even1, c.even), _mm256_mulhi_epi16(s.odd1, c.odd)));
    }
}

// Sums with the offset, 2 x sum shifted by OutputShift (as an arithmetic
// shift by one less of the sum: the same value, and a sum the saturating
// offset clamped still clamps its byte).
template <int OutputShift>
inline __m256i FinishWords(__m256i sums, const WideSlot& c)
{
    return _mm256_srai_epi16(_mm256_adds_epi16(sums, c.k), OutputShift - 1);
}

// 32 pixels of one row, in four registers (named, not an array, so that
// they stay in registers).
struct Pixels32 {
    __m256i v0, v1, v2, v3;
};

inline Pixels32 LoadPixels(const uint8_t* p)
{
    return {Load256(p), Load256(p + 32), Load256(p + 64), Load256(p + 96)};
}

// 32 pixels of one row to 32 bytes of slot c, in order.
template <int OutputShift, int Constant>
inline __m256i PlaneBytes(const Pixels32& v, const WideSlot& c)
{
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i low = FinishWords<OutputShift>(SlotSums(Split<Constant>(v.v0, v.v1), c), c);
    const __m256i high = FinishWords<OutputShift>(SlotSums(Split<Constant>(v.v2, v.v3), c), c);
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order);
}

// Luma-like planes, 32 pixels a block.
template <int OutputShift, int Constant>
int32_t ToPlaneWords(const QVFromRGB32RowArgs& a)
{
    const WideSlot c = MakeWideSlot(*a.matrix, a.slot & 3);
    const bool stream = a.stream && Aligned32(a.dest);
    const uint8_t* const source = a.source;
    uint8_t* const dest = a.dest;
    const int32_t width = a.width;
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        Store256(dest + x, PlaneBytes<OutputShift, Constant>(LoadPixels(source + 4 * x), c), stream);
    }
    if (x + 16 > width)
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
    const bool last = a.matrix->mConstantSlot == 3;
    if (a.matrix->mOutputShift == 6)
        return last ? ToPlaneWords<6, 3>(a) : ToPlaneWords<6, 0>(a);
    if (a.matrix->mOutputShift == 5)
        return last ? ToPlaneWords<5, 3>(a) : ToPlaneWords<5, 0>(a);
    return ToPlane(a);
}

// The 8 horizontal pair averages of 16 pixels (two registers), in-half
// order: pairs 0, 1, 4, 5 | 2, 3, 6, 7.
inline __m256i PairAverage256(__m256i v0, __m256i v1)
{
    const __m256 f0 = _mm256_castsi256_ps(v0);
    const __m256 f1 = _mm256_castsi256_ps(v1);
    const __m256i even = _mm256_castps_si256(_mm256_shuffle_ps(f0, f1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i odd = _mm256_castps_si256(_mm256_shuffle_ps(f0, f1, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm256_avg_epu8(even, odd);
}

// The chroma of the 16 blocks of 32 columns of a row pair (top pixels t,
// bottom pixels b), stored as the arguments ask.
struct WideChroma {
    WideSlot c1, c2;
    uint8_t* dest1;
    uint8_t* dest2;
    int32_t destStep;
    bool stream;

    template <int OutputShift, int Constant>
    inline void Put(const Pixels32& t, const Pixels32& b, int32_t x) const
    {
        // Blocks 0, 1, 4, 5 | 2, 3, 6, 7 and the same of blocks 8-15; their
        // sums in the order of blocks 0 1 4 5 8 9 12 13 | 2 3 6 7 10 11 14 15.
        const Split16<Constant> blocks =
            Split<Constant>(_mm256_avg_epu8(PairAverage256(t.v0, t.v1), PairAverage256(b.v0, b.v1)),
                            _mm256_avg_epu8(PairAverage256(t.v2, t.v3), PairAverage256(b.v2, b.v3)));
        const __m256i first = FinishWords<OutputShift>(SlotSums(blocks, c1), c1);
        const __m256i second = FinishWords<OutputShift>(SlotSums(blocks, c2), c2);
        // Slot 1 of blocks 0 1 4 5 8 9 12 13, slot 2 of those | the same of
        // blocks 2 3 6 7 10 11 14 15.
        const __m256i both = _mm256_packus_epi16(first, second);
        const int32_t j = x >> 1;
        if (destStep == 2) {
            // Slot pairs of blocks (0 1) (4 5) (8 9) (12 13) | (2 3) (6 7)
            // (10 11) (14 15), then in order.
            const __m256i pairs = _mm256_shuffle_epi8(
                both, _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10, 3,
                                       11, 4, 12, 5, 13, 6, 14, 7, 15));
            Store256(dest1 + 2 * j, _mm256_permutevar8x32_epi32(pairs, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)),
                     stream);
        } else {
            // Slot 1 of both halves | slot 2 of both halves, then in order.
            const __m256i planes = _mm256_shuffle_epi8(
                Order64(both), _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2,
                                                3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest1 + j), _mm256_castsi256_si128(planes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest2 + j), _mm256_extracti128_si256(planes, 1));
        }
    }
};

inline WideChroma MakeWideChroma(const QVRowMatrix& matrix, uint8_t* dest1, uint8_t* dest2, int32_t destStep,
                                 bool stream)
{
    return {MakeWideSlot(matrix, 1), MakeWideSlot(matrix, 2), dest1, dest2, destStep,
            stream && destStep == 2 && Aligned32(dest1)};
}

template <int Constant>
int32_t ChromaWords(const QVChromaRowArgs& a)
{
    const WideChroma chroma = MakeWideChroma(*a.matrix, a.dest1, a.dest2, a.destStep, a.stream);
    const int32_t width = a.width;
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        chroma.Put<6, Constant>(LoadPixels(a.top + 4 * x), LoadPixels(a.bottom + 4 * x), x);
    }
    if (x + 16 > width)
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

bool WideChromaMatrix(const QVRowMatrix& matrix)
{
    return matrix.mInputShift == kWideInputShift && matrix.mOutputShift == 6;
}

int32_t ChromaWide(const QVChromaRowArgs& a)
{
    if (!WideChromaMatrix(*a.matrix))
        return Chroma(a);
    return a.matrix->mConstantSlot == 3 ? ChromaWords<3>(a) : ChromaWords<0>(a);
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
