// The AVX2 variant of the colour-matrix rows: the conversions in 256-bit
// registers, 32 pixels a block, their last 16-pixel block and the byte rows
// by the 128-bit body in its three-operand encoding. Built for AVX2.
//
// The 256-bit unpack and pack instructions work within each 128-bit half,
// so pixel order is restored by 64-bit lane permutes where halves meet.
#include <immintrin.h>

#include <type_traits>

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

// 2 x sum shifted by the output shift, as the sum shifted by one less (count):
// the same value, and where the doubling would saturate the byte clamps the
// same way.
inline __m256i Finish256(__m256i low, __m256i high, __m128i count)
{
    return _mm256_packus_epi16(_mm256_sra_epi16(low, count), _mm256_sra_epi16(high, count));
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

// The same from slot vectors of pixels 0-3, 8-11, 16-19, 24-27 | 4-7,
// 12-15, 20-23, 28-31: the unpacks alone put each 32-byte store in order.
inline void StoreOrderedPixels256(uint8_t* out, const __m256i o[4], bool stream)
{
    const __m256i lo01 = _mm256_unpacklo_epi8(o[0], o[1]);
    const __m256i hi01 = _mm256_unpackhi_epi8(o[0], o[1]);
    const __m256i lo23 = _mm256_unpacklo_epi8(o[2], o[3]);
    const __m256i hi23 = _mm256_unpackhi_epi8(o[2], o[3]);
    Store256(out, _mm256_unpacklo_epi16(lo01, lo23), stream);       // pixels 0-3 | 4-7
    Store256(out + 32, _mm256_unpackhi_epi16(lo01, lo23), stream);  // 8-11 | 12-15
    Store256(out + 64, _mm256_unpacklo_epi16(hi01, hi23), stream);  // 16-19 | 20-23
    Store256(out + 96, _mm256_unpackhi_epi16(hi01, hi23), stream);  // 24-27 | 28-31
}

inline __m256i Widen256(__m128i bytes, __m128i count) { return _mm256_sll_epi16(_mm256_cvtepu8_epi16(bytes), count); }

// Calls f with each slot 0 to 3 as a compile-time constant, so that the
// slot vectors stay in registers.
template <class F>
inline void ForEachSlot(F&& f)
{
    f(std::integral_constant<int, 0>{});
    f(std::integral_constant<int, 1>{});
    f(std::integral_constant<int, 2>{});
    f(std::integral_constant<int, 3>{});
}

// Fixed: the output slot that carries the fixed byte (0 or 3, the alpha of
// every 32-bit RGB order), or kAnyFixed to read it from the matrix. With
// SharedLuma every converted slot has the same luma coefficient (as every
// YUV to RGB matrix has, even and non-negative, with an input shift of 7),
// so the luma products are taken once; sharedLuma is half of it. With Rows 2
// (4:2:0 chroma only) the chroma terms of a block serve the same columns of
// both rows of the pair.
constexpr int kAnyFixed = -2;

template <int Shift, int Step, int Fixed, bool SharedLuma, int Rows>
int32_t ToRGB32Words(const QVToRGB32RowArgs& a, int16_t sharedLuma)
{
    static_assert(Rows == 1 || Shift == 1);
    const QVRowMatrix& matrix = *a.matrix;
    const __m128i in = _mm_cvtsi32_si128(matrix.mInputShift);
    const __m128i out = _mm_cvtsi32_si128(matrix.mOutputShift - 1);
    Constants256 c[4];
    LoadConstants256(matrix, c);
    const __m256i fixed = _mm256_set1_epi8(static_cast<char>(matrix.mFixedByte));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i lumaCoefficient = _mm256_set1_epi16(sharedLuma);
    const __m256i storeOrder = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const int fixedSlot = Fixed == kAnyFixed ? matrix.mFixedSlot : Fixed;
    const bool stream = a.stream && Aligned32(a.dest) && (Rows == 1 || Aligned32(a.dest2));
    // The row pointers in locals: the stores could alias the arguments.
    const uint8_t* const luma1 = a.luma;
    const uint8_t* const luma2 = Rows == 2 ? a.luma2 : nullptr;
    uint8_t* const dest1 = a.dest;
    uint8_t* const dest2 = Rows == 2 ? a.dest2 : nullptr;
    const uint8_t* const c1 = a.c1;
    const uint8_t* const c2 = a.c2;
    const int32_t width = a.width;
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i uLow, vLow, uHigh, vHigh;
        if constexpr (Shift == 1) {
            // 16 samples, each for two pixels, in pairs 0 2 4 6 | 1 3 5 7 to
            // match the luma order below.
            if constexpr (Step == 1) {
                uLow = _mm256_permutevar8x32_epi32(Widen256(Load(c1 + (x >> 1)), in), storeOrder);
                vLow = _mm256_permutevar8x32_epi32(Widen256(Load(c2 + (x >> 1)), in), storeOrder);
            } else {
                const __m256i pairs = _mm256_permutevar8x32_epi32(Load256(c1 + x), storeOrder);
                uLow = _mm256_sll_epi16(_mm256_and_si256(pairs, lowBytes), in);
                vLow = _mm256_sll_epi16(_mm256_srli_epi16(pairs, 8), in);
            }
            uHigh = uLow;
            vHigh = vLow;
        } else if constexpr (Step == 1) {
            const __m256i u = Load256(c1 + x);
            const __m256i v = Load256(c2 + x);
            uLow = _mm256_sll_epi16(_mm256_unpacklo_epi8(u, zero), in);
            uHigh = _mm256_sll_epi16(_mm256_unpackhi_epi8(u, zero), in);
            vLow = _mm256_sll_epi16(_mm256_unpacklo_epi8(v, zero), in);
            vHigh = _mm256_sll_epi16(_mm256_unpackhi_epi8(v, zero), in);
        } else {
            // Pairs 0-15 and 16-31, regrouped as the luma halves are.
            const __m256i p0 = Load256(c1 + 2 * x);
            const __m256i p1 = Load256(c1 + 2 * x + 32);
            const __m256i first = _mm256_permute2x128_si256(p0, p1, 0x20);  // pairs 0-7 | 16-23
            const __m256i second = _mm256_permute2x128_si256(p0, p1, 0x31);  // 8-15 | 24-31
            uLow = _mm256_sll_epi16(_mm256_and_si256(first, lowBytes), in);
            vLow = _mm256_sll_epi16(_mm256_srli_epi16(first, 8), in);
            uHigh = _mm256_sll_epi16(_mm256_and_si256(second, lowBytes), in);
            vHigh = _mm256_sll_epi16(_mm256_srli_epi16(second, 8), in);
        }
        // The two chroma products (exact: each at most 16320 in size), then
        // the offset with saturation: where that clamps, the luma term (at
        // most 16320 in size) cannot bring the sum back within the bytes'
        // range. With 4:2:0 chroma, once per chroma sample (and row pair).
        __m256i chromaLow[4] = {}, chromaHigh[4] = {};
        ForEachSlot([&](auto slot) __attribute__((always_inline)) {
            constexpr int q = decltype(slot)::value;
            if (Fixed == q || (Fixed == kAnyFixed && q == fixedSlot))
                return;
            chromaLow[q] = _mm256_adds_epi16(
                _mm256_add_epi16(_mm256_mulhi_epi16(uLow, c[q].m[1]), _mm256_mulhi_epi16(vLow, c[q].m[2])), c[q].k);
            if constexpr (Shift == 1) {
                chromaHigh[q] = _mm256_unpackhi_epi16(chromaLow[q], chromaLow[q]);
                chromaLow[q] = _mm256_unpacklo_epi16(chromaLow[q], chromaLow[q]);
            } else {
                chromaHigh[q] = _mm256_adds_epi16(
                    _mm256_add_epi16(_mm256_mulhi_epi16(uHigh, c[q].m[1]), _mm256_mulhi_epi16(vHigh, c[q].m[2])),
                    c[q].k);
            }
        });
        auto convertRow = [&](const uint8_t* lumaRow, uint8_t* destRow) __attribute__((always_inline)) {
            // Pixels 0-7 | 16-23 and 8-15 | 24-31; with 4:2:0 chroma, pixels
            // 0-3, 8-11 | 4-7, 12-15 and 16-19, 24-27 | 20-23, 28-31, the
            // order the pixel stores take without lane permutes.
            const __m256i luma = Shift == 1 ? _mm256_permutevar8x32_epi32(Load256(lumaRow + x), storeOrder)
                                            : Load256(lumaRow + x);
            __m256i yLow = zero, yHigh = zero, sharedLow = zero, sharedHigh = zero;
            if constexpr (SharedLuma) {
                // The luma byte as the high byte of a word is luma << 8; its
                // unsigned product with half the (even, non-negative)
                // coefficient is the product of luma << 7 and the coefficient.
                sharedLow = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, luma), lumaCoefficient);
                sharedHigh = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, luma), lumaCoefficient);
            } else {
                yLow = _mm256_sll_epi16(_mm256_unpacklo_epi8(luma, zero), in);
                yHigh = _mm256_sll_epi16(_mm256_unpackhi_epi8(luma, zero), in);
            }
            __m256i o[4];
            ForEachSlot([&](auto slot) __attribute__((always_inline)) {
                constexpr int q = decltype(slot)::value;
                if (Fixed == q || (Fixed == kAnyFixed && q == fixedSlot)) {
                    o[q] = fixed;
                    return;
                }
                const __m256i lumaLow = SharedLuma ? sharedLow : _mm256_mulhi_epi16(yLow, c[q].m[0]);
                const __m256i lumaHigh = SharedLuma ? sharedHigh : _mm256_mulhi_epi16(yHigh, c[q].m[0]);
                // The halves' pack puts the pixels back in order.
                o[q] = Finish256(_mm256_adds_epi16(lumaLow, chromaLow[q]), _mm256_adds_epi16(lumaHigh, chromaHigh[q]),
                                 out);
            });
            if constexpr (Shift == 1)
                StoreOrderedPixels256(destRow + 4 * x, o, stream);
            else
                StorePixels256(destRow + 4 * x, o, stream);
        };
        convertRow(luma1, dest1);
        if constexpr (Rows == 2)
            convertRow(luma2, dest2);
    }
    if (x + 16 > width)
        return x;
    QVToRGB32RowArgs rest = a;
    rest.luma += x;
    rest.c1 += (x >> Shift) * Step;
    rest.c2 += (x >> Shift) * Step;
    rest.dest += 4 * x;
    rest.width -= x;
    if constexpr (Rows == 2) {
        rest.luma2 += x;
        rest.dest2 += 4 * x;
        return x + ToRGB32Pair<Step>(rest);
    } else {
        return x + ToRGB32<Shift, Step>(rest);
    }
}

