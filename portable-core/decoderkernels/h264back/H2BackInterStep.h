#pragma once

#include "portable-core/decoderkernels/h264back/H2BackIntraStep.h"
#include "portable-core/decoderkernels/h264back/H2BackMbPosition.h"
#include "portable-core/decoderkernels/h264back/H2LowpassEdgeRules.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"

#include <cstdint>
#include <cstring>

// The inter step of the back-end kernels. An inter macroblock has its
// prediction blocks interpolated into the prediction area of `scratch` (luma
// list 0, luma list 1, then chroma list 0 and list 1, Cr 256 bytes behind
// Cb), narrow blocks merged into 8-wide ones, and its twelve 8x4 strips
// formed by copy, the default average (only when `Average`) or the weighted
// formula, completed with the residual and stored. Intra macroblocks take
// the intra step. `Ops` is the shared sample arithmetic (intra layer,
// average, residual stores), `InterOps` the inter kernels' own.
template <class Ops, class InterOps, bool Average>
struct H2BackInterStep {
    static constexpr bool kInter = true;
    static constexpr int32_t kAreaOffset = 32;  // past weightRound and 16 unread bytes

    void operator()(H2BackParams* params, const H2BackMbRecord* record, const H2BackMotionRecord* first,
                    const H2BackMbPosition& position)
    {
        if (record->flags & kH2BackMbIntra) {
            H2BackIntraStep<Ops>::Reconstruct(params, record, position);
            return;
        }
        const H2BackPlaneSet& planes = *position.planes;
        uint8_t* q = params->scratch + kAreaOffset;
        uint8_t* lumaStart[2];
        uint8_t* cbStart[2];

        // Luma walks; two equal 4-wide blocks in a row become one 8-wide block.
        const auto* r = first;
        const uint8_t* lumaEnds[2] = {record->mcList1Luma, record->mcLumaEnd};
        for (int list = 0; list < 2; ++list) {
            lumaStart[list] = q;
            int remembered = -1;
            for (; reinterpret_cast<const uint8_t*>(r) < lumaEnds[list]; ++r) {
                const uint32_t c = r->mLumaWord;
                const uint32_t index = (c & 3) | ((c >> 1) & 12) | ((c >> 6) & 16);
                const int n = 4 << ((c >> 8) & 3);
                if (index != 0) {
                    q = params->lumaPredFns[index](q, r, planes.lumaStride, index);
                } else {
                    InterOps::CopyRows(q, r->mLumaSrc, planes.lumaStride, n,
                                       H2LowpassVerticalBase(c, kH2LowpassLumaBias, kH2LowpassLumaTop));
                    q += 8 * n;
                }
                const int shape = int((c >> 6) & 15);
                if ((shape & 3) == 0 && shape == remembered) {
                    uint8_t* current = q - 8 * n;
                    for (int k = 0; k < n; ++k)
                        std::memcpy(current - 8 * n + 8 * k + 4, current + 8 * k, 4);
                    q = current;
                    remembered = -1;
                } else {
                    remembered = shape;
                }
            }
        }

        // Chroma walks; merging through a stack of shape codes.
        r = first;
        const uint8_t* chromaEnds[2] = {record->mcList1Chroma, record->mcChromaEnd};
        for (int list = 0; list < 2; ++list) {
            cbStart[list] = q;
            ShapeStack stack;
            for (; reinterpret_cast<const uint8_t*>(r) < chromaEnds[list]; ++r) {
                const uint32_t c = r->mChromaWord;
                const int n = 2 << ((c >> 8) & 3);
                if (r->mCbSrc == nullptr) {
                    q += 8 * n;  // a reserved block
                } else if ((c & 0x43F) == 0) {
                    const int32_t base = H2LowpassVerticalBase(c, kH2LowpassChromaBias, kH2LowpassChromaTop);
                    InterOps::CopyRows(q, r->mCbSrc, planes.chromaStride, n, base);
                    InterOps::CopyRows(q + 256, r->mCrSrc, planes.chromaStride, n, base);
                    q += 8 * n;
                } else {
                    const uint32_t index = uint32_t((c & 7) != 0) + 2u * uint32_t(((c >> 3) & 7) != 0) +
                                           4u * ((c >> 10) & 1);
                    q = params->chromaPredFns[index](q, r, planes.chromaStride, index);
                }
                int shape = int((c >> 6) & 15);
                while (!stack.Empty() && stack.Top() == shape) {
                    const int width = shape & 3, height = shape >> 2, rows = 2 << height;
                    if (width == 0) {
                        MergeColumns(q, rows, 2);
                        q -= 8 * rows;
                        shape = (shape & 12) | 1;
                    } else if (width == 1 && height == 0) {
                        shape = 5;  // the second 4x2 block already lies below the first
                    } else if (width == 1) {
                        MergeColumns(q, rows, 4);
                        q -= 8 * rows;
                        shape = (shape & 12) | 2;
                    } else {
                        break;
                    }
                    stack.Pop();
                }
                stack.Push(shape);
            }
        }

        Strips(params, record, position, lumaStart, cbStart);
    }

private:
    // Shape codes of the blocks not yet merged; older ones fall off the
    // bottom once eight are held.
    struct ShapeStack {
        int codes[8];
        int depth = 0;
        bool Empty() const { return depth == 0; }
        int Top() const { return codes[depth - 1]; }
        void Pop() { --depth; }
        void Push(int code)
        {
            if (depth == 8) {
                std::memmove(codes, codes + 1, 7 * sizeof(int));
                --depth;
            }
            codes[depth++] = code;
        }
    };

