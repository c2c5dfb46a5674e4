#pragma once

// The 128-bit resample rows, shared by the SSE2, SSSE3 and AVX2 files: each
// builds this body for its own instruction set and names its set.
// Everything has internal linkage; include it only from those files.
//
// A plane goes in strips of 8 destination bytes (16 for the wide
// vertical-only members). Per strip the columns are set up once; each source
// row entering the window is filtered horizontally once, into a register, and
// the window of V such registers gives every destination row of the strip.
// Loads never reach past a source row; a part strip goes through a
// temporary.
#include <emmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstring>

#include "portable-core/imageconversion/kernels/ResampleRows.h"
#include "portable-core/imageconversion/kernels/ResampleRowsCommon.h"

namespace {

inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load4(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline __m128i Pair(int16_t a, int16_t b)
{
    return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16) |
                                               static_cast<uint16_t>(a)));
}
// (x + 16384) >> 15 in each 32-bit lane.
inline __m128i Round15(__m128i x) { return _mm_srai_epi32(_mm_add_epi32(x, _mm_set1_epi32(16384)), 15); }
// Bytes to 16-bit lanes of 32 times their value.
inline __m128i Times32Low(__m128i v) { return _mm_slli_epi16(_mm_unpacklo_epi8(v, _mm_setzero_si128()), 5); }
inline __m128i Times32High(__m128i v) { return _mm_slli_epi16(_mm_unpackhi_epi8(v, _mm_setzero_si128()), 5); }

// The four 32-bit sums of the lanes of a, b, c and d.
inline __m128i SumLanes(__m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
    const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
    return _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd));
}
// Lanes 0 and 2 of each of a and b as four lanes.
inline __m128i Evens(__m128i a, __m128i b)
{
    return _mm_unpacklo_epi64(_mm_shuffle_epi32(a, _MM_SHUFFLE(3, 3, 2, 0)), _mm_shuffle_epi32(b, _MM_SHUFFLE(3, 3, 2, 0)));
}

// The strip's columns: where each one's taps start in row 0, and its
// coefficients laid out for the multiply-adds of its element size.
template <int H, int S>
struct Strip {
    static constexpr int kBytes = S / 8;
    static constexpr int kColumns = 64 / S;
    const uint8_t* mSources[kColumns] = {};
    __m128i mCoefficients[kColumns][2];
#ifdef __AVX2__
    // 1-byte elements, 8 taps: the coefficients of two columns per register.
    __m256i mPairCoefficients[kColumns / 2];
#endif

    void SetUp(const QVResamplePlaneJob& job, QVResamplePhase& phase)
    {
        for (int e = 0; e < kColumns; ++e, phase.Advance()) {
            ResampleColumn column;
            SetUpResampleColumn(job.mHorzTable + static_cast<int64_t>(phase.mPhase) * H, H, phase.mBase,
                                job.mSrcWidth, column);
            mSources[e] = job.mSrcPlane + static_cast<int64_t>(column.mFirstTap) * kBytes;
            if (e < 8)
                job.mColumnSources[e] = mSources[e];
            const int16_t* c = column.mCoefficients;
            if (S == 8) {
                mCoefficients[e][0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
#ifdef __AVX2__
                if (e % 2 == 1)
                    mPairCoefficients[e / 2] = _mm256_set_m128i(mCoefficients[e][0], mCoefficients[e - 1][0]);
#endif
            } else if (S == 16 && H == 8) {
                // Lanes: (0, 4) of both bytes, (1, 5); then (2, 6), (3, 7).
                mCoefficients[e][0] = _mm_unpacklo_epi64(Pair(c[0], c[4]), Pair(c[1], c[5]));
                mCoefficients[e][1] = _mm_unpacklo_epi64(Pair(c[2], c[6]), Pair(c[3], c[7]));
            } else if (S == 16) {
                mCoefficients[e][0] = _mm_unpacklo_epi64(Pair(c[0], c[2]), Pair(c[1], c[3]));
            } else if (H == 8) {
                // Even taps (0, 2) and (4, 6), odd taps (1, 3) and (5, 7).
                mCoefficients[e][0] = _mm_unpacklo_epi64(Pair(c[0], c[2]), Pair(c[4], c[6]));
                mCoefficients[e][1] = _mm_unpacklo_epi64(Pair(c[1], c[3]), Pair(c[5], c[7]));
            } else {
                mCoefficients[e][0] = Pair(c[0], c[2]);
                mCoefficients[e][1] = Pair(c[1], c[3]);
            }
        }
    }

    // The eight horizontal values of source row offset bytes in.
    __m128i Filter(int64_t offset) const;
};

// 1-byte elements: each column's taps in one multiply-add.
template <>
inline __m128i Strip<8, 8>::Filter(int64_t offset) const
{
#ifdef __AVX2__
    // Two columns per register, one in each 128-bit lane.
    __m256i m[4];
    for (int e = 0; e < 8; e += 2) {
        const __m128i taps = _mm_unpacklo_epi64(Load8(mSources[e] + offset), Load8(mSources[e + 1] + offset));
        m[e / 2] = _mm256_madd_epi16(_mm256_cvtepu8_epi16(taps), mPairCoefficients[e / 2]);
    }
    // Lane 0 holds columns 0, 2, 4, 6 and lane 1 columns 1, 3, 5, 7.
    const __m256i sums = _mm256_hadd_epi32(_mm256_hadd_epi32(m[0], m[1]), _mm256_hadd_epi32(m[2], m[3]));
    const __m256i values = _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(512)), 10);
    const __m128i even = _mm256_castsi256_si128(values), odd = _mm256_extracti128_si256(values, 1);
    return _mm_packs_epi32(_mm_unpacklo_epi32(even, odd), _mm_unpackhi_epi32(even, odd));