// Whether every converted slot has the same luma coefficient, and which.
bool SharedLumaCoefficient(const QVRowMatrix& matrix, int16_t& luma)
{
    bool shared = true;
    luma = 0;
    for (int q = 0, seen = 0; q < 4; ++q) {
        if (q == matrix.mFixedSlot)
            continue;
        if (seen++ == 0)
            luma = matrix.mM[0][q];
        else if (matrix.mM[0][q] != luma)
            shared = false;
    }
    return shared;
}

// Built for products of at most 16320 in size (input shift up to 7) and
// output shifts 1 to 7; anything else goes to the 128-bit body. The alpha
// byte of 32-bit RGB with one luma coefficient has its own rows.
template <int Shift, int Step, int Rows>
int32_t ToRGB32Chosen(const QVToRGB32RowArgs& a)
{
    const QVRowMatrix& matrix = *a.matrix;
    if (matrix.mInputShift > 7 || matrix.mOutputShift < 1 || matrix.mOutputShift > 7)
        return Rows == 2 ? ToRGB32Pair<Step>(a) : ToRGB32<Shift, Step>(a);
    int16_t luma;
    if (SharedLumaCoefficient(matrix, luma) && matrix.mInputShift == 7 && luma >= 0 && luma % 2 == 0) {
        if (matrix.mFixedSlot == 3)
            return ToRGB32Words<Shift, Step, 3, true, Rows>(a, luma / 2);
        if (matrix.mFixedSlot == 0)
            return ToRGB32Words<Shift, Step, 0, true, Rows>(a, luma / 2);
    }
    return ToRGB32Words<Shift, Step, kAnyFixed, false, Rows>(a, 0);
}

