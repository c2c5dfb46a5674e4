#pragma once

#include "portable-core/decoderkernels/h264common/H2BlockWeights.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The scalar form of the kernels' sample arithmetic, the reference for every
// vector form: the same 16-bit wrap-around in the transforms, the same 32-bit
// products with wrap-around and int16 saturation in the dequantisation, and
// byte selection through the intra masks. Each vector form derives from its
// own instance (Form), so no function compiled for a vector instruction set
// can stand in for the scalar kernels' copy at link time.
template <int Form>
struct H2ScalarOpsForm {
    static constexpr bool kVector = false;

    static int16_t Wrap16(int32_t v) { return int16_t(v); }
    static int16_t Saturate16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }
    static uint8_t Clip255(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }
    // (v x s + round) >> shift as a 32-bit lane computes it.
    static int16_t Dequant(int16_t v, int32_t s, int32_t round, int shift)
    {
        const int32_t product = int32_t(uint32_t(int32_t(v)) * uint32_t(s) + uint32_t(round));
        return Saturate16(product >> shift);
    }

    // Both blocks of an interleaved 4x4 pair: value 2p + b takes scale[p].
    // wide: a scale does not fit int16 (only the vector forms care).
    static void DequantPair(int16_t* v, const int32_t* scale, int32_t round, int shift, bool /*wide*/)
    {
        for (int i = 0; i < 32; ++i)
            v[i] = Dequant(v[i], scale[i >> 1], round, shift);
    }
    static void Dequant8x8(int16_t* v, const int32_t* scale, int32_t round, int shift, bool /*wide*/)
    {
        for (int i = 0; i < 64; ++i)
            v[i] = Dequant(v[i], scale[i], round, shift);
    }

    // One 1-D pass of the 4x4 inverse transform.
    static void Idct4(int16_t d0, int16_t d1, int16_t d2, int16_t d3, int16_t* out)
    {
        const int16_t e0 = Wrap16(d0 + d2), e1 = Wrap16(d0 - d2);
        const int16_t e2 = Wrap16((d1 >> 1) - d3), e3 = Wrap16(d1 + (d3 >> 1));
        out[0] = Wrap16(e0 + e3);
        out[1] = Wrap16(e1 + e2);
        out[2] = Wrap16(e1 - e2);
        out[3] = Wrap16(e0 - e3);
    }
    // Both blocks of a pair (column-major, interleaved) to four rows of eight
    // residual samples.
    static void InverseTransformPair(int16_t* v)
    {
        int16_t out[32];
        for (int b = 0; b < 2; ++b) {
            int16_t m[4][4];  // [row][column]
            for (int r = 0; r < 4; ++r) {
                int16_t t[4];
                Idct4(v[2 * r + b], v[2 * (4 + r) + b], v[2 * (8 + r) + b], v[2 * (12 + r) + b], t);
                for (int c = 0; c < 4; ++c)
                    m[r][c] = t[c];
            }
            for (int c = 0; c < 4; ++c) {
                int16_t t[4];
                Idct4(m[0][c], m[1][c], m[2][c], m[3][c], t);
                for (int r = 0; r < 4; ++r)
                    out[8 * r + 4 * b + c] = Wrap16(Wrap16(t[r] + 32) >> 6);
            }
        }
        std::copy(out, out + 32, v);
    }

    static void Idct8(const int16_t* d, int16_t* out)
    {
        const int16_t e0 = Wrap16(d[0] + d[4]);
        const int16_t e1 = Wrap16(-d[3] + d[5] - d[7] - (d[7] >> 1));
        const int16_t e2 = Wrap16(d[0] - d[4]);
        const int16_t e3 = Wrap16(d[1] + d[7] - d[3] - (d[3] >> 1));
        const int16_t e4 = Wrap16((d[2] >> 1) - d[6]);
        const int16_t e5 = Wrap16(-d[1] + d[7] + d[5] + (d[5] >> 1));
        const int16_t e6 = Wrap16(d[2] + (d[6] >> 1));
        const int16_t e7 = Wrap16(d[3] + d[5] + d[1] + (d[1] >> 1));
        const int16_t f0 = Wrap16(e0 + e6), f1 = Wrap16(e1 + (e7 >> 2));
        const int16_t f2 = Wrap16(e2 + e4), f3 = Wrap16(e3 + (e5 >> 2));
        const int16_t f4 = Wrap16(e2 - e4), f5 = Wrap16((e3 >> 2) - e5);
        const int16_t f6 = Wrap16(e0 - e6), f7 = Wrap16(e7 - (e1 >> 2));
        out[0] = Wrap16(f0 + f7);
        out[1] = Wrap16(f2 + f5);
        out[2] = Wrap16(f4 + f3);
        out[3] = Wrap16(f6 + f1);
        out[4] = Wrap16(f6 - f1);
        out[5] = Wrap16(f4 - f3);
        out[6] = Wrap16(f2 - f5);
        out[7] = Wrap16(f0 - f7);
    }
    // A row-major 8x8 block, rows first, then columns, to residual samples.
    static void InverseTransform8x8(int16_t* v)
    {
        int16_t m[64];
        for (int r = 0; r < 8; ++r)
            Idct8(v + 8 * r, m + 8 * r);
        for (int c = 0; c < 8; ++c) {
            int16_t column[8], t[8];
            for (int r = 0; r < 8; ++r)
                column[r] = m[8 * r + c];
            Idct8(column, t);
            for (int r = 0; r < 8; ++r)
                v[8 * r + c] = Wrap16(Wrap16(t[r] + 32) >> 6);
        }
    }

    // The luma DC of an Intra_16x16 macroblock: the inverse Hadamard of the
    // column-major 4x4 matrix (16-bit sums), each value then scaled; value b
    // becomes the DC of luma block b.
    static void LumaDcTransform(int16_t* dc, int32_t scale, int32_t round, int shift)
    {
        int16_t m[4][4];  // [row][column]
        for (int r = 0; r < 4; ++r)
            Hadamard4(dc[r], dc[4 + r], dc[8 + r], dc[12 + r], m[r]);
        int16_t f[4][4];
        for (int c = 0; c < 4; ++c) {
            int16_t t[4];
            Hadamard4(m[0][c], m[1][c], m[2][c], m[3][c], t);
            for (int r = 0; r < 4; ++r)
                f[r][c] = t[r];
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                dc[8 * (y >> 1) + 4 * (x >> 1) + 2 * (y & 1) + (x & 1)] = Dequant(f[y][x], scale, round, shift);
    }
    static void Hadamard4(int16_t a, int16_t b, int16_t c, int16_t d, int16_t* out)
    {
        out[0] = Wrap16(a + b + c + d);
        out[1] = Wrap16(a + b - c - d);
        out[2] = Wrap16(a - b - c + d);
        out[3] = Wrap16(a - b + c - d);
    }

    // Zeroes the 816 bytes of a macroblock's residual.
    static void H2ClearResidual(void* residual) { std::memset(residual, 0, 816); }

    // Plane prediction rows of size (8 or 16) samples: row y is (terms[x] + c y) >> 5
    // clipped to 0..255, the 16-bit sums carried from row to row by adding c.
    // Row y's 16-bit sums are formed as terms[x] + c y wrapped to 16 bits,
    // the same as y additions of c: the carried row, vectorised over y by
    // GCC 12 at -O3, came out with the right half of each row wrong.
    static void PlaneRows(const int16_t* terms, int16_t c, int size, uint8_t* pred)
    {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int16_t sum = Wrap16(terms[x] + c * y);
                pred[size * y + x] = uint8_t(sum < 0 ? 0 : (sum >> 5) > 255 ? 255 : (sum >> 5));
            }
    }

    // A w x h prediction plus its residual, added in 16 bits and saturated
    // to 0..255, stored at dst.
    static void H2AddResidual(const uint8_t* pred, int predStride, const int16_t* res, int resStride, uint8_t* dst,
                              int32_t stride, int w, int h)
    {
        for (int y = 0; y < h; ++y) {
            uint8_t* row = dst + ptrdiff_t(y) * stride;
            const uint8_t* p = pred + y * predStride;
            const int16_t* r = res + y * resStride;
            for (int x = 0; x < w; ++x)
                row[x] = Clip255(Wrap16(p[x] + r[x]));
        }
    }

    // Stores a w x h prediction, plus the residual when there is one.
    static void StoreBlock(uint8_t* dst, int32_t stride, const uint8_t* pred, int predStride, const int16_t* res,
                           int resStride, int w, int h)
    {
        if (res != nullptr) {
            H2AddResidual(pred, predStride, res, resStride, dst, stride, w, h);
            return;
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* row = dst + ptrdiff_t(y) * stride;
            const uint8_t* p = pred + y * predStride;
            // Rows of 8 (every inter piece) as one fixed-size copy.
            if (w == 8)
                std::memcpy(row, p, 8);
            else
                std::copy(p, p + w, row);
        }
    }

    // Per component of three packed vectors (horizontal in bits 16-31,
    // vertical in bits 0-15), the signed 16-bit median
    // max(max(min(a, b), min(a, c)), min(b, c)).
    static uint32_t MedianMv(uint32_t a, uint32_t b, uint32_t c)
    {
        auto median = [](int16_t x, int16_t y, int16_t z) {
            return int16_t(std::max(std::max(std::min(x, y), std::min(x, z)), std::min(y, z)));
        };
        const int16_t h = median(int16_t(a >> 16), int16_t(b >> 16), int16_t(c >> 16));
        const int16_t v = median(int16_t(a), int16_t(b), int16_t(c));
        return (uint32_t(uint16_t(h)) << 16) | uint16_t(v);
    }

    // Of a row of four packed vectors, bit k set when both components of
    // vector k lie within -ones..ones (the colZeroFlag bound).
    static uint32_t SmallVectors4(const uint32_t* mv, const int16_t* ones)
    {
        uint32_t mask = 0;
        for (int k = 0; k < 4; ++k) {
            const int16_t x = int16_t(mv[k] >> 16), y = int16_t(mv[k]);
            if (x >= -ones[0] && x <= ones[0] && y >= -ones[0] && y <= ones[0])
                mask |= 1u << k;
        }
        return mask;
    }

    // The default bi-prediction of an 8x4 piece: (s0 + s1 + 1) >> 1.
    static void AveragePiece(const uint8_t* s0, const uint8_t* s1, uint8_t* out)
    {
        for (int i = 0; i < 32; ++i)
            out[i] = uint8_t((s0[i] + s1[i] + 1) >> 1);
    }
    // The weighted prediction of an 8x4 piece: t = (w0 s0 + w1 s1) >> shift,
    // (t + 1) >> 1, plus the offset, saturated. In 32-bit arithmetic, which
    // the 16-bit lanes of the vector form equal whenever no pair is wide.
    static void WeightPiece(const uint8_t* s0, const uint8_t* s1, uint8_t* out, const H2BlockWeights& w)
    {
        for (int i = 0; i < 32; ++i) {
            const int half = (i & 7) >> 2;
            const int32_t t = (w.mWeight0[half] * s0[i] + w.mWeight1[half] * s1[i]) >> w.mShift;
            out[i] = Clip255(((t + 1) >> 1) + w.mOffset[half]);
        }
    }

    // rows (a multiple of 4) rows of 8 samples from a plane into rows of 8.
    static void CopyRows8(uint8_t* dst, const uint8_t* src, int32_t stride, int rows)
    {
        for (int i = 0; i < rows; ++i, src += stride)
            std::memcpy(dst + 8 * i, src, 8);
    }

    // What an 8x4 piece is predicted from: nothing (128), the samples of
    // one list, the default average of both, or the weights.
    static constexpr int kPieceFill = 0;
    static constexpr int kPieceCopy = 1;
    static constexpr int kPieceAverage = 2;
    static constexpr int kPieceWeighted = 3;
    // The weights of a piece in the form PredictPiece reads (the vector
    // forms keep them in lanes, made once for the pieces that share them).
    using PieceWeights = H2BlockWeights;
    static PieceWeights PrepareWeights(const H2BlockWeights& w) { return w; }
    // The prediction of an 8x4 piece of that kind (s0 the one list's samples
    // for a copy) plus the residual when there is one, stored at dst.
    static void PredictPiece(int kind, const uint8_t* s0, const uint8_t* s1, const PieceWeights& w,
                             const int16_t* res, uint8_t* dst, int32_t stride)
    {
        alignas(16) uint8_t pred[32];
        if (kind == kPieceFill)
            std::memset(pred, 128, 32);
        else if (kind == kPieceCopy)
            std::memcpy(pred, s0, 32);
        else if (kind == kPieceAverage)
            AveragePiece(s0, s1, pred);
        else
            WeightPiece(s0, s1, pred, w);
        StoreBlock(dst, stride, pred, 8, res, 8, 8, 4);
    }

    // Byte selection: mask byte i picks ref[mask & 15], or 0 when bit 7 is set.
    static void Select(const uint8_t* ref, const uint8_t* mask, uint8_t* out)
    {
        for (int i = 0; i < 16; ++i)
            out[i] = (mask[i] & 0x80) ? 0 : ref[mask[i] & 15];
    }
    static void ThreeTap(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out)
    {
        for (int i = 0; i < 16; ++i)
            out[i] = uint8_t((a[i] + 2 * b[i] + c[i] + 2) >> 2);
    }
    // A directional Intra_4x4 block: masks A, B, C over the reference R4;
    // byte 4y + x of out is sample (x, y).
    static void Directional4x4(const uint8_t* r4, const uint8_t (*masks)[16], uint8_t* out, bool /*shuffles*/)
    {
        uint8_t a[16], b[16], c[16];
        Select(r4, masks[0], a);
        Select(r4, masks[1], b);
        Select(r4, masks[2], c);
        ThreeTap(a, b, c, out);
    }
    // Two rows of a directional Intra_8x8 block: six masks (A, B, C over S1,
    // then over S2), each tap the OR of its two selections.
    static void Directional8x8Rows(const uint8_t* s1, const uint8_t* s2, const uint8_t (*masks)[16], uint8_t* out,
                                   bool /*shuffles*/)
    {
        uint8_t t[3][16], u[16];
        for (int tap = 0; tap < 3; ++tap) {
            Select(s1, masks[tap], t[tap]);
            Select(s2, masks[3 + tap], u);
            for (int i = 0; i < 16; ++i)
                t[tap][i] |= u[i];
        }
        ThreeTap(t[0], t[1], t[2], out);
    }
};

using H2ScalarOps = H2ScalarOpsForm<0>;
