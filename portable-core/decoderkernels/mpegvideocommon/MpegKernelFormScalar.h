#pragma once

#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

#include <cstddef>
#include <cstdint>

// The plain reference of the slice core's block stages: clearing, the
// two-pass fixed-point inverse DCT, and the store of a reconstructed block
// with and without the luma overflow check. The SIMD forms give the same
// bytes; every wrap and saturation here is the one their instructions make.
struct MpegKernelFormScalar {
    [[gnu::always_inline]] static inline void ClearBlock(int16_t* block)
    {
        for (int i = 0; i < 64; ++i)
            block[i] = 0;
    }

    [[gnu::always_inline]] static inline int16_t Saturate16(int32_t v)
    {
        return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }

    // The column pass's 16-bit operations: upper half of the product, and
    // the saturated sum and difference.
    [[gnu::always_inline]] static inline int16_t MulHigh(int16_t a, int16_t b)
    {
        return int16_t((int32_t(a) * b) >> 16);
    }
    [[gnu::always_inline]] static inline int16_t AddSat(int16_t a, int16_t b) { return Saturate16(int32_t(a) + b); }
    [[gnu::always_inline]] static inline int16_t SubSat(int16_t a, int16_t b) { return Saturate16(int32_t(a) - b); }

    // The constants as the transform reads them: the operands themselves.
    using IdctVectors = MpegIdctOperands;
    [[gnu::always_inline]] static inline void LoadIdct(const MpegIdctOperands& c, IdctVectors& out) { out = c; }

    // Transforms the row-major block in place.
    [[gnu::always_inline]] static inline void inverseDct(int16_t* block, const MpegIdctOperands& c)
    {
        static constexpr int kTableOfRow[8] = {0, 1, 2, 3, 0, 3, 2, 1};
        // Products of two 16-bit values fit 32 bits; their sums wrap as the
        // vector multiply-add and add do.
        const auto product = [](int16_t a, int16_t b) { return uint32_t(int32_t(a) * int32_t(b)); };
        for (int r = 0; r < 8; ++r) {
            int16_t* x = block + 8 * r;
            const int16_t* const* t = c.rowTables[kTableOfRow[r]];
            const int16_t *ed = t[0], *es = t[1], *od = t[2], *os = t[3];
            const int32_t* rounder = c.rowRounders[r];
            const uint32_t e[4] = {
                product(ed[0], x[0]) + product(ed[1], x[2]) + product(es[4], x[4]) + product(es[5], x[6]) +
                    uint32_t(rounder[0]),
                product(ed[2], x[0]) + product(ed[3], x[2]) + product(es[6], x[4]) + product(es[7], x[6]) +
                    uint32_t(rounder[1]),
                product(es[0], x[0]) + product(es[1], x[2]) + product(ed[4], x[4]) + product(ed[5], x[6]) +
                    uint32_t(rounder[2]),
                product(es[2], x[0]) + product(es[3], x[2]) + product(ed[6], x[4]) + product(ed[7], x[6]) +
                    uint32_t(rounder[3]),
            };
            const uint32_t o[4] = {
                product(od[0], x[1]) + product(od[1], x[3]) + product(os[4], x[5]) + product(os[5], x[7]),
                product(od[2], x[1]) + product(od[3], x[3]) + product(os[6], x[5]) + product(os[7], x[7]),
                product(os[0], x[1]) + product(os[1], x[3]) + product(od[4], x[5]) + product(od[5], x[7]),
                product(os[2], x[1]) + product(os[3], x[3]) + product(od[6], x[5]) + product(od[7], x[7]),
            };
            for (int k = 0; k < 4; ++k) {
                x[k] = Saturate16(int32_t(e[k] + o[k]) >> 12);
                x[7 - k] = Saturate16(int32_t(e[k] - o[k]) >> 12);
            }
        }
        const int16_t* tan1 = c.columnConstants[0];
        const int16_t* tan2 = c.columnConstants[1];
        const int16_t* tan3MinusOne = c.columnConstants[2];
        const int16_t* cos4MinusOne = c.columnConstants[3];
        for (int col = 0; col < 8; ++col) {
            int16_t* y = block + col;
            const int16_t x0 = y[0], x1 = y[8], x2 = y[16], x3 = y[24];
            const int16_t x4 = y[32], x5 = y[40], x6 = y[48], x7 = y[56];
            const int16_t t3 = tan3MinusOne[col], t1 = tan1[col], t2 = tan2[col], c4 = cos4MinusOne[col];
            const int16_t tp35 = AddSat(AddSat(MulHigh(x5, t3), x5), x3);
            const int16_t m35 = SubSat(x5, AddSat(MulHigh(x3, t3), x3));
            const int16_t tp17 = AddSat(MulHigh(x7, t1), x1);
            const int16_t tm17 = SubSat(MulHigh(x1, t1), x7);
            const int16_t tp26 = AddSat(MulHigh(x6, t2), x2);
            const int16_t tm26 = SubSat(MulHigh(x2, t2), x6);
            const int16_t b0 = AddSat(tp35, tp17);
            const int16_t t1v = SubSat(tp17, tp35);
            const int16_t t2v = SubSat(tm17, m35);
            const int16_t b3 = AddSat(tm17, m35);
            const int16_t s = AddSat(t1v, t2v);
            const int16_t b1 = AddSat(s, MulHigh(s, c4));
            const int16_t d = SubSat(t1v, t2v);
            const int16_t b2 = AddSat(MulHigh(d, c4), d);
            const int16_t tp04 = AddSat(x4, x0);
            const int16_t tm04 = SubSat(x0, x4);
            const int16_t a0 = AddSat(tp04, tp26);
            const int16_t a3 = SubSat(tp04, tp26);
            const int16_t a1 = AddSat(tm04, tm26);
            const int16_t a2 = SubSat(tm04, tm26);
            y[0] = int16_t(AddSat(b0, a0) >> 5);
            y[8] = int16_t(AddSat(a1, b1) >> 5);
            y[16] = int16_t(AddSat(a2, b2) >> 5);
            y[24] = int16_t(AddSat(b3, a3) >> 5);
            y[32] = int16_t(SubSat(a3, b3) >> 5);
            y[40] = int16_t(SubSat(a2, b2) >> 5);
            y[48] = int16_t(SubSat(a1, b1) >> 5);
            y[56] = int16_t(SubSat(a0, b0) >> 5);
        }
    }