template <int Shift, int Step>
int32_t ToRGB32Wide(const QVToRGB32RowArgs& a)
{
    return ToRGB32Chosen<Shift, Step, 1>(a);
}

template <int Step>
int32_t ToRGB32PairWide(const QVToRGB32RowArgs& a)
{
    return ToRGB32Chosen<1, Step, 2>(a);
}

// The input shift of every matrix from 32-bit RGB; the wide rows below are
// built for it (immediate shifts), any other goes to the 128-bit body.
constexpr int kWideInputShift = 6;

// The rows from 32-bit RGB put the bytes of 16 pixels (or blocks) side by
// side: 32-bit lane i holds the first 16-bit word (bytes 0 and 1) of pixel i
// beside that of pixel 8 + i, and another register their second words
// (bytes 2 and 3). One byte multiply-add by (64, 0) or (0, 64) then gives
// one byte of all 16 as words, already shifted up by the input shift (at
// most 16320, so nothing saturates), and each of the three non-constant
// bytes takes one multiply-high per 16 outputs, the reference's product
// with its own rounding down. The three products of a word line up, so two
// adds sum them; a product is at most 8160 in size, so the sum is exact,
// and the offset is added with saturation.
struct WideSlot {
    __m256i m[3];  // coefficients of the three non-constant bytes, in order
    __m256i k;
};