#else
    __m128i m[8];
    for (int e = 0; e < 8; ++e)
        m[e] = _mm_madd_epi16(_mm_unpacklo_epi8(Load8(mSources[e] + offset), _mm_setzero_si128()), mCoefficients[e][0]);
    const __m128i rounding = _mm_set1_epi32(512);
    const __m128i low = _mm_srai_epi32(_mm_add_epi32(SumLanes(m[0], m[1], m[2], m[3]), rounding), 10);
    const __m128i high = _mm_srai_epi32(_mm_add_epi32(SumLanes(m[4], m[5], m[6], m[7]), rounding), 10);
    return _mm_packs_epi32(low, high);
#endif
}

template <>
inline __m128i Strip<4, 8>::Filter(int64_t offset) const
{
    __m128i s[4];
    for (int e = 0; e < 8; e += 2) {
        const __m128i taps = _mm_unpacklo_epi8(
            _mm_unpacklo_epi32(Load4(mSources[e] + offset), Load4(mSources[e + 1] + offset)), _mm_setzero_si128());
        const __m128i m = _mm_madd_epi16(taps, _mm_unpacklo_epi64(mCoefficients[e][0], mCoefficients[e + 1][0]));
        s[e / 2] = _mm_add_epi32(m, _mm_srli_epi64(m, 32));
    }
    const __m128i rounding = _mm_set1_epi32(512);
    const __m128i low = _mm_srai_epi32(_mm_add_epi32(Evens(s[0], s[1]), rounding), 10);
    const __m128i high = _mm_srai_epi32(_mm_add_epi32(Evens(s[2], s[3]), rounding), 10);
    return _mm_packs_epi32(low, high);
}

// 2-byte elements: per column and byte S16(S16(P(2,6) + P(3,7)) + S16(P(0,4) +
// P(1,5))), or S16(P(0,2) + P(1,3)) for 4 taps; two columns per register.
template <>
inline __m128i Strip<8, 16>::Filter(int64_t offset) const
{
    __m128i pairs[2];
    for (int e = 0; e < 4; e += 2) {
        __m128i a[2];
        __m128i b[2];
        for (int i = 0; i < 2; ++i) {
            const __m128i x = Load16(mSources[e + i] + offset);
            const __m128i lo = Times32Low(x);
            const __m128i hi = Times32High(x);
            b[i] = Round15(_mm_madd_epi16(_mm_unpacklo_epi16(lo, hi), mCoefficients[e + i][0]));  // P04, P15
            a[i] = Round15(_mm_madd_epi16(_mm_unpackhi_epi16(lo, hi), mCoefficients[e + i][1]));  // P26, P37
        }
        const __m128i pa = _mm_packs_epi32(a[0], a[1]);
        const __m128i pb = _mm_packs_epi32(b[0], b[1]);
        const __m128i h = _mm_adds_epi16(_mm_adds_epi16(pa, _mm_srli_epi64(pa, 32)),
                                         _mm_adds_epi16(pb, _mm_srli_epi64(pb, 32)));
        pairs[e / 2] = _mm_shuffle_epi32(h, _MM_SHUFFLE(3, 3, 2, 0));
    }
    return _mm_unpacklo_epi64(pairs[0], pairs[1]);
}

