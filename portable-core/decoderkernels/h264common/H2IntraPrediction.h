/*
 * Builds the predicted samples of an intra macroblock from picture samples already written around
 * it, and hands each block with its residual to Ops::StoreBlock. The mode bytes supply the mode in
 * their low four bits and the missing neighbours in the high bits. Luma blocks of 4x4 and 8x8 must
 * run in index order, because a later block reads the stored samples of earlier ones as its
 * references. Gradient modes go through PlaneRows, and angled modes through byte-selection masks.
 * Residuals are read from one array holding four luma quadrants of 64 values, then 64 for Cb and
 * 64 for Cr.
 */
#pragma once

#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Intra prediction of one macroblock straight into the picture: chroma,
// Intra_16x16, Intra_4x4 and Intra_8x8 (directional modes through the
// caller's masks), each block stored with its residual before the next is
// predicted, and the I_PCM sample copy.
template <class Config>
class H2IntraPrediction {
public:
    using Ops = typename Config::Ops;

    // H2IntraBlockByte bits.
    static constexpr uint8_t kBlockLeftMissing = 1u << 4;
    static constexpr uint8_t kBlockTopMissing = 1u << 5;
    // Modes4x4 raises this bit only for modes above 2, while Modes8x8 raises it for any mode,
    // since the Intra_8x8 reference filter reaches p[8,-1] even for vertical and DC.
    static constexpr uint8_t kBlockTopRightMissing = 1u << 6;
    // Tested only by the Intra_8x8 path, where a missing corner changes the reference filter. The
    // Intra_4x4 path loads p[-1,-1] without a test.
    static constexpr uint8_t kBlockTopLeftMissing = 1u << 7;
    // H2IntraMbByte bits (mode in 0-3).
    static constexpr uint8_t kMbLeftMissing = 1u << 4;
    static constexpr uint8_t kMbTopMissing = 1u << 5;

    // The residual sample (x, y) of a luma position in rows of eight.
    static int LumaResidualIndex(int x, int y) { return 64 * (2 * (y >> 3) + (x >> 3)) + 8 * (y & 7) + (x & 7); }

    // Cb then Cr, 8x8 each; residual null when the macroblock has none.
    static void H2PredictIntraChroma(uint8_t* cb, uint8_t* cr, int32_t stride, uint8_t mbByte, const int16_t* residual)
    {
        uint8_t* planes[2] = {cb, cr};
        for (int k = 0; k < 2; ++k) {
            uint8_t* dst = planes[k];
            uint8_t pred[64];
            const bool left = (mbByte & kMbLeftMissing) == 0, top = (mbByte & kMbTopMissing) == 0;
            auto P = [&](int x, int y) -> int { return dst[ptrdiff_t(y) * stride + x]; };
            switch (mbByte & 15) {
            case 0: {
                // The four sums are gathered before availability is considered, so the row above
                // and the column to the left are read in every case; the branches below decide
                // which sums count.
                int sT0 = 0, sT1 = 0, sL0 = 0, sL1 = 0;
                for (int i = 0; i < 4; ++i) {
                    sT0 += P(i, -1);
                    sT1 += P(4 + i, -1);
                    sL0 += P(-1, i);
                    sL1 += P(-1, 4 + i);
                }
                int block[4];
                // The diagonal 4x4 blocks average both edges, while the top-right block uses only
                // the row above it and the bottom-left only the column beside it. With sT1 = 400,
                // block[1] is 402 >> 2 = 100.
                if (left && top) {
                    block[0] = (sT0 + sL0 + 4) >> 3;
                    block[1] = (sT1 + 2) >> 2;
                    block[2] = (sL1 + 2) >> 2;
                    block[3] = (sT1 + sL1 + 4) >> 3;
                } else if (top) {
                    block[0] = block[2] = (sT0 + 2) >> 2;
                    block[1] = block[3] = (sT1 + 2) >> 2;
                } else if (left) {
                    block[0] = block[1] = (sL0 + 2) >> 2;
                    block[2] = block[3] = (sL1 + 2) >> 2;
                } else {
                    block[0] = block[1] = block[2] = block[3] = 128;
                }
                // The upper and the lower four rows, each one row copied.
                for (int half = 0; half < 2; ++half) {
                    uint8_t row[8];
                    std::memset(row, block[2 * half], 4);
                    std::memset(row + 4, block[2 * half + 1], 4);
                    for (int y = 4 * half; y < 4 * half + 4; ++y)
                        std::memcpy(pred + 8 * y, row, 8);
                }
                break;
            }
            case 1:
                for (int y = 0; y < 8; ++y)
                    std::memset(pred + 8 * y, P(-1, y), 8);
                break;
            case 2:
                for (int y = 0; y < 8; ++y)
                    std::memcpy(pred + 8 * y, dst - stride, 8);
                break;
            default: {
                // At i = 3 the subtracted sample is the corner p[-1,-1] in both sums, so plane
                // mode needs the left, top and corner neighbours.
                int h = 0, v = 0;
                for (int i = 0; i < 4; ++i) {
                    h += (i + 1) * (P(4 + i, -1) - P(2 - i, -1));
                    v += (i + 1) * (P(-1, 4 + i) - P(-1, 2 - i));
                }
                const int a = 16 * (P(-1, 7) + P(7, -1));
                const int b = (17 * h + 16) >> 5, c = (17 * v + 16) >> 5;
                // The start value is moved back three columns and three rows from the centre, and
                // 16 rounds the later shift by 5. With flat neighbours of 100, b and c are 0 and
                // the start is 3216, which gives 3216 >> 5 = 100.
                Plane(a - 3 * (b + c) + 16, b, c, 8, pred);
                break;
            }
            }
            // Chroma residuals follow the 256 luma values: Cb starts at 256 and Cr at 320.
            Ops::StoreBlock(dst, stride, pred, 8, residual ? residual + 256 + 64 * k : nullptr, 8, 8, 8);
        }
    }