// The non-constant bytes are 0-2 with the constant in byte 3 and 1-3 with it
// in byte 0, known at compile time so that the coefficients go straight
// into registers.
template <int Constant>
inline WideSlot MakeWideSlot(const QVRowMatrix& matrix, int q)
{
    constexpr int first = Constant == 3 ? 0 : 1;
    return {{_mm256_set1_epi16(matrix.mM[first][q]), _mm256_set1_epi16(matrix.mM[first + 1][q]),
             _mm256_set1_epi16(matrix.mM[first + 2][q])},
            _mm256_set1_epi16(matrix.mK[q])};
}

// Lane i: bytes 0, 1 (and 2, 3) of pixel i of the first 8 in the low word,
// of pixel i of the second 8 in the high word.
struct Side16 {
    __m256i first;   // bytes 0 and 1
    __m256i second;  // bytes 2 and 3
};

// 16 pixels from memory: loads 2 bytes off the pixels bring the other
// words into place, so one word blend mixes each register.
inline Side16 LoadSide16(const uint8_t* p)
{
    return {_mm256_blend_epi16(Load256(p), Load256(p + 30), 0xAA),
            _mm256_blend_epi16(Load256(p + 2), Load256(p + 32), 0xAA)};
}

// 16 pixels in two registers of 8.
inline Side16 MixSide16(__m256i a, __m256i b)
{
    return {_mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA),
            _mm256_blend_epi16(_mm256_srli_epi32(a, 16), b, 0xAA)};
}

// Byte p of the 16 pixels as words shifted up by the input shift.
template <int P>
inline __m256i ByteWords(const Side16& s)
{
    const __m256i& v = P < 2 ? s.first : s.second;
    return _mm256_maddubs_epi16(v, _mm256_set1_epi16(static_cast<int16_t>((P & 1 ? 256 : 1) << kWideInputShift)));
}

// The three non-constant bytes, for a constant in byte Constant (0 or 3).
template <int Constant>
struct Bytes16 {
    __m256i b0, b1, b2;
};

template <int Constant>
inline Bytes16<Constant> SplitBytes(const Side16& s)
{
    if constexpr (Constant == 3)
        return {ByteWords<0>(s), ByteWords<1>(s), ByteWords<2>(s)};
    else
        return {ByteWords<1>(s), ByteWords<2>(s), ByteWords<3>(s)};
}

// One output slot of the 16: the sums with the offset, 2 x sum shifted by
// OutputShift (as an arithmetic shift by one less of the sum: the same
// value, and a sum the saturating offset clamped still clamps its byte).
template <int OutputShift, int Constant>
inline __m256i SlotWords(const Bytes16<Constant>& b, const WideSlot& c)
{
    const __m256i sums = _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(b.b0, c.m[0]), _mm256_mulhi_epi16(b.b1, c.m[1])),
                                          _mm256_mulhi_epi16(b.b2, c.m[2]));
    return _mm256_srai_epi16(_mm256_adds_epi16(sums, c.k), OutputShift - 1);
}