template <>
inline __m128i Strip<4, 16>::Filter(int64_t offset) const
{
    __m128i pairs[2];
    for (int e = 0; e < 4; e += 2) {
        __m128i p[2];
        for (int i = 0; i < 2; ++i) {
            const __m128i lo = Times32Low(Load8(mSources[e + i] + offset));
            p[i] = Round15(_mm_madd_epi16(_mm_unpacklo_epi16(lo, _mm_srli_si128(lo, 8)), mCoefficients[e + i][0]));
        }
        const __m128i v = _mm_packs_epi32(p[0], p[1]);
        pairs[e / 2] = _mm_shuffle_epi32(_mm_adds_epi16(v, _mm_srli_epi64(v, 32)), _MM_SHUFFLE(3, 3, 2, 0));
    }
    return _mm_unpacklo_epi64(pairs[0], pairs[1]);
}

// 4-byte elements: per column and byte S16(P(even taps) + P(odd taps)).
template <>
inline __m128i Strip<8, 32>::Filter(int64_t offset) const
{
    __m128i h[2];
    for (int e = 0; e < 2; ++e) {
        const __m128i x0 = Load16(mSources[e] + offset);
        const __m128i x1 = Load16(mSources[e] + offset + 16);
        const __m128i lo0 = Times32Low(x0), hi0 = Times32High(x0);
        const __m128i lo1 = Times32Low(x1), hi1 = Times32High(x1);
        const __m128i c02 = _mm_shuffle_epi32(mCoefficients[e][0], _MM_SHUFFLE(0, 0, 0, 0));
        const __m128i c46 = _mm_shuffle_epi32(mCoefficients[e][0], _MM_SHUFFLE(2, 2, 2, 2));
        const __m128i c13 = _mm_shuffle_epi32(mCoefficients[e][1], _MM_SHUFFLE(0, 0, 0, 0));
        const __m128i c57 = _mm_shuffle_epi32(mCoefficients[e][1], _MM_SHUFFLE(2, 2, 2, 2));
        const __m128i even = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(lo0, hi0), c02),
                                           _mm_madd_epi16(_mm_unpacklo_epi16(lo1, hi1), c46));
        const __m128i odd = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(lo0, hi0), c13),
                                          _mm_madd_epi16(_mm_unpackhi_epi16(lo1, hi1), c57));
        const __m128i v = _mm_packs_epi32(Round15(even), Round15(odd));
        h[e] = _mm_adds_epi16(v, _mm_srli_si128(v, 8));
    }
    return _mm_unpacklo_epi64(h[0], h[1]);
}

template <>
inline __m128i Strip<4, 32>::Filter(int64_t offset) const
{
    __m128i h[2];
    for (int e = 0; e < 2; ++e) {
        const __m128i x = Load16(mSources[e] + offset);
        const __m128i lo = Times32Low(x), hi = Times32High(x);
        const __m128i p02 = Round15(_mm_madd_epi16(_mm_unpacklo_epi16(lo, hi), mCoefficients[e][0]));
        const __m128i p13 = Round15(_mm_madd_epi16(_mm_unpackhi_epi16(lo, hi), mCoefficients[e][1]));
        const __m128i v = _mm_packs_epi32(p02, p13);
        h[e] = _mm_adds_epi16(v, _mm_srli_si128(v, 8));
    }
    return _mm_unpacklo_epi64(h[0], h[1]);
}