    // Intra_16x16 in mode 0..3 (vertical, horizontal, DC, plane).
    static void H2PredictIntra16x16(uint8_t* dst, int32_t stride, int mode, uint8_t mbByte, const int16_t* residual,
                                    int16_t* planeTerms)
    {
        uint8_t pred[256];
        auto P = [&](int x, int y) -> int { return dst[ptrdiff_t(y) * stride + x]; };
        const bool left = (mbByte & kMbLeftMissing) == 0, top = (mbByte & kMbTopMissing) == 0;
        // The numbering differs from chroma: here 0 is vertical and 2 is DC, there 0 is DC and 2
        // is vertical.
        switch (mode) {
        case 0:
            for (int y = 0; y < 16; ++y)
                std::memcpy(pred + 16 * y, dst - stride, 16);
            break;
        case 1:
            for (int y = 0; y < 16; ++y)
                std::memset(pred + 16 * y, P(-1, y), 16);
            break;
        case 2: {
            int sum = 0, value = 128;
            if (top)
                for (int i = 0; i < 16; ++i)
                    sum += P(i, -1);
            if (left)
                for (int i = 0; i < 16; ++i)
                    sum += P(-1, i);
            // Both edges give 32 samples, hence the shift by 5; one edge gives 16, hence 4. With
            // neither, value stays 128.
            if (left && top)
                value = (sum + 16) >> 5;
            else if (left || top)
                value = (sum + 8) >> 4;
            std::memset(pred, value, 256);
            break;
        }
        default: {
            int h = 0, v = 0;
            for (int i = 0; i < 8; ++i) {
                h += (i + 1) * (P(8 + i, -1) - P(6 - i, -1));
                v += (i + 1) * (P(-1, 8 + i) - P(-1, 6 - i));
            }
            const int a = 16 * (P(-1, 15) + P(15, -1));
            // Eight-bit samples keep b and c within 717 either way and a within 8160, so the row
            // terms and their sums with c fit in 16 bits. planeTerms is the caller's scratch for
            // 16 terms and is written only in this mode.
            const int b = (5 * h + 32) >> 6, c = (5 * v + 32) >> 6;
            for (int x = 0; x < 16; ++x)
                planeTerms[x] = int16_t(a - 7 * (b + c) + 16 + b * x);
            PlaneRows(planeTerms, c, 16, pred);
            break;
        }
        }
        // Without a residual the whole macroblock goes out in one store. With one it takes four,
        // because each quadrant's 64 residuals are contiguous: the bottom-left quadrant pairs pred
        // + 128 with residual + 128.
        if (residual == nullptr) {
            Ops::StoreBlock(dst, stride, pred, 16, nullptr, 0, 16, 16);
            return;
        }
        // Left and right halves from their quadrants' rows of eight.
        for (int half = 0; half < 2; ++half)
            for (int x = 0; x < 2; ++x)
                Ops::StoreBlock(dst + ptrdiff_t(8 * half) * stride + 8 * x, stride, pred + 128 * half + 8 * x, 16,
                                residual + 64 * (2 * half + x), 8, 8, 8);
    }

