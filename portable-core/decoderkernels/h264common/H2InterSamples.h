#pragma once

#include "portable-core/decoderkernels/h264common/H2MotionWords.h"
#include "portable-core/decoderkernels/h264common/H2BlockWeights.h"
#include "portable-core/decoderkernels/h264common/H2PredBlock.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2WeightEntry.h"
#include "portable-core/decoderkernels/h264common/H2WeightPair.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The second and third stages of inter prediction: the samples of every
// prediction block record into the prediction area (integer blocks copied,
// the others through the caller's interpolation functions, narrow blocks
// joined into rows of 8), then the twelve 8x4 pieces of the macroblock
// combined (copy, average or weights), the residual added and stored.
template <class Config>
class H2InterSamples {
public:
    using Ops = typename Config::Ops;

    // The prediction area's bound from scratch + 32, whatever the records.
    static constexpr int kAreaBytes = 1920;

    // Where each list's samples start in the prediction area (Cr 256 bytes
    // after Cb).
    struct Starts {
        uint8_t* luma[2];
        uint8_t* cb[2];
    };

    // The records of list 0 are [0, lumaEnd0) and [0, chromaEnd0), those of
    // list 1 run to lumaEnd and chromaEnd. dropped: a block of the
    // macroblock had no usable reference.
    static Starts Fetch(const H2PredBlock* records, int lumaEnd0, int lumaEnd, int chromaEnd0, int chromaEnd,
                        uint8_t* scratch, H2InterpFunction const* luma, H2InterpFunction const* chroma,
                        int32_t strideY, int32_t strideC, bool dropped)
    {
        Starts starts;
        uint8_t* dst = scratch + 32;
        // A block without a usable reference shifts the blocks after it:
        // the area then starts as a fixed value, not as stale samples.
        if (dropped)
            std::memset(dst, 128, kAreaBytes);
        const int lumaBounds[3] = {0, lumaEnd0, lumaEnd};
        for (int list = 0; list < 2; ++list) {
            starts.luma[list] = dst;
            uint32_t previousBits = ~0u;  // bits 6-9 of the previous record, or none to join
            for (int i = lumaBounds[list]; i < lumaBounds[list + 1]; ++i) {
                const H2PredBlock& block = records[i];
                const uint32_t word = block.mLumaWord;
                const int rows = 4 << ((word >> 8) & 3);
                const int index = int(word & 3) + 4 * int((word >> 3) & 3) + ((word & 0x400) ? 16 : 0);
                uint8_t* const at = dst;
                if (index == 0)
                    dst = CopyRows(at, block.mLumaSrc, strideY, rows, (word & 0x40) ? 8 : 4, int16_t(word >> 16), 32, 16);
                else
                    dst = luma[index](at, &block, strideY);
                const uint32_t bits = (word >> 6) & 15;
                if ((bits & 3) == 0 && bits == previousBits) {
                    // Two 4-wide blocks make one 8-wide block.
                    for (int y = 0; y < rows; ++y)
                        std::memcpy(at - 8 * rows + 8 * y + 4, at + 8 * y, 4);
                    dst = at;
                    previousBits = ~0u;
                } else {
                    previousBits = bits;
                }
            }
        }
        const int chromaBounds[3] = {0, chromaEnd0, chromaEnd};
        for (int list = 0; list < 2; ++list) {
            starts.cb[list] = dst;
            uint8_t stack[16];
            int depth = 0;
            for (int i = chromaBounds[list]; i < chromaBounds[list + 1]; ++i) {
                const H2PredBlock& block = records[i];
                const uint32_t word = block.mChromaWord;
                const int heightCode = int((word >> 8) & 3);
                const int rows = 2 << heightCode;
                if (block.mCbSrc == nullptr) {
                    dst += 8 * rows;
                } else if ((word & 0x43F) == 0) {
                    const int width = 2 << ((word >> 6) & 3);
                    const int32_t code = int16_t(word >> 16);
                    CopyRows(dst, block.mCbSrc, strideC, rows, width, code, 16, 8);
                    dst = CopyRows(dst + 256, block.mCrSrc, strideC, rows, width, code, 16, 8) - 256;
                } else {
                    const int index = ((word & 7) != 0 ? 1 : 0) + (((word >> 3) & 7) != 0 ? 2 : 0) +
                                      ((word & 0x400) ? 4 : 0);
                    dst = chroma[index](dst, &block, strideC);
                }
                // Join with the blocks before it while the codes pair up.
                uint8_t code = uint8_t(((word >> 6) & 3) | (heightCode << 2));
                while (depth > 0 && stack[depth - 1] == code && (code & 3) < 2) {
                    const int widthCode = code & 3, h = code >> 2, n = 2 << h;
                    if (widthCode == 0 || h > 0) {
                        const int width = widthCode == 0 ? 2 : 4;
                        uint8_t* block0 = dst - 16 * n;
                        for (int plane = 0; plane < 2; ++plane)
                            for (int y = 0; y < n; ++y)
                                std::memcpy(block0 + 256 * plane + 8 * y + width, block0 + 256 * plane + 8 * (n + y),
                                            size_t(width));
                        dst -= 8 * n;
                        code = uint8_t((widthCode + 1) | (h << 2));
                    } else {
                        code = uint8_t(1 | (1 << 2));  // two 4x2 blocks already make a 4x4
                    }
                    --depth;
                }
                if (depth < 16)
                    stack[depth++] = code;
            }
        }
        return starts;
    }