// Stores n of the strip's bytes.
inline void StoreStrip(uint8_t* out, __m128i bytes, int n, int stripBytes)
{
    if (n == stripBytes) {
        if (stripBytes == 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        return;
    }
    alignas(16) uint8_t staged[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(staged), bytes);
    std::memcpy(out, staged, static_cast<size_t>(n));
}

// The output bytes of one window: (sum w_k d_k + 2^19) >> 20, clamped to a
// byte, for the 8 lanes of w.
template <int V>
inline __m128i VerticalWords(const __m128i* w, const __m128i* d)
{
    __m128i low = _mm_set1_epi32(524288);
    __m128i high = low;
    for (int k = 0; k < V / 2; ++k) {
        low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(w[2 * k], w[2 * k + 1]), d[k]));
        high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(w[2 * k], w[2 * k + 1]), d[k]));
    }
    return _mm_packs_epi32(_mm_srai_epi32(low, 20), _mm_srai_epi32(high, 20));
}

// The window of V rows of one strip, kept twice over in a ring so that the
// V newest rows always lie side by side: Rows() is the window, oldest first.
// Value(y, registers) fills the values of row y.
template <int Bits>
struct VectorOf {
    using Type = __m128i;
};
#ifdef __AVX2__
template <>
struct VectorOf<256> {
    using Type = __m256i;
};
#endif

template <int V, int Registers, int Bits = 128>
struct Window {
    using Vector = typename VectorOf<Bits>::Type;
    Vector mRing[2 * V][Registers];
    int mStart = 0;
    int32_t mNewest = 0;
    bool mFilled = false;

    const Vector (*Rows() const)[Registers] { return mRing + mStart; }

    template <typename ValueOf>
    void Push(int32_t y, const ValueOf& value)
    {
        value(y, mRing[mStart]);
        for (int i = 0; i < Registers; ++i)
            mRing[mStart + V][i] = mRing[mStart][i];
        mStart = mStart + 1 == V ? 0 : mStart + 1;
    }

    template <typename ValueOf>
    void AdvanceTo(int32_t end, int32_t height, const ValueOf& value)
    {
        if (!mFilled || end - mNewest >= V) {
            mStart = 0;
            for (int k = 0; k < V; ++k)
                Push(std::clamp(end - V + 1 + k, 0, height - 1), value);
            mFilled = true;
        } else {
            for (int32_t y = mNewest + 1; y <= end; ++y)
                Push(std::clamp(y, 0, height - 1), value);
        }
        mNewest = end;
    }
};

template <int V>
inline void LoadVerticalCoefficients(const QVResamplePlaneJob& job, int32_t phase, __m128i* d)
{
    const int16_t* row = job.mVertTable + static_cast<int64_t>(phase) * V;
    for (int k = 0; k < V / 2; ++k)
        d[k] = Pair(row[2 * k], row[2 * k + 1]);
}

// The pairs of vertical coefficients of every phase, made once per plane
// when the phases are few, else per row.
template <int V>
struct VerticalCoefficients {
    static constexpr int kMaxPhases = 64;
    const QVResamplePlaneJob& mJob;
    bool mTabled;
    __m128i mPairs[kMaxPhases][V / 2];

    explicit VerticalCoefficients(const QVResamplePlaneJob& job)
        : mJob(job), mTabled(job.mVertTable && job.mVertPhases <= kMaxPhases)
    {
        if (mTabled)
            for (int32_t phase = 0; phase < job.mVertPhases; ++phase)
                LoadVerticalCoefficients<V>(job, phase, mPairs[phase]);
    }
    const __m128i* Get(int32_t phase, __m128i* scratch) const
    {
        if (mTabled)
            return mPairs[phase];
        LoadVerticalCoefficients<V>(mJob, phase, scratch);
        return scratch;
    }
};