// 32 pixels of one row.
struct Pixels32 {
    __m256i v0, v1, v2, v3;
};

inline Pixels32 LoadPixels(const uint8_t* p)
{
    return {Load256(p), Load256(p + 32), Load256(p + 64), Load256(p + 96)};
}

// 32 pixels (the split bytes of two halves of 16) to 32 bytes of slot c, in
// order.
template <int OutputShift, int Constant>
inline __m256i PlaneBytes(const Bytes16<Constant>& first16, const Bytes16<Constant>& second16, const WideSlot& c)
{
    // Bytes of pixels 0 8 1 9 2 10 3 11 16 24 ... 19 27 | 4 12 ... 7 15 20 28 ... 23 31,
    // then groups of four in order.
    const __m256i low = SlotWords<OutputShift>(first16, c);
    const __m256i high = SlotWords<OutputShift>(second16, c);
    const __m256i groups = _mm256_shuffle_epi8(
        _mm256_packus_epi16(low, high),
        _mm256_setr_epi8(0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9, 11, 13, 15, 0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9,
                         11, 13, 15));
    return _mm256_permutevar8x32_epi32(groups, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// 32 pixels (two halves of 16) to 32 bytes of slot c, in order.
template <int OutputShift, int Constant>
inline __m256i PlaneBytes(const Side16& first16, const Side16& second16, const WideSlot& c)
{
    return PlaneBytes<OutputShift, Constant>(SplitBytes<Constant>(first16), SplitBytes<Constant>(second16), c);
}

// 32 pixels from p to 32 bytes of slot c, in order.
template <int OutputShift, int Constant>
inline __m256i PlaneBytes(const uint8_t* p, const WideSlot& c)
{
    return PlaneBytes<OutputShift, Constant>(LoadSide16(p), LoadSide16(p + 64), c);
}

// Luma-like planes, 32 pixels a block.
template <int OutputShift, int Constant>
int32_t ToPlaneWords(const QVFromRGB32RowArgs& a)
{
    const WideSlot c = MakeWideSlot<Constant>(*a.matrix, a.slot & 3);
    const bool stream = a.stream && Aligned32(a.dest);
    const uint8_t* const source = a.source;
    uint8_t* const dest = a.dest;
    const int32_t width = a.width;
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        Store256(dest + x, PlaneBytes<OutputShift, Constant>(source + 4 * x, c), stream);
    }
    if (x + 16 > width)
        return x;
    QVFromRGB32RowArgs rest = a;
    rest.source += 4 * x;
    rest.dest += x;
    rest.width -= x;
    return x + ToPlane(rest);
}

// Slots 0, 1 and 2 of the same 32 pixels, from one load and split of the
// bytes; the tail of fewer than 32 goes to the separate rows.
template <int OutputShift, int Constant>
int32_t ToPlanesWords(const QVFromRGB32RowArgs& a)
{
    const WideSlot c0 = MakeWideSlot<Constant>(*a.matrix, 0);
    const WideSlot c1 = MakeWideSlot<Constant>(*a.matrix, 1);
    const WideSlot c2 = MakeWideSlot<Constant>(*a.matrix, 2);
    // The row pointers in locals: the stores could alias the arguments.
    const uint8_t* const source = a.source;
    uint8_t* const dest0 = a.dest;
    uint8_t* const dest1 = a.dest1;
    uint8_t* const dest2 = a.dest2;
    const bool stream = a.stream && Aligned32(dest0) && Aligned32(dest1) && Aligned32(dest2);
    const int32_t width = a.width;
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const uint8_t* const p = source + 4 * x;
        const Bytes16<Constant> low = SplitBytes<Constant>(LoadSide16(p));
        const Bytes16<Constant> high = SplitBytes<Constant>(LoadSide16(p + 64));
        Store256(dest0 + x, PlaneBytes<OutputShift, Constant>(low, high, c0), stream);
        Store256(dest1 + x, PlaneBytes<OutputShift, Constant>(low, high, c1), stream);
        Store256(dest2 + x, PlaneBytes<OutputShift, Constant>(low, high, c2), stream);
    }
    return x;
}