    // The combination of the twelve pieces into view planes at the
    // macroblock. refWords: the macroblock's top-left word per list, wordRow
    // the map row pitch; residual: the 384 residual samples, or null.
    static void Combine(const Starts& starts, uint32_t pieceMask, bool mixedChroma, const H2WeightEntry& weights,
                        int32_t weightL0Count, const H2RefWord* const* refWords, ptrdiff_t wordRow,
                        const int16_t* residual, uint8_t* planeY, uint8_t* planeCb, uint8_t* planeCr, int32_t strideY,
                        int32_t strideC)
    {
        const uint8_t* cursor[3][2] = {{starts.luma[0], starts.luma[1]},
                                       {starts.cb[0], starts.cb[1]},
                                       {starts.cb[0] + 256, starts.cb[1] + 256}};
        // The two luma pieces of an 8x8 quadrant share its weights.
        H2BlockWeights quadrantWeights{};
        int weightsQuadrant = -1;
        for (int m = 0; m < 12; ++m) {
            const int c = m < 8 ? 0 : m < 10 ? 1 : 2;
            const bool use0 = (pieceMask >> m) & 1, use1 = (pieceMask >> (m + 12)) & 1;
            const uint8_t* s0 = cursor[c][0];
            const uint8_t* s1 = cursor[c][1];
            alignas(16) uint8_t pred[32];
            if (!use0 && !use1) {
                // No list predicts the piece: a fixed value, not whatever
                // the area held.
                std::memset(pred, 128, 32);
            } else if (((weights.mWeightedPieces >> m) & 1) || (m >= 8 && mixedChroma)) {
                if (c != 0 || weightsQuadrant != m >> 1) {
                    quadrantWeights = BlockWeights(m, weights, weightL0Count, refWords, wordRow);
                    weightsQuadrant = c == 0 ? m >> 1 : -1;
                }
                Ops::WeightPiece(s0, s1, pred, quadrantWeights);
            } else if (use0 && use1) {
                Ops::AveragePiece(s0, s1, pred);
            } else {
                std::memcpy(pred, use0 ? s0 : s1, 32);
            }
            if (use0)
                cursor[c][0] += 32;
            if (use1)
                cursor[c][1] += 32;
            uint8_t* dst;
            int32_t stride;
            if (c == 0) {
                stride = strideY;
                dst = planeY + ((m & 2) ? 8 : 0) + ptrdiff_t(((m & 4) ? 8 : 0) + ((m & 1) ? 4 : 0)) * stride;
            } else {
                stride = strideC;
                dst = (c == 1 ? planeCb : planeCr) + ptrdiff_t((m & 1) ? 4 : 0) * stride;
            }
            Ops::StoreBlock(dst, stride, pred, 8, residual ? residual + 32 * m : nullptr, 8, 8, 4);
        }
    }

    // The weights of piece m from the pairs of the reference indices under
    // its left and right halves.
    static H2BlockWeights BlockWeights(int m, const H2WeightEntry& weights, int32_t weightL0Count,
                                       const H2RefWord* const* refWords, ptrdiff_t wordRow)
    {
        H2BlockWeights w{};
        const int c = m < 8 ? 0 : m < 10 ? 1 : 2;
        w.mShift = c == 0 ? weights.mLumaWeightShift : weights.mChromaWeightShift;
        for (int half = 0; half < 2; ++half) {
            int qx, qy;
            if (c == 0) {
                qx = (m >> 1) & 1;
                qy = (m >> 2) & 1;
            } else {
                qx = half;
                qy = m & 1;
            }
            int32_t refIdx[2];
            for (int list = 0; list < 2; ++list) {
                const int32_t r = (refWords[list][qy * wordRow + qx] >> 6) - 1;
                refIdx[list] = r < 0 ? -1 : r;
            }
            const H2WeightPair& pair =
                weights.mWeightPairs[(refIdx[0] + 1) + (refIdx[1] + 1) * (weightL0Count + 1)];
            const int16_t w0 = c == 0 ? pair.mWeight0Y : c == 1 ? pair.mWeight0Cb : pair.mWeight0Cr;
            const int16_t w1 = c == 0 ? pair.mWeight1Y : c == 1 ? pair.mWeight1Cb : pair.mWeight1Cr;
            const uint32_t bits = (pair.mWeightOffsets >> (10 * c)) & 0x3FF;
            w.mWeight0[half] = w0;
            w.mWeight1[half] = w1;
            w.mOffset[half] = int16_t(int32_t(bits << 22) >> 22);
            w.mWide |= 255 * (std::abs(int32_t(w0)) + std::abs(int32_t(w1))) > 32767;
        }
        return w;
    }

private:
    // Rows of an integer block into 8-byte rows; the source steps after
    // output row i only where the vertical code says the row is inside the
    // plane. free/topBase: the luma (32) or chroma (16) base of top codes;
    // bottomBase: 16 or 8.
    static uint8_t* CopyRows(uint8_t* dst, const uint8_t* src, int32_t stride, int rows, int width, int32_t code,
                             int32_t topBase, int32_t bottomBase)
    {
        for (int i = 0; i < rows; ++i) {
            // Fixed-size copies for the common widths.
            if (width == 8)
                std::memcpy(dst + 8 * i, src, 8);
            else if (width == 4)
                std::memcpy(dst + 8 * i, src, 4);
            else
                std::memcpy(dst + 8 * i, src, size_t(width));
            const bool step = code >= 0 ? i >= topBase - code : i < -code - bottomBase;
            if (step)
                src += stride;
        }
        return dst + 8 * rows;
    }
};