// Vertical-only: the window holds 32 times the source bytes of columns
// mSrcX + c; bytes of columns outside the row read as 0.
template <int V, int S, bool Wide>
void VerticalOnly(const QVResamplePlaneJob& job)
{
    constexpr int kBytes = S / 8;
    constexpr int kStripBytes = Wide ? 16 : 8;
    constexpr int kColumns = kStripBytes / kBytes;
    constexpr int kRegisters = kStripBytes / 8;
    const VerticalCoefficients<V> coefficients(job);
    for (int32_t x0 = 0; x0 < job.mDstWidth; x0 += kColumns) {
        const int n = static_cast<int>(std::min<int32_t>(kColumns, job.mDstWidth - x0)) * kBytes;
        const int32_t first = job.mSrcX + x0;
        const bool inside = first >= 0 && first + kColumns <= job.mSrcWidth;
        auto value = [&](int32_t y, __m128i* out) {
            const uint8_t* row = job.mSrcPlane + static_cast<int64_t>(y) * job.mSrcRowBytes;
            __m128i bytes;
            if (inside) {
                bytes = Wide ? Load16(row + static_cast<int64_t>(first) * kBytes)
                             : Load8(row + static_cast<int64_t>(first) * kBytes);
            } else {
                alignas(16) uint8_t staged[16] = {};
                for (int c = 0; c < kColumns; ++c)
                    if (first + c >= 0 && first + c < job.mSrcWidth)
                        std::memcpy(staged + c * kBytes, row + static_cast<int64_t>(first + c) * kBytes, kBytes);
                bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(staged));
            }
            out[0] = Times32Low(bytes);
            if (kRegisters == 2)
                out[kRegisters - 1] = Times32High(bytes);
        };
        Window<V, kRegisters> window;
        QVResamplePhase rows(job.mVertPhases, job.mVertStep, job.mSrcY);
        for (int32_t r = 0; r < job.mDstHeight; ++r, rows.Advance()) {
            window.AdvanceTo(rows.mBase + V / 2, job.mSrcHeight, value);
            __m128i scratch[V / 2];
            const __m128i* d = coefficients.Get(rows.mPhase, scratch);
            const auto rows = window.Rows();
            __m128i w[V];
            for (int k = 0; k < V; ++k)
                w[k] = rows[k][0];
            const __m128i low = VerticalWords<V>(w, d);
            __m128i high = low;
            if (kRegisters == 2) {
                for (int k = 0; k < V; ++k)
                    w[k] = rows[k][kRegisters - 1];
                high = VerticalWords<V>(w, d);
            }
            StoreStrip(job.mDstPlane + static_cast<int64_t>(r) * job.mDstRowBytes + static_cast<int64_t>(x0) * kBytes,
                       _mm_packus_epi16(low, high), n, kStripBytes);
        }
    }
}

#ifdef __AVX2__
// Two strips side by side (16 destination bytes): each source row's two
// horizontal filterings share one register, the vertical pass runs over 16
// lanes. The bytes are those of two single strips; a last odd strip takes
// the single path.
inline __m256i VerticalWords256(const __m256i* w, const __m128i* d, int pairs)
{
    __m256i low = _mm256_set1_epi32(524288);
    __m256i high = low;
    for (int k = 0; k < pairs; ++k) {
        const __m256i coefficients = _mm256_broadcastsi128_si256(d[k]);
        low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(w[2 * k], w[2 * k + 1]), coefficients));
        high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(w[2 * k], w[2 * k + 1]), coefficients));
    }
    return _mm256_packs_epi32(_mm256_srai_epi32(low, 20), _mm256_srai_epi32(high, 20));
}

template <int H, int V, int S>
int32_t TwoStrips(const QVResamplePlaneJob& job, QVResamplePhase& columns, const VerticalCoefficients<V>& coefficients)
{
    using StripType = Strip<H, S>;
    constexpr int kColumns = StripType::kColumns;
    constexpr int kPairs = 2;  // strip pairs per pass: 32 destination bytes
    int32_t x0 = 0;
    for (; x0 + 2 * kPairs * kColumns <= job.mDstWidth; x0 += 2 * kPairs * kColumns) {
        StripType strips[2 * kPairs];
        for (StripType& strip : strips)
            strip.SetUp(job, columns);
        uint8_t* out = job.mDstPlane + static_cast<int64_t>(x0) * (S / 8);
        auto value = [&](int32_t y, __m256i* rowOut) {
            const int64_t offset = static_cast<int64_t>(y) * job.mSrcRowBytes;
            for (int i = 0; i < kPairs; ++i)
                rowOut[i] = _mm256_set_m128i(strips[2 * i + 1].Filter(offset), strips[2 * i].Filter(offset));
        };
        Window<V, kPairs, 256> window;
        QVResamplePhase rows(job.mVertPhases, job.mVertStep, job.mSrcY);
        for (int32_t r = 0; r < job.mDstHeight; ++r, rows.Advance()) {
            window.AdvanceTo(rows.mBase + V / 2, job.mSrcHeight, value);
            __m128i scratch[V / 2];
            const __m128i* d = coefficients.Get(rows.mPhase, scratch);
            const auto windowRows = window.Rows();
            uint8_t* row = out + static_cast<int64_t>(r) * job.mDstRowBytes;
            for (int i = 0; i < kPairs; ++i) {
                __m256i w[V];
                for (int k = 0; k < V; ++k)
                    w[k] = windowRows[k][i];
                const __m256i words = VerticalWords256(w, d, V / 2);
                const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 16 * i), _mm256_castsi256_si128(bytes));
            }
        }
    }
    return x0;
}
#endif