    // The sixteen Intra_4x4 blocks in luma4x4BlkIdx order.
    static void H2PredictIntra4x4(uint8_t* mb, int32_t stride, const uint8_t* blockBytes, const int16_t* residual,
                                  const H2IntraShuffleTable& shuffles, bool useShuffles)
    {
        for (int k = 0; k < 16; ++k) {
            // The bits of k interleave x and y. Block 6 gives x = 4 * (0 + 2) = 8 and y = 4 * (1 +
            // 0) = 4, and its residual starts at 64 + 32 = 96.
            const int x = 4 * ((k & 1) + 2 * ((k >> 2) & 1)), y = 4 * (((k >> 1) & 1) + 2 * (k >> 3));
            uint8_t* dst = mb + ptrdiff_t(y) * stride + x;
            auto P = [&](int px, int py) -> int { return dst[ptrdiff_t(py) * stride + px]; };
            const uint8_t byte = blockBytes[k];
            const int mode = byte & 15;
            uint8_t pred[16];
            if (mode == 0) {
                for (int r = 0; r < 4; ++r)
                    std::memcpy(pred + 4 * r, dst - stride, 4);
            } else if (mode == 1) {
                for (int r = 0; r < 4; ++r)
                    std::memset(pred + 4 * r, P(-1, r), 4);
            } else if (mode == 2) {
                // DC adapts to missing edges; vertical and horizontal copy their edge without
                // testing the flags.
                const bool left = (byte & kBlockLeftMissing) == 0, top = (byte & kBlockTopMissing) == 0;
                int sum = 0, value = 128;
                if (top)
                    for (int i = 0; i < 4; ++i)
                        sum += P(i, -1);
                if (left)
                    for (int i = 0; i < 4; ++i)
                        sum += P(-1, i);
                if (left && top)
                    value = (sum + 4) >> 3;
                else if (left || top)
                    value = (sum + 2) >> 2;
                std::memset(pred, value, 16);
            } else {
                alignas(16) uint8_t r4[16] = {};
                // The left column is loaded bottom to top, so the references run in one unbroken
                // line from p[-1,3] around the corner to p[7,-1].
                for (int i = 0; i < 4; ++i)
                    r4[i] = uint8_t(P(-1, 3 - i));
                r4[4] = uint8_t(P(-1, -1));
                std::memcpy(r4 + 5, dst - stride, 8);
                // The eight-byte copy has already taken whatever lies above-right, so a missing
                // block is overwritten here with p[3,-1] repeated.
                if (byte & kBlockTopRightMissing)
                    std::memset(r4 + 9, r4[8], 4);
                r4[13] = r4[14] = 0;
                r4[15] = 0;
                // Three masks per mode: mode 3 starts at 2 and mode 8 at 17, just before the
                // Intra_8x8 masks at 20.
                Ops::Directional4x4(r4, &shuffles.mMasks[2 + 3 * (mode - 3)], pred, useShuffles);
            }
            const int16_t* res = residual ? residual + LumaResidualIndex(x, y) : nullptr;
            Ops::StoreBlock(dst, stride, pred, 4, res, 8, 4, 4);
        }
    }