int32_t ToPlanesWide(const QVFromRGB32RowArgs& a)
{
    if (a.matrix->mInputShift != kWideInputShift)
        return 0;
    const bool last = a.matrix->mConstantSlot == 3;
    if (a.matrix->mOutputShift == 6)
        return last ? ToPlanesWords<6, 3>(a) : ToPlanesWords<6, 0>(a);
    if (a.matrix->mOutputShift == 5)
        return last ? ToPlanesWords<5, 3>(a) : ToPlanesWords<5, 0>(a);
    return 0;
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
        // Blocks 0, 1, 4, 5 | 2, 3, 6, 7 and the same of blocks 8-15, side
        // by side: words of blocks 0 8 1 9 4 12 5 13 | 2 10 3 11 6 14 7 15.
        const Bytes16<Constant> blocks = SplitBytes<Constant>(
            MixSide16(_mm256_avg_epu8(PairAverage256(t.v0, t.v1), PairAverage256(b.v0, b.v1)),
                      _mm256_avg_epu8(PairAverage256(t.v2, t.v3), PairAverage256(b.v2, b.v3))));
        // Slot 1 of those blocks, slot 2 of them | the same of the others.
        const __m256i both =
            _mm256_packus_epi16(SlotWords<OutputShift>(blocks, c1), SlotWords<OutputShift>(blocks, c2));
        const int32_t j = x >> 1;
        if (destStep == 2) {
            // Slot pairs of blocks (0 1) (4 5) (8 9) (12 13) | (2 3) (6 7)
            // (10 11) (14 15), then in order.
            const __m256i pairs = _mm256_shuffle_epi8(
                both, _mm256_setr_epi8(0, 8, 2, 10, 4, 12, 6, 14, 1, 9, 3, 11, 5, 13, 7, 15, 0, 8, 2, 10, 4, 12, 6,
                                       14, 1, 9, 3, 11, 5, 13, 7, 15));
            Store256(dest1 + 2 * j, _mm256_permutevar8x32_epi32(pairs, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)),
                     stream);
        } else {
            // Slot 1 of both halves | slot 2 of both halves, then in order.
            const __m256i planes = _mm256_shuffle_epi8(
                Order64(both), _mm256_setr_epi8(0, 2, 8, 10, 4, 6, 12, 14, 1, 3, 9, 11, 5, 7, 13, 15, 0, 2, 8, 10, 4,
                                                6, 12, 14, 1, 3, 9, 11, 5, 7, 13, 15));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest1 + j), _mm256_castsi256_si128(planes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest2 + j), _mm256_extracti128_si256(planes, 1));
        }
    }
};

template <int Constant>
inline WideChroma MakeWideChroma(const QVRowMatrix& matrix, uint8_t* dest1, uint8_t* dest2, int32_t destStep,
                                 bool stream)
{
    return {MakeWideSlot<Constant>(matrix, 1), MakeWideSlot<Constant>(matrix, 2), dest1, dest2, destStep,
            stream && destStep == 2 && Aligned32(dest1)};
}

template <int Constant>
int32_t ChromaWords(const QVChromaRowArgs& a)
{
    const WideChroma chroma = MakeWideChroma<Constant>(*a.matrix, a.dest1, a.dest2, a.destStep, a.stream);
    // The row pointers in locals: the stores could alias the arguments.
    const uint8_t* const top = a.top;
    const uint8_t* const bottom = a.bottom;
    const int32_t width = a.width;
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        chroma.Put<6, Constant>(LoadPixels(top + 4 * x), LoadPixels(bottom + 4 * x), x);
    }
    if (x + 16 > width)
        return x;
    return x + Chroma(QVChromaRowAfter(a, x));
}