// With a horizontal pass: alone (floored by 32) or feeding the window.
template <int H, int V, int S>
void WithHorizontal(const QVResamplePlaneJob& job)
{
    using StripType = Strip<H, S>;
    constexpr int kColumns = StripType::kColumns;
    constexpr int kVerticalTaps = V > 1 ? V : 2;
    const VerticalCoefficients<kVerticalTaps> coefficients(job);
    QVResamplePhase columns(job.mHorzPhases, job.mHorzStep, job.mSrcX);
    int32_t start = 0;
#ifdef __AVX2__
    if constexpr (V > 1)
        start = TwoStrips<H, V, S>(job, columns, coefficients);
#endif
    for (int32_t x0 = start; x0 < job.mDstWidth; x0 += kColumns) {
        const int n = static_cast<int>(std::min<int32_t>(kColumns, job.mDstWidth - x0)) * (S / 8);
        StripType strip;
        strip.SetUp(job, columns);
        uint8_t* out = job.mDstPlane + static_cast<int64_t>(x0) * (S / 8);
        if constexpr (V == 1) {
            for (int32_t r = 0; r < job.mDstHeight; ++r) {
                const int32_t y = std::clamp(job.mSrcY + r, 0, job.mSrcHeight - 1);
                const __m128i h = strip.Filter(static_cast<int64_t>(y) * job.mSrcRowBytes);
                const __m128i bytes = _mm_packus_epi16(_mm_srai_epi16(h, 5), _mm_setzero_si128());
                StoreStrip(out + static_cast<int64_t>(r) * job.mDstRowBytes, bytes, n, 8);
            }
        } else {
            auto value = [&](int32_t y, __m128i* rowOut) {
                rowOut[0] = strip.Filter(static_cast<int64_t>(y) * job.mSrcRowBytes);
            };
            Window<V, 1> window;
            QVResamplePhase rows(job.mVertPhases, job.mVertStep, job.mSrcY);
            for (int32_t r = 0; r < job.mDstHeight; ++r, rows.Advance()) {
                window.AdvanceTo(rows.mBase + V / 2, job.mSrcHeight, value);
                __m128i scratch[V / 2];
                const __m128i* d = coefficients.Get(rows.mPhase, scratch);
                const auto rows = window.Rows();
                __m128i w[V];
                for (int k = 0; k < V; ++k)
                    w[k] = rows[k][0];
                const __m128i words = VerticalWords<V>(w, d);
                StoreStrip(out + static_cast<int64_t>(r) * job.mDstRowBytes, _mm_packus_epi16(words, words), n, 8);
            }
        }
    }
}

template <int H, int V, int S, bool Wide>
void Row(const QVResamplePlaneJob* job)
{
    if (!ResamplePrologue(*job))
        return;
    if (ResampleReadsBelowPlane(*job, V)) {
        ClearResampleDestination(*job);
        return;
    }
    if constexpr (H == 1) {
        VerticalOnly<V, S, Wide>(*job);
    } else {
        // Planes narrower than the taps read clamped columns: too few to
        // gain from vectors.
        if (job->mSrcWidth < H) {
            ReferenceResampleRow(*job, H, V);
            return;
        }
        WithHorizontal<H, V, S>(*job);
    }
}

}  // namespace

#define QV_RESAMPLE_ROW_SET(variable, name) \
    const ResampleRowSet variable = {name, {QV_RESAMPLE_MEMBERS(QV_RESAMPLE_TABLE_ENTRY)}}