    // The block just written (rows of 8 bytes ending at q) moves its first
    // `width` bytes of every row beside the first `width` bytes of the block
    // before it, in the Cb rows and the Cr rows.
    static void MergeColumns(uint8_t* q, int rows, int width)
    {
        uint8_t* current = q - 8 * rows;
        uint8_t* previous = current - 8 * rows;
        for (int plane = 0; plane < 2; ++plane)
            for (int k = 0; k < rows; ++k)
                std::memcpy(previous + 256 * plane + 8 * k + width, current + 256 * plane + 8 * k, size_t(width));
    }

    static int16_t Offset10(uint32_t packed, int shift)
    {
        return int16_t(int32_t(uint32_t(packed >> shift) << 22) >> 22);
    }

    // The reference index of the grid cell of 8x8 block (c, rBlock), -1 when
    // the list is not used.
    static int32_t RefIndex(const int16_t* grid, const H2BackPlaneSet& planes, const H2BackMbPosition& position,
                            int c, int rBlock)
    {
        const int32_t cell = grid[(4 * position.mbRow + 4 + 2 * rBlock) * planes.refIdxGridStride +
                                  2 * position.column + 2 + c];
        const int32_t index = (cell >> 6) - 1;
        return index < 0 ? -1 : index;
    }

    static void Strips(H2BackParams* params, const H2BackMbRecord* record, const H2BackMbPosition& position,
                       uint8_t* const* lumaStart, uint8_t* const* cbStart)
    {
        const H2BackPlaneSet& planes = *position.planes;
        const H2BackWeightSet& weights = params->weightSets[position.weightSet];
        const uint32_t flags = record->flags;
        const bool residual = (flags & kH2BackMbResidual) != 0;
        const uint32_t weighted =
            (uint32_t(weights.mWeightedPieces) & 0xFFF) | ((flags & kH2BackMbChromaWeighted) ? 0xF00u : 0u);
        // Only the MBAFF kernels pick a weight set other than 0, for field macroblocks.
        const bool fieldMb = position.weightSet != 0;
        const int32_t rowLength = fieldMb ? (params->refCountL0 << 1) + 1 : params->refCountL0 + 1;
        const auto* round = reinterpret_cast<const int16_t*>(params->scratch);
        const int16_t* res = record->residual.mCoefficients.mValues;

        const uint8_t* read[3][2] = {{lumaStart[0], lumaStart[1]},
                                     {cbStart[0], cbStart[1]},
                                     {cbStart[0] + 256, cbStart[1] + 256}};
        uint32_t usage = record->mcCoverage;
        for (int i = 0; i < 12; ++i, usage <<= 2) {
            const bool u0 = (usage >> 31) & 1, u1 = (usage >> 30) & 1;
            const int plane = i < 8 ? 0 : i < 10 ? 1 : 2;
            const uint8_t* p0 = read[plane][0];
            const uint8_t* p1 = read[plane][1];
            if (u0)
                read[plane][0] += 32;
            if (u1)
                read[plane][1] += 32;

            alignas(16) uint8_t pred[32];
            const uint8_t* strip = u0 ? p0 : p1;
            if ((weighted >> i) & 1) {
                int16_t w0[2], w1[2], o[2];
                for (int half = 0; half < 2; ++half) {
                    const int c = plane == 0 ? ((i >> 1) & 1) : half;
                    const int rBlock = plane == 0 ? (i >> 2) : (i & 1);
                    const int32_t ref0 = RefIndex(planes.refIdxGridL0, planes, position, c, rBlock);
                    const int32_t ref1 = RefIndex(planes.refIdxGridL1, planes, position, c, rBlock);
                    const H2BackWeightEntry& entry = weights.mWeightPairs[(ref0 + 1) + (ref1 + 1) * rowLength];
                    const int16_t* pair = plane == 0 ? &entry.mWeight0Y : plane == 1 ? &entry.mWeight0Cb
                                                                                     : &entry.mWeight0Cr;
                    w0[half] = pair[0];
                    w1[half] = pair[1];
                    o[half] = Offset10(entry.mWeightOffsets, 10 * plane);
                }
                // Shifts are 0 to 15; a damaged one is taken modulo 16 rather than shifting out of range.
                const int shift = (plane == 0 ? weights.mLumaWeightShift : weights.mChromaWeightShift) & 15;
                InterOps::Weighted(p0, p1, pred, w0, w1, o, shift, round);
                strip = pred;
            } else if (Average && u0 && u1) {
                Ops::AveragePiece(p0, p1, pred);
                strip = pred;
            }

            uint8_t* dst;
            int32_t stride;
            const int16_t* rows;
            if (plane == 0) {
                const int block = i >> 1;
                dst = position.luma + ptrdiff_t(8 * (block >> 1) + 4 * (i & 1)) * planes.lumaStride + 8 * (block & 1);
                stride = planes.lumaStride;
                rows = res + 64 * block + 32 * (i & 1);
            } else {
                const int half = i & 1;
                stride = plane == 1 ? planes.chromaStride : planes.crStride;
                dst = (plane == 1 ? position.cb : position.cr) + ptrdiff_t(4 * half) * stride;
                rows = res + (plane == 1 ? 256 : 320) + 32 * half;
            }
            Ops::StoreBlock(dst, stride, strip, 8, residual ? rows : nullptr, 8, 8, 4);
        }
    }
};
