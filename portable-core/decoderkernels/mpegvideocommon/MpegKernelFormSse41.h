#pragma once

// The SSE2/SSE4.1 form of the slice core's block stages; included only by
// sources built for SSE4.1, and run only where the processor has it.
#if !defined(__SSE4_1__)
#error "MpegKernelFormSse41.h needs a source built with -msse4.1"
#endif

#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

#include <smmintrin.h>

#include <cstddef>
#include <cstdint>

struct MpegKernelFormSse41 {
    [[gnu::always_inline]] static inline __m128i Load(const int16_t* p)
    {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    }
    [[gnu::always_inline]] static inline __m128i Load(const int32_t* p)
    {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    }
    [[gnu::always_inline]] static inline void Store(int16_t* p, __m128i v)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    }

    // Eight aligned 16-byte stores, written out: as a loop the compiler
    // turns them into a string store, whose start-up costs more than they do.
    [[gnu::always_inline]] static inline void ClearBlock(int16_t* block)
    {
        const __m128i zero = _mm_setzero_si128();
        Store(block + 0, zero);
        Store(block + 8, zero);
        Store(block + 16, zero);
        Store(block + 24, zero);
        Store(block + 32, zero);
        Store(block + 40, zero);
        Store(block + 48, zero);
        Store(block + 56, zero);
    }

    // The inverse-DCT constants as vectors, loaded from the operands'
    // pointers once (per slice), so that the transform reads them directly.
    struct IdctVectors {
        __m128i rowRounders[8];
        __m128i rowTables[4][4];
        __m128i columnConstants[4];
    };
    [[gnu::always_inline]] static inline void LoadIdct(const MpegIdctOperands& c, IdctVectors& out)
    {
        for (int r = 0; r < 8; ++r)
            out.rowRounders[r] = Load(c.rowRounders[r]);
        for (int t = 0; t < 4; ++t)
            for (int v = 0; v < 4; ++v)
                out.rowTables[t][v] = Load(c.rowTables[t][v]);
        for (int k = 0; k < 4; ++k)
            out.columnConstants[k] = Load(c.columnConstants[k]);
    }

    [[gnu::always_inline]] static inline void inverseDct(int16_t* block, const MpegIdctOperands& c)
    {
        IdctVectors vectors;
        LoadIdct(c, vectors);
        inverseDct(block, vectors);
    }

    // Row pass by 16-bit multiply-add into 32-bit sums, four outputs at a
    // time; column pass on eight 16-bit lanes by multiply-high and saturated
    // adds.
    [[gnu::always_inline]] static inline void inverseDct(int16_t* block, const IdctVectors& c)
    {
        __m128i out[8];
        InverseDctRows(block, c, out);
        for (int r = 0; r < 8; ++r)
            Store(block + 8 * r, out[r]);
    }

    // The transform's eight output rows, left in registers for the stores
    // below (as inverseDct and then the reconstruction would give them).
    [[gnu::always_inline]] static inline void InverseDctRows(const int16_t* block, const IdctVectors& c,
                                                             __m128i (&out)[8])
    {
        static constexpr int kTableOfRow[8] = {0, 1, 2, 3, 0, 3, 2, 1};
        __m128i rows[8];
#pragma GCC unroll 8
        for (int r = 0; r < 8; ++r) {
            const __m128i x = Load(block + 8 * r);
            const __m128i* t = c.rowTables[kTableOfRow[r]];
            // x0 x2 x0 x2 x4 x6 x4 x6 and x1 x3 x1 x3 x5 x7 x5 x7.
            const __m128i even = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x88), 0x88);
            const __m128i odd = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xDD), 0xDD);
            // The swapped tables' products land in the other half: exchange the halves.
            __m128i e = _mm_add_epi32(_mm_madd_epi16(even, t[0]), _mm_shuffle_epi32(_mm_madd_epi16(even, t[1]), 0x4E));
            e = _mm_add_epi32(e, c.rowRounders[r]);
            const __m128i o = _mm_add_epi32(_mm_madd_epi16(odd, t[2]), _mm_shuffle_epi32(_mm_madd_epi16(odd, t[3]), 0x4E));
            const __m128i low = _mm_srai_epi32(_mm_add_epi32(e, o), 12);
            const __m128i high = _mm_srai_epi32(_mm_sub_epi32(e, o), 12);
            // X0 X1 X2 X3 X7 X6 X5 X4, the upper half then reversed.
            rows[r] = _mm_shufflehi_epi16(_mm_packs_epi32(low, high), 0x1B);
        }
        const __m128i tan1 = c.columnConstants[0];
        const __m128i tan2 = c.columnConstants[1];
        const __m128i tan3MinusOne = c.columnConstants[2];
        const __m128i cos4MinusOne = c.columnConstants[3];
        const __m128i x0 = rows[0], x1 = rows[1], x2 = rows[2], x3 = rows[3];
        const __m128i x4 = rows[4], x5 = rows[5], x6 = rows[6], x7 = rows[7];
        const __m128i tp35 = _mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(x5, tan3MinusOne), x5), x3);
        const __m128i m35 = _mm_subs_epi16(x5, _mm_adds_epi16(_mm_mulhi_epi16(x3, tan3MinusOne), x3));
        const __m128i tp17 = _mm_adds_epi16(_mm_mulhi_epi16(x7, tan1), x1);
        const __m128i tm17 = _mm_subs_epi16(_mm_mulhi_epi16(x1, tan1), x7);
        const __m128i tp26 = _mm_adds_epi16(_mm_mulhi_epi16(x6, tan2), x2);
        const __m128i tm26 = _mm_subs_epi16(_mm_mulhi_epi16(x2, tan2), x6);
        const __m128i b0 = _mm_adds_epi16(tp35, tp17);
        const __m128i t1 = _mm_subs_epi16(tp17, tp35);
        const __m128i t2 = _mm_subs_epi16(tm17, m35);
        const __m128i b3 = _mm_adds_epi16(tm17, m35);
        const __m128i s = _mm_adds_epi16(t1, t2);
        const __m128i b1 = _mm_adds_epi16(s, _mm_mulhi_epi16(s, cos4MinusOne));
        const __m128i d = _mm_subs_epi16(t1, t2);
        const __m128i b2 = _mm_adds_epi16(_mm_mulhi_epi16(d, cos4MinusOne), d);
        const __m128i tp04 = _mm_adds_epi16(x4, x0);
        const __m128i tm04 = _mm_subs_epi16(x0, x4);
        const __m128i a0 = _mm_adds_epi16(tp04, tp26);
        const __m128i a3 = _mm_subs_epi16(tp04, tp26);
        const __m128i a1 = _mm_adds_epi16(tm04, tm26);
        const __m128i a2 = _mm_subs_epi16(tm04, tm26);
        out[0] = _mm_srai_epi16(_mm_adds_epi16(b0, a0), 5);
        out[1] = _mm_srai_epi16(_mm_adds_epi16(a1, b1), 5);
        out[2] = _mm_srai_epi16(_mm_adds_epi16(a2, b2), 5);
        out[3] = _mm_srai_epi16(_mm_adds_epi16(b3, a3), 5);
        out[4] = _mm_srai_epi16(_mm_subs_epi16(a3, b3), 5);
        out[5] = _mm_srai_epi16(_mm_subs_epi16(a2, b2), 5);
        out[6] = _mm_srai_epi16(_mm_subs_epi16(a1, b1), 5);
        out[7] = _mm_srai_epi16(_mm_subs_epi16(a0, b0), 5);
    }

    // The transform of a coded block straight into its eight destination
    // rows: added to the predicted bytes (predStep apart; null: none, an
    // intra block) and clamped, the same bytes as inverseDct and then
    // AddResidual or reconstructBlock.
    [[gnu::always_inline]] static inline void InverseDctStore(const int16_t* block, const IdctVectors& c,
                                                              const uint8_t* prediction, ptrdiff_t predStep,
                                                              uint8_t* destination, ptrdiff_t rowStep)
    {
        __m128i rows[8];
        InverseDctRows(block, c, rows);
        const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 8
        for (int y = 0; y < 8; ++y) {
            __m128i sum = rows[y];
            if (prediction)
                sum = _mm_add_epi16(sum, _mm_unpacklo_epi8(Load8(prediction + y * predStep), zero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + y * rowStep), _mm_packus_epi16(sum, sum));
        }
    }

    // The same for an intra block with the luma overflow check of
    // ReconstructBlockChecked: true when a value exceeded the threshold.
    [[gnu::always_inline]] static inline bool InverseDctStoreChecked(const int16_t* block, const IdctVectors& c,
                                                                     uint8_t* destination, ptrdiff_t rowStep,
                                                                     const int16_t* threshold)
    {
        __m128i rows[8];
        InverseDctRows(block, c, rows);
        __m128i columnMax = _mm_set1_epi16(-32768);
#pragma GCC unroll 8
        for (int y = 0; y < 8; ++y) {
            columnMax = _mm_max_epi16(columnMax, rows[y]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + y * rowStep), _mm_packus_epi16(rows[y], rows[y]));
        }
        return checkLumaOverflow(columnMax, threshold);
    }

    // The luma overflow check: whether the column maxima, each raised to its
    // threshold lane and all OR-ed together, differ from the first threshold lane.
    [[gnu::always_inline]] static inline bool checkLumaOverflow(__m128i columnMax, const int16_t* threshold)
    {
        const __m128i limit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(threshold));
        __m128i any = _mm_max_epi16(columnMax, limit);
        any = _mm_or_si128(any, _mm_srli_si128(any, 8));
        any = _mm_or_si128(any, _mm_srli_si128(any, 4));
        any = _mm_or_si128(any, _mm_srli_si128(any, 2));
        return uint16_t(_mm_extract_epi16(any, 0)) != uint16_t(threshold[0]);
    }

    // Eight-byte row stores; the sums are 16-bit adds, clamped by the unsigned
    // pack. A null prediction stores the residual alone (as a cleared one would).
    [[gnu::always_inline]] static inline __m128i Sum(const int16_t* residual, const int16_t* prediction, int y)
    {
        const __m128i r = Load(residual + 8 * y);
        return prediction ? _mm_add_epi16(r, Load(prediction + 8 * y)) : r;
    }

    [[gnu::always_inline]] static inline void reconstructBlock(const int16_t* residual, const int16_t* prediction,
                                                               uint8_t* destination, ptrdiff_t rowStep)
    {
#pragma GCC unroll 8
        for (int y = 0; y < 8; ++y) {
            const __m128i sum = Sum(residual, prediction, y);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + y * rowStep), _mm_packus_epi16(sum, sum));
        }
    }

    [[gnu::always_inline]] static inline bool ReconstructBlockChecked(const int16_t* residual,
                                                                      const int16_t* prediction, uint8_t* destination,
                                                                      ptrdiff_t rowStep, const int16_t* threshold)
    {
        __m128i columnMax = _mm_set1_epi16(-32768);
        for (int y = 0; y < 8; ++y) {
            const __m128i sum = Sum(residual, prediction, y);
            columnMax = _mm_max_epi16(columnMax, sum);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + y * rowStep), _mm_packus_epi16(sum, sum));
        }
        return checkLumaOverflow(columnMax, threshold);
    }

    [[gnu::always_inline]] static inline __m128i Load8(const uint8_t* p)
    {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    }

    // Rows of eight predicted samples: byte averages for the two-sample
    // modes, 16-bit sums for the four-sample one; added zero-extended.
    [[gnu::always_inline]] static inline void PredictRows(const uint8_t* source, ptrdiff_t lineStep, ptrdiff_t below,
                                                          uint32_t mode, int16_t* prediction, int rows, int predStep,
                                                          bool accumulate = true)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i two = _mm_set1_epi16(2);
        for (int r = 0; r < rows; ++r) {
            const uint8_t* a = source + r * lineStep;
            __m128i value;
            switch (mode) {
            case 4:
                value = _mm_unpacklo_epi8(Load8(a), zero);
                break;
            case 5:
                value = _mm_unpacklo_epi8(_mm_avg_epu8(Load8(a), Load8(a + below)), zero);
                break;
            case 6:
                value = _mm_unpacklo_epi8(_mm_avg_epu8(Load8(a), Load8(a + 1)), zero);
                break;
            default: {
                const __m128i top = _mm_add_epi16(_mm_unpacklo_epi8(Load8(a), zero), _mm_unpacklo_epi8(Load8(a + 1), zero));
                const __m128i bottom = _mm_add_epi16(_mm_unpacklo_epi8(Load8(a + below), zero),
                                                     _mm_unpacklo_epi8(Load8(a + below + 1), zero));
                value = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(top, bottom), two), 2);
                break;
            }
            }
            int16_t* out = prediction + r * predStep;
            Store(out, accumulate ? _mm_add_epi16(Load(out), value) : value);
        }
    }

    // Width (8 or 16) predicted bytes of a row, modes 4 to 7: a the
    // reference samples, those to their right, those below bytes on and
    // right of those (for 8, the upper half of the vector is zero).
    template <uint32_t Mode, int Width>
    [[gnu::always_inline]] static inline __m128i PredictedBytes(const uint8_t* a, ptrdiff_t below)
    {
        const auto load = [](const uint8_t* p) { return Width == 8 ? Load8(p) : Load16(p); };
        if constexpr (Mode == 4) {
            return load(a);
        } else if constexpr (Mode == 5) {
            return _mm_avg_epu8(load(a), load(a + below));
        } else if constexpr (Mode == 6) {
            return _mm_avg_epu8(load(a), load(a + 1));
        } else {
            const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
            const __m128i p = load(a), q = load(a + 1), u = load(a + below), w = load(a + below + 1);
            const __m128i low = _mm_add_epi16(
                _mm_add_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero)),
                _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(w, zero)), two));
            if constexpr (Width == 8) {
                const __m128i sum = _mm_srli_epi16(low, 2);
                return _mm_packus_epi16(sum, sum);
            } else {
                const __m128i high = _mm_add_epi16(
                    _mm_add_epi16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero)),
                    _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(w, zero)), two));
                return _mm_packus_epi16(_mm_srli_epi16(low, 2), _mm_srli_epi16(high, 2));
            }
        }
    }

    template <uint32_t Mode, int Width>
    [[gnu::always_inline]] static inline void PredictRowsOf(const uint8_t* source, ptrdiff_t lineStep,
                                                            ptrdiff_t below, uint8_t* out, int rows,
                                                            ptrdiff_t rowStep, bool average)
    {
        for (int r = 0; r < rows; ++r) {
            const uint8_t* a = source + r * lineStep;
            uint8_t* row = out + r * rowStep;
            if constexpr (Width == 8) {
                __m128i value = PredictedBytes<Mode, 8>(a, below);
                if (average)
                    value = _mm_avg_epu8(value, Load8(row));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row), value);
            } else {
                __m128i value = PredictedBytes<Mode, 16>(a, below);
                if (average)
                    value = _mm_avg_epu8(value, Load16(row));
                Store16(row, value);
            }
        }
    }

    template <int Width>
    [[gnu::always_inline]] static inline void PredictRowsWide(const uint8_t* source, ptrdiff_t lineStep,
                                                              ptrdiff_t below, uint32_t mode, uint8_t* out, int rows,
                                                              ptrdiff_t rowStep, bool average)
    {
        switch (mode) {
        case 4:
            PredictRowsOf<4, Width>(source, lineStep, below, out, rows, rowStep, average);
            break;
        case 5:
            PredictRowsOf<5, Width>(source, lineStep, below, out, rows, rowStep, average);
            break;
        case 6:
            PredictRowsOf<6, Width>(source, lineStep, below, out, rows, rowStep, average);
            break;
        default:
            PredictRowsOf<7, Width>(source, lineStep, below, out, rows, rowStep, average);
            break;
        }
    }

    // Rows of eight predicted bytes stored rowStep apart, or (average) byte-
    // averaged with the bytes there: the same values as PredictRows' sums.
    [[gnu::always_inline]] static inline void PredictRowBytes(const uint8_t* source, ptrdiff_t lineStep,
                                                              ptrdiff_t below, uint32_t mode, uint8_t* out, int rows,
                                                              ptrdiff_t rowStep, bool average)
    {
        PredictRowsWide<8>(source, lineStep, below, mode, out, rows, rowStep, average);
    }

    // Rows of width (8 or 16) predicted bytes, outStep apart, or (average)
    // byte-averaged with what they hold.
    [[gnu::always_inline]] static inline void PredictArea(const uint8_t* source, ptrdiff_t lineStep, ptrdiff_t below,
                                                          uint32_t mode, uint8_t* out, ptrdiff_t outStep, int rows,
                                                          int width, bool average)
    {
        if (width == 8)
            PredictRowsWide<8>(source, lineStep, below, mode, out, rows, outStep, average);
        else
            PredictRowsWide<16>(source, lineStep, below, mode, out, rows, outStep, average);
    }

    // Eight rows of eight predicted bytes copied from rows predStep apart.
    [[gnu::always_inline]] static inline void CopyRows(const uint8_t* prediction, ptrdiff_t predStep,
                                                       uint8_t* destination, ptrdiff_t rowStep)
    {
#pragma GCC unroll 8
        for (int y = 0; y < 8; ++y)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + y * rowStep), Load8(prediction + y * predStep));
    }

    // Eight rows of eight zero bytes.
    [[gnu::always_inline]] static inline void ClearRows(uint8_t* out, ptrdiff_t rowStep)
    {
        for (int y = 0; y < 8; ++y)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + y * rowStep), _mm_setzero_si128());
    }

    // Adds the residual to eight rows of predicted bytes (predStep apart,
    // the destination itself or elsewhere), clamped as reconstructBlock
    // clamps, into the destination.
    [[gnu::always_inline]] static inline void AddResidual(const int16_t* residual, const uint8_t* prediction,
                                                          ptrdiff_t predStep, uint8_t* destination, ptrdiff_t rowStep)
    {
        const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 8
        for (int y = 0; y < 8; ++y) {
            const __m128i sum =
                _mm_add_epi16(Load(residual + 8 * y), _mm_unpacklo_epi8(Load8(prediction + y * predStep), zero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(destination + y * rowStep), _mm_packus_epi16(sum, sum));
        }
    }

    [[gnu::always_inline]] static inline void AveragePrediction(int16_t* prediction)
    {
        const __m128i zero = _mm_setzero_si128();
        for (int i = 0; i < 64; i += 8)
            Store(prediction + i, _mm_avg_epu16(Load(prediction + i), zero));
    }

    [[gnu::always_inline]] static inline __m128i Load16(const uint8_t* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    [[gnu::always_inline]] static inline __m128i Load4(const uint8_t* p)
    {
        int32_t v;
        __builtin_memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    }
    [[gnu::always_inline]] static inline void Store16(uint8_t* p, __m128i v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }

    // Chroma bytes interleaved (Cb Cr), then with luma: Cb Y Cr Y.
    [[gnu::always_inline]] static inline void PackUyvy(uint8_t* out, const uint8_t* y, const uint8_t* cb,
                                                       const uint8_t* cr)
    {
        const __m128i chroma = _mm_unpacklo_epi8(Load4(cb), Load4(cr));
        Store16(out, _mm_unpacklo_epi8(chroma, Load8(y)));
    }

    // Averages of even and odd bytes: the byte average of a vector and the vector shifted by one byte, even lanes kept.
    [[gnu::always_inline]] static inline __m128i PairAverages(__m128i v)
    {
        const __m128i averaged = _mm_avg_epu8(v, _mm_srli_si128(v, 1));
        return _mm_packus_epi16(_mm_and_si128(averaged, _mm_set1_epi16(0xFF)), _mm_setzero_si128());
    }

    [[gnu::always_inline]] static inline void PackUyvyHalfWidth(uint8_t* out, const uint8_t* y, const uint8_t* cb,
                                                                const uint8_t* cr)
    {
        const __m128i luma = PairAverages(Load16(y));
        const __m128i chroma = _mm_unpacklo_epi8(PairAverages(Load8(cb)), PairAverages(Load8(cr)));
        Store16(out, _mm_unpacklo_epi8(chroma, luma));
    }

    [[gnu::always_inline]] static inline void HalveRows(uint8_t* out, const uint8_t* line0, const uint8_t* line1,
                                                        int count)
    {
        if (count == 8) {
            const __m128i v = PairAverages(_mm_avg_epu8(Load16(line0), Load16(line1)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
        } else {
            const __m128i v = PairAverages(_mm_avg_epu8(Load8(line0), Load8(line1)));
            const int32_t word = _mm_cvtsi128_si32(v);
            __builtin_memcpy(out, &word, 4);
        }
    }

    [[gnu::always_inline]] static inline void FilterRow(uint8_t* out, const uint8_t* a, const uint8_t* b,
                                                        const uint8_t* c, int count)
    {
        if (count == 16) {
            Store16(out, _mm_avg_epu8(_mm_avg_epu8(Load16(a), Load16(c)), Load16(b)));
        } else if (count == 8) {
            const __m128i v = _mm_avg_epu8(_mm_avg_epu8(Load8(a), Load8(c)), Load8(b));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
        } else {
            // The half-macroblock crop's narrow chroma lines.
            for (int i = 0; i < count; ++i) {
                const int ac = (a[i] + c[i] + 1) >> 1;
                out[i] = uint8_t((ac + b[i] + 1) >> 1);
            }
        }
    }

    // The detail test of one block: per column the 16-bit line differences
    // of rows 0-4 and of rows 3-7, their sums s and squares e; per column
    // pair A = s0^2 + s1^2 and E = e0 + e1 by multiply-add; true when
    // ratio x A < E for some pair of either group.
    [[gnu::always_inline]] static inline bool DetailTest(const int16_t* residual, const int16_t* prediction,
                                                         const float* ratios)
    {
        __m128i x[8];
        for (int r = 0; r < 8; ++r)
            x[r] = _mm_add_epi16(Load(residual + 8 * r), Load(prediction + 8 * r));
        const __m128 ratio = _mm_load_ps(ratios);
        int any = 0;
        for (int g = 0; g < 2; ++g) {
            const __m128i* y = x + 3 * g;
            const __m128i d1 = _mm_sub_epi16(y[1], y[0]), d2 = _mm_sub_epi16(y[1], y[2]);
            const __m128i d3 = _mm_sub_epi16(y[3], y[2]), d4 = _mm_sub_epi16(y[3], y[4]);
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(d1, d2), _mm_add_epi16(d3, d4));
            const __m128i a = _mm_madd_epi16(sum, sum);
            const __m128i e = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(d1, d1), _mm_madd_epi16(d2, d2)),
                                            _mm_add_epi32(_mm_madd_epi16(d3, d3), _mm_madd_epi16(d4, d4)));
            any |= _mm_movemask_ps(_mm_cmplt_ps(_mm_mul_ps(ratio, _mm_cvtepi32_ps(a)), _mm_cvtepi32_ps(e)));
        }
        return any != 0;
    }
};