// Both rows of a row pair to the luma-like plane and their 2 x 2 chroma in
// one pass over the two rows: the blocks are averaged from the very words
// the planes take, so they come out side by side without a mix.
template <int Constant, int DestStep>
int32_t RowPairWords(const QVChromaRowArgs& a)
{
    const QVRowMatrix& matrix = *a.matrix;
    const WideSlot luma = MakeWideSlot<Constant>(matrix, 0);
    const WideSlot c1 = MakeWideSlot<Constant>(matrix, 1);
    const WideSlot c2 = MakeWideSlot<Constant>(matrix, 2);
    // The row pointers in locals: the stores could alias the arguments.
    uint8_t* const planeTop = a.planeTop;
    uint8_t* const planeBottom = a.planeBottom;
    const bool streamPlanes = a.stream && Aligned32(planeTop) && Aligned32(planeBottom);
    const uint8_t* const top = a.top;
    const uint8_t* const bottom = a.bottom;
    uint8_t* const dest1 = a.dest1;
    uint8_t* const dest2 = a.dest2;
    const int32_t width = a.width;
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const Side16 t0 = LoadSide16(top + 4 * x), t1 = LoadSide16(top + 4 * x + 64);
        const Side16 b0 = LoadSide16(bottom + 4 * x), b1 = LoadSide16(bottom + 4 * x + 64);
        Store256(planeTop + x, PlaneBytes<6, Constant>(t0, t1, luma), streamPlanes);
        Store256(planeBottom + x, PlaneBytes<6, Constant>(b0, b1, luma), streamPlanes);
        // Words of blocks 0 4 1 5 8 12 9 13 | 2 6 3 7 10 14 11 15.
        const Side16 blocks = {
            _mm256_avg_epu8(PairAverage256(t0.first, t1.first), PairAverage256(b0.first, b1.first)),
            _mm256_avg_epu8(PairAverage256(t0.second, t1.second), PairAverage256(b0.second, b1.second))};
        const Bytes16<Constant> bytes = SplitBytes<Constant>(blocks);
        // Slot 1 of those blocks, slot 2 of them | the same of the others.
        const __m256i both = _mm256_packus_epi16(SlotWords<6>(bytes, c1), SlotWords<6>(bytes, c2));
        const int32_t j = x >> 1;
        if constexpr (DestStep == 2) {
            // Slot pairs of blocks (0 1) (4 5) (8 9) (12 13) | (2 3) (6 7)
            // (10 11) (14 15), then in order.
            const __m256i pairs = _mm256_shuffle_epi8(
                both, _mm256_setr_epi8(0, 8, 2, 10, 1, 9, 3, 11, 4, 12, 6, 14, 5, 13, 7, 15, 0, 8, 2, 10, 1, 9, 3, 11,
                                       4, 12, 6, 14, 5, 13, 7, 15));
            // A plain store: streaming the interleaved chroma row as well as
            // the planes measured slower.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest1 + 2 * j),
                                _mm256_permutevar8x32_epi32(pairs, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
        } else {
            // Slot 1 of both halves | slot 2 of both halves, then in order.
            const __m256i planes = _mm256_shuffle_epi8(
                Order64(both), _mm256_setr_epi8(0, 2, 8, 10, 1, 3, 9, 11, 4, 6, 12, 14, 5, 7, 13, 15, 0, 2, 8, 10, 1,
                                                3, 9, 11, 4, 6, 12, 14, 5, 7, 13, 15));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest1 + j), _mm256_castsi256_si128(planes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest2 + j), _mm256_extracti128_si256(planes, 1));
        }
    }
    return x;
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

// The planes take the chroma's output shift here; the rest of the pair (and
// any other matrix) goes to the separate rows.
int32_t RowPairWide(const QVChromaRowArgs& a)
{
    if (!WideChromaMatrix(*a.matrix))
        return 0;
    const bool last = a.matrix->mConstantSlot == 3;
    if (a.destStep == 2)
        return last ? RowPairWords<3, 2>(a) : RowPairWords<0, 2>(a);
    return last ? RowPairWords<3, 1>(a) : RowPairWords<0, 1>(a);
}

}  // namespace

const QVMatrixRowSet kMatrixRowsAVX2 = {
    "AVX2",
    {{&ToRGB32Wide<0, 1>, &ToRGB32Wide<0, 2>}, {&ToRGB32Wide<1, 1>, &ToRGB32Wide<1, 2>}},
    {&ToRGB32PairWide<1>, &ToRGB32PairWide<2>},
    &ToPlaneWide,
    &ToPlanesWide,
    &ToRGB32Pixels,
    &ChromaWide,
    &RowPairWide,
    &Filter,
    &Quarter,
    &Deinterleave,
};