    // The transform of a coded block into its destination rows, added to the
    // predicted bytes (null: none): inverseDct, then the reconstruction.
    [[gnu::always_inline]] static inline void InverseDctStore(int16_t* block, const MpegIdctOperands& c,
                                                              const uint8_t* prediction, ptrdiff_t predStep,
                                                              uint8_t* destination, ptrdiff_t rowStep)
    {
        inverseDct(block, c);
        if (prediction)
            AddResidual(block, prediction, predStep, destination, rowStep);
        else
            reconstructBlock(block, nullptr, destination, rowStep);
    }

    // The same for an intra block with the luma overflow check.
    [[gnu::always_inline]] static inline bool InverseDctStoreChecked(int16_t* block, const MpegIdctOperands& c,
                                                                     uint8_t* destination, ptrdiff_t rowStep,
                                                                     const int16_t* threshold)
    {
        inverseDct(block, c);
        return ReconstructBlockChecked(block, nullptr, destination, rowStep, threshold);
    }

    // One reconstructed sample: the 16-bit sum of residual and prediction.
    [[gnu::always_inline]] static inline int16_t Sum16(int16_t residual, int16_t prediction)
    {
        return int16_t(uint16_t(uint16_t(residual) + uint16_t(prediction)));
    }

    [[gnu::always_inline]] static inline uint8_t Clamp8(int16_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

    // Element i of the sums: with a null prediction, the residual alone (as
    // with a cleared prediction).
    [[gnu::always_inline]] static inline int16_t SumAt(const int16_t* residual, const int16_t* prediction, int i)
    {
        return prediction ? Sum16(residual[i], prediction[i]) : residual[i];
    }

    // Adds the prediction to the residual, clamps to 0..255 and stores eight
    // rows of eight bytes, rowStep apart.
    [[gnu::always_inline]] static inline void reconstructBlock(const int16_t* residual, const int16_t* prediction,
                                                               uint8_t* destination, ptrdiff_t rowStep)
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                destination[y * rowStep + x] = Clamp8(SumAt(residual, prediction, 8 * y + x));
    }