    // The four Intra_8x8 blocks from their filtered references.
    static void H2PredictIntra8x8(uint8_t* mb, int32_t stride, const uint8_t* blockBytes, const int16_t* residual,
                                  const H2IntraShuffleTable& shuffles, bool useShuffles)
    {
        for (int b = 0; b < 4; ++b) {
            uint8_t* dst = mb + ptrdiff_t(8 * (b >> 1)) * stride + 8 * (b & 1);
            auto P = [&](int px, int py) -> int { return dst[ptrdiff_t(py) * stride + px]; };
            const uint8_t byte = blockBytes[b];
            const int mode = byte & 15;
            const bool left = (byte & kBlockLeftMissing) == 0, top = (byte & kBlockTopMissing) == 0;
            const bool topLeft = (byte & kBlockTopLeftMissing) == 0;
            // The 27 references and their three-tap filter, in 16-byte steps
            // (bytes past 26 are padding).
            uint8_t r[40] = {};
            for (int i = 0; i < 8; ++i)
                r[1 + i] = uint8_t(P(-1, 7 - i));
            // Doubling the end sample lets the ordinary filter yield (3 * p[-1,7] + p[-1,6] + 2)
            // >> 2; r[26] does the same for p[15,-1].
            r[0] = r[1];
            r[9] = uint8_t(P(-1, -1));
            std::memcpy(r + 10, dst - stride, 8);
            if (byte & kBlockTopRightMissing)
                std::memset(r + 18, r[17], 8);
            else
                std::memcpy(r + 18, dst - stride + 8, 8);
            r[26] = r[25];
            // p[0,-1] is r[10], p[-1,-1] r[9], p[-1,0] r[8].
            const int top0 = r[10];
            // Missing references are replaced by their nearest available neighbour so that the one
            // filter gives the edge forms. This must happen before ThreeTap runs.
            if (!top && left) {
                if (topLeft)
                    r[10] = r[9];
                else
                    r[9] = r[10] = r[8];
            } else if (top && !left) {
                if (topLeft)
                    r[8] = r[9];
                else
                    r[9] = r[8] = r[10];
            } else if (top && left && !topLeft) {
                // This copy suits p'[-1,0] but would mix a left sample into p'[0,-1], which is
                // therefore recomputed after the filter.
                r[9] = r[8];
            }
            uint8_t f[40];
            Ops::ThreeTap(r, r + 1, r + 2, f + 1);
            Ops::ThreeTap(r + 16, r + 17, r + 18, f + 17);
            // Overwrites the filtered p'[0,-1] using top samples only: with p[0,-1] = 100 and
            // p[1,-1] = 60 it is 362 >> 2 = 90.
            if (top && left && !topLeft)
                f[10] = uint8_t((3 * top0 + r[11] + 2) >> 2);
            // p'[-1,y] = f[8 - y], p'[-1,-1] = f[9], p'[x,-1] = f[10 + x].
            uint8_t pred[64];
            if (mode == 0) {
                for (int y = 0; y < 8; ++y)
                    std::memcpy(pred + 8 * y, f + 10, 8);
            } else if (mode == 1) {
                for (int y = 0; y < 8; ++y)
                    std::memset(pred + 8 * y, f[8 - y], 8);
            } else if (mode == 2) {
                int sum = 0, value = 128;
                if (top)
                    for (int i = 0; i < 8; ++i)
                        sum += f[10 + i];
                if (left)
                    for (int i = 0; i < 8; ++i)
                        sum += f[8 - i];
                if (left && top)
                    value = (sum + 8) >> 4;
                else if (left || top)
                    value = (sum + 4) >> 3;
                std::memset(pred, value, 64);
            } else {
                // The 25 filtered references exceed one 16-byte lookup, so they are split between
                // p'[3,-1] and p'[4,-1].
                alignas(16) uint8_t s1[16] = {}, s2[16] = {};
                std::memcpy(s1 + 3, f + 1, 13);
                std::memcpy(s2, f + 14, 12);
                // Each group yields two rows, 16 samples. The last one, mode 8 with g = 3, uses
                // masks 158 to 163, the end of the table.
                for (int g = 0; g < 4; ++g)
                    Ops::Directional8x8Rows(s1, s2, &shuffles.mMasks[20 + 24 * (mode - 3) + 6 * g], pred + 16 * g,
                                            useShuffles);
            }
            Ops::StoreBlock(dst, stride, pred, 8, residual ? residual + 64 * b : nullptr, 8, 8, 8);
        }
    }

    // The 384 I_PCM bytes: 16 luma rows of 16, then 8 Cb and 8 Cr rows of 8.
    static void H2CopyPcmSamples(const uint8_t* src, uint8_t* y, int32_t strideY, uint8_t* cb, uint8_t* cr,
                                 int32_t strideC)
    {
        for (int r = 0; r < 16; ++r)
            std::memcpy(y + ptrdiff_t(r) * strideY, src + 16 * r, 16);
        // Both chroma planes share strideC; the last Cr row ends at source byte 384.
        for (int r = 0; r < 8; ++r) {
            std::memcpy(cb + ptrdiff_t(r) * strideC, src + 256 + 8 * r, 8);
            std::memcpy(cr + ptrdiff_t(r) * strideC, src + 320 + 8 * r, 8);
        }
    }

private:
    static void Plane(int w0, int b, int c, int size, uint8_t* pred)
    {
        // Room for 16 columns, so size must not exceed 16.
        int16_t terms[16];
        for (int x = 0; x < size; ++x)
            terms[x] = int16_t(w0 + b * x);
        PlaneRows(terms, c, size, pred);
    }
    // Row y predicts (w[x] + c y) >> 5, clipped; the sums carried by adding c.
    static void PlaneRows(const int16_t* terms, int c, int size, uint8_t* pred)
    {
        Ops::PlaneRows(terms, int16_t(c), size, pred);
    }
};