    // The same, answering whether the column maxima of the sums before
    // clamping, each raised to its threshold lane and all OR-ed together,
    // differ from the first lane: with a threshold 2^k - 1 in every lane,
    // whether some sum exceeded it.
    [[gnu::always_inline]] static inline bool ReconstructBlockChecked(const int16_t* residual,
                                                                      const int16_t* prediction, uint8_t* destination,
                                                                      ptrdiff_t rowStep, const int16_t* threshold)
    {
        int16_t columnMax[8];
        for (int x = 0; x < 8; ++x)
            columnMax[x] = -32768;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int16_t sum = SumAt(residual, prediction, 8 * y + x);
                if (sum > columnMax[x])
                    columnMax[x] = sum;
                destination[y * rowStep + x] = Clamp8(sum);
            }
        return checkLumaOverflow(columnMax, threshold);
    }

    // The luma overflow check: whether the column maxima, each raised to its
    // threshold lane and all OR-ed together, differ from the first threshold lane.
    [[gnu::always_inline]] static inline bool checkLumaOverflow(const int16_t (&columnMax)[8], const int16_t* threshold)
    {
        uint16_t any = 0;
        for (int x = 0; x < 8; ++x)
            any = uint16_t(any | uint16_t(columnMax[x] > threshold[x] ? columnMax[x] : threshold[x]));
        return any != uint16_t(threshold[0]);
    }

    // Rows of eight predicted samples into prediction rows predStep apart,
    // stored or (accumulate) added: a the reference sample, b the one to its
    // right, c the one below (below bytes on), d right of c.
    [[gnu::always_inline]] static inline void PredictRows(const uint8_t* source, ptrdiff_t lineStep, ptrdiff_t below,
                                                          uint32_t mode, int16_t* prediction, int rows, int predStep,
                                                          bool accumulate = true)
    {
        for (int r = 0; r < rows; ++r) {
            const uint8_t* a = source + r * lineStep;
            int16_t* out = prediction + r * predStep;
            for (int x = 0; x < 8; ++x) {
                const int value = PredictedSample(a + x, below, mode);
                out[x] = int16_t(accumulate ? out[x] + value : value);
            }
        }
    }

    // One predicted sample of mode 4-7 from a, its right neighbour, the
    // sample below bytes on and that one's right neighbour.
    [[gnu::always_inline]] static inline int PredictedSample(const uint8_t* a, ptrdiff_t below, uint32_t mode)
    {
        switch (mode) {
        case 4: return a[0];
        case 5: return (a[0] + a[below] + 1) >> 1;
        case 6: return (a[0] + a[1] + 1) >> 1;
        default: return (a[0] + a[1] + a[below] + a[below + 1] + 2) >> 2;
        }
    }

    // Rows of eight predicted bytes stored rowStep apart, or (average)
    // averaged with the bytes there: the same values as PredictRows' sums.
    [[gnu::always_inline]] static inline void PredictRowBytes(const uint8_t* source, ptrdiff_t lineStep,
                                                              ptrdiff_t below, uint32_t mode, uint8_t* out, int rows,
                                                              ptrdiff_t rowStep, bool average)
    {
        for (int r = 0; r < rows; ++r) {
            const uint8_t* a = source + r * lineStep;
            uint8_t* row = out + r * rowStep;
            for (int x = 0; x < 8; ++x) {
                const int value = PredictedSample(a + x, below, mode);
                row[x] = uint8_t(average ? (value + row[x] + 1) >> 1 : value);
            }
        }
    }

    // Rows of width (8 or 16) predicted bytes, outStep apart, or (average)
    // averaged with what they hold.
    [[gnu::always_inline]] static inline void PredictArea(const uint8_t* source, ptrdiff_t lineStep, ptrdiff_t below,
                                                          uint32_t mode, uint8_t* out, ptrdiff_t outStep, int rows,
                                                          int width, bool average)
    {
        for (int x = 0; x < width; x += 8)
            PredictRowBytes(source + x, lineStep, below, mode, out + x, rows, outStep, average);
    }

    // Eight rows of eight predicted bytes copied from rows predStep apart.
    [[gnu::always_inline]] static inline void CopyRows(const uint8_t* prediction, ptrdiff_t predStep,
                                                       uint8_t* destination, ptrdiff_t rowStep)
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                destination[y * rowStep + x] = prediction[y * predStep + x];
    }

    // Eight rows of eight zero bytes.
    [[gnu::always_inline]] static inline void ClearRows(uint8_t* out, ptrdiff_t rowStep)
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                out[y * rowStep + x] = 0;
    }

    // Adds the residual to eight rows of predicted bytes (predStep apart,
    // the destination itself or elsewhere), clamped as reconstructBlock
    // clamps, into the destination.
    [[gnu::always_inline]] static inline void AddResidual(const int16_t* residual, const uint8_t* prediction,
                                                          ptrdiff_t predStep, uint8_t* destination, ptrdiff_t rowStep)
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                destination[y * rowStep + x] =
                    Clamp8(Sum16(residual[8 * y + x], int16_t(prediction[y * predStep + x])));
    }

    // The rounded average of two accumulated predictions.
    [[gnu::always_inline]] static inline void AveragePrediction(int16_t* prediction)
    {
        for (int i = 0; i < 64; ++i)
            prediction[i] = int16_t((prediction[i] + 1) >> 1);
    }

    [[gnu::always_inline]] static inline uint8_t Average(uint8_t a, uint8_t b) { return uint8_t((a + b + 1) >> 1); }

    // Sixteen bytes of packed 4:2:2 in U Y V Y order: eight luma samples with four of each chroma.
    [[gnu::always_inline]] static inline void PackUyvy(uint8_t* out, const uint8_t* y, const uint8_t* cb,
                                                       const uint8_t* cr)
    {
        for (int i = 0; i < 4; ++i) {
            out[4 * i] = cb[i];
            out[4 * i + 1] = y[2 * i];
            out[4 * i + 2] = cr[i];
            out[4 * i + 3] = y[2 * i + 1];
        }
    }

    // The same at half width: each horizontal pair of sixteen luma and eight of each chroma averaged.
    [[gnu::always_inline]] static inline void PackUyvyHalfWidth(uint8_t* out, const uint8_t* y, const uint8_t* cb,
                                                                const uint8_t* cr)
    {
        for (int i = 0; i < 4; ++i) {
            out[4 * i] = Average(cb[2 * i], cb[2 * i + 1]);
            out[4 * i + 1] = Average(y[4 * i], y[4 * i + 1]);
            out[4 * i + 2] = Average(cr[2 * i], cr[2 * i + 1]);
            out[4 * i + 3] = Average(y[4 * i + 2], y[4 * i + 3]);
        }
    }

    // count samples from 2 x count of two lines: vertical pairs averaged, then horizontal pairs.
    [[gnu::always_inline]] static inline void HalveRows(uint8_t* out, const uint8_t* line0, const uint8_t* line1,
                                                        int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = Average(Average(line0[2 * i], line1[2 * i]), Average(line0[2 * i + 1], line1[2 * i + 1]));
    }

    // The vertical filter of the centre line b: avg(avg(a, c), b).
    [[gnu::always_inline]] static inline void FilterRow(uint8_t* out, const uint8_t* a, const uint8_t* b,
                                                        const uint8_t* c, int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = Average(Average(a[i], c[i]), b[i]);
    }

    // The detail test of one block: per column the 16-bit line differences
    // of rows 0-4 (group 1) and of rows 3-7 (group 2), their 16-bit sum s and
    // the sum e of their squares; per column pair A = s0^2 + s1^2 and
    // E = e0 + e1 in wrapping 32 bits; true when ratio x A < E (single
    // precision) for some pair of either group.
    [[gnu::always_inline]] static inline bool DetailTest(const int16_t* residual, const int16_t* prediction,
                                                         const float* ratios)
    {
        const auto square = [](int16_t v) { return uint32_t(int32_t(v) * int32_t(v)); };
        const auto diff = [](int16_t a, int16_t b) { return int16_t(uint16_t(uint16_t(a) - uint16_t(b))); };
        for (int g = 0; g < 2; ++g) {
            for (int pair = 0; pair < 4; ++pair) {
                uint32_t a = 0, e = 0;
                for (int c = 2 * pair; c < 2 * pair + 2; ++c) {
                    int16_t x[5];
                    for (int r = 0; r < 5; ++r)
                        x[r] = Sum16(residual[8 * (3 * g + r) + c], prediction[8 * (3 * g + r) + c]);
                    const int16_t d[4] = {diff(x[1], x[0]), diff(x[1], x[2]), diff(x[3], x[2]), diff(x[3], x[4])};
                    const int16_t s = int16_t(uint16_t(uint16_t(d[0]) + uint16_t(d[1]) + uint16_t(d[2]) + uint16_t(d[3])));
                    a += square(s);
                    for (int k = 0; k < 4; ++k)
                        e += square(d[k]);
                }
                if (ratios[pair] * float(int32_t(a)) < float(int32_t(e)))
                    return true;
            }
        }
        return false;
    }
};
