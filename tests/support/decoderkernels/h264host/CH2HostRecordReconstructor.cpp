/*
 * Writes one macroblock at a time into the host picture, by intra prediction in place or by motion
 * compensation. Both paths first turn the macroblock address into a column, a row and a structure
 * view. The inter path then works in two stages: it interpolates the blocks of both lists into
 * local row buffers, and afterwards walks twelve 8x4 strips that consume those rows, combine the
 * lists and add the residual. Weighted strips read the tables stored by SetWeights, so those have
 * to be set first.
 */
#include "tests/support/decoderkernels/h264host/CH2HostRecordReconstructor.h"

#include "portable-core/decoderkernels/h264common/H2IntraPrediction.h"
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "tests/support/decoderkernels/h264host/CH2HostInterpolation.h"

#include <algorithm>
#include <cstring>

#include <cstddef>

namespace {

using Intra = H2IntraPrediction<H2KernelConfig<H2KernelKind::CavlcI, H2PixelSink, H2ScalarOps>>;

}  // namespace

// The picture and the shuffle table are held by reference, so both must outlive this object.
CH2HostRecordReconstructor::CH2HostRecordReconstructor(CH2HostPicture& picture, const H2IntraShuffleTable& shuffles,
                                                       bool byteShuffles)
    : mPicture(picture), mShuffles(shuffles), mByteShuffles(byteShuffles)
{
}

CH2HostRecordReconstructor::Place CH2HostRecordReconstructor::PlaceOf(const H2MacroblockRecord& record, int view,
                                                                      bool mbaff, int32_t addr) const
{
    const int32_t width = mPicture.WidthInMbs();
    // An MBAFF address counts two macroblocks per pair, and its low bit picks the lower one. With
    // a width of 10, address 25 is pair 12: column 2, pair row 1. As a frame macroblock it lands
    // in row 3 of view 0, as a field macroblock in row 1 of view 2.
    const int32_t pair = mbaff ? addr >> 1 : addr;
    const int32_t row = pair / width, x = pair % width;
    const int32_t field = (record.flags & kH2MbFieldFlag) ? 1 : 0;
    const int32_t bottom = mbaff ? (addr & 1) : 0;
    const int k = mbaff ? int(field + (field & bottom)) : view;
    return {x, mbaff && !field ? 2 * row + bottom : row, field, k};
}

void CH2HostRecordReconstructor::Apply(const H2MacroblockRecord& record, int view, bool mbaff, int32_t addr)
{
    const Place place = PlaceOf(record, view, mbaff, addr);
    const int32_t x = place.x, sampleRow = place.row;
    const H2StructureView& v = mPicture.View(place.k);
    uint8_t* luma = v.mPlaneY + (ptrdiff_t(sampleRow) * v.mStrideY + x) * 16;
    uint8_t* cb = v.mPlaneCb + (ptrdiff_t(sampleRow) * v.mStrideCb + x) * 8;
    uint8_t* cr = v.mPlaneCr + (ptrdiff_t(sampleRow) * v.mStrideCb + x) * 8;
    // Without the residual flag the record's coefficients are not handed on; the predictors get
    // null instead.
    const int16_t* residual = (record.flags & kH2MbResidual) ? record.residual.mCoefficients.mValues : nullptr;
    Intra::H2PredictIntraChroma(cb, cr, v.mStrideCb, record.chromaMode, residual);
    if (!(record.flags & kH2MbIntraNxN))
        Intra::H2PredictIntra16x16(luma, v.mStrideY, int((record.flags >> kH2MbIntra16x16PredModeShift) & 3),
                                   record.chromaMode, residual, mScratch);
    else if (record.cbpSummary & 0x80)
        Intra::H2PredictIntra8x8(luma, v.mStrideY, record.intraModes, residual, mShuffles, mByteShuffles);
    else
        Intra::H2PredictIntra4x4(luma, v.mStrideY, record.intraModes, residual, mShuffles, mByteShuffles);
}

void CH2HostRecordReconstructor::SetWeights(const H2WeightEntry (&sets)[3], int refCountL0)
{
    // The sets are copied and stay in force until the next call. The count is kept undoubled, as
    // ApplyInter doubles it per macroblock.
    std::copy(std::begin(sets), std::end(sets), mWeights);
    mRefCountL0 = refCountL0;
}

void CH2HostRecordReconstructor::ApplyInter(const H2MacroblockRecord& record, const H2PredBlock* motion, int view,
                                            bool mbaff, int32_t addr)
{
    const Place place = PlaceOf(record, view, mbaff, addr);
    const int32_t x = place.x, mbRow = place.row, field = place.field;
    const int k = place.k;
    const H2StructureView& v = mPicture.View(k);

    // The blocks of each list, 8-byte rows: luma, then Cb with Cr 256 bytes on.
    uint8_t lumaRows[2][256] = {}, chromaRows[2][512] = {};
    const auto* lumaEnds = reinterpret_cast<const H2PredBlock*>(record.mcList1Luma);
    const auto* lumaEnd = reinterpret_cast<const H2PredBlock*>(record.mcLumaEnd);
    const auto* chromaEnds = reinterpret_cast<const H2PredBlock*>(record.mcList1Chroma);
    const auto* chromaEnd = reinterpret_cast<const H2PredBlock*>(record.mcChromaEnd);
    // List 0 ends where list 1 begins, so r carries on from the first pass into the second without
    // a reset.
    const H2PredBlock* r = motion;
    for (int list = 0; list < 2; ++list) {
        uint8_t* base = lumaRows[list];
        int q = 0, previous = -1;
        for (const H2PredBlock* end = list == 0 ? lumaEnds : lumaEnd; r < end; ++r) {
            const uint32_t c = r->mLumaWord;
            // Bits 8 and 9 code the height (4, 8 or 16 rows) and bits 6 and 7 the width, 0 meaning
            // 4 samples. The shape below holds both codes.
            const int n = 4 << ((c >> 8) & 3);
            uint8_t block[128];
            CH2HostInterpolation::Luma(block, r, v.mStrideY);
            const int shape = int((c >> 6) & 15);
            // The second of two equal 4-wide blocks shares the rows of the first and q stays put.
            // Four 4x4 blocks therefore take 64 bytes, one 8x8 block.
            if ((c & 0xC0) == 0 && shape == previous && q >= 8 * n) {
                // The right half of the 4-wide block before it.
                for (int j = 0; j < n; ++j)
                    std::memcpy(base + q - 8 * n + 8 * j + 4, block + 8 * j, 4);
                // Clearing the shape makes a third 4-wide block open new rows instead of
                // overwriting the right half again.
                previous = -1;
                continue;
            }
            // This return and the chroma one come before the first write to the picture, so a
            // rejected macroblock leaves it unchanged.
            if (q + 8 * n > 256)
                return;  // more than a macroblock: damaged records
            std::memcpy(base + q, block, size_t(8 * n));
            q += 8 * n;
            previous = shape;
        }
    }
    // Chroma walks the same records again from the first, but with list ends of its own.
    r = motion;
    for (int list = 0; list < 2; ++list) {
        uint8_t* base = chromaRows[list];
        int q = 0;
        int stack[8], depth = 0;
        for (const H2PredBlock* end = list == 0 ? chromaEnds : chromaEnd; r < end; ++r) {
            const uint32_t c = r->mChromaWord;
            const int n = 2 << ((c >> 8) & 3);
            uint8_t block[512] = {};
            // A record without a Cb source still takes up its rows, as zeros, which keeps later
            // blocks in place.
            if (r->mCbSrc != nullptr)
                CH2HostInterpolation::Chroma(block, r, v.mStrideCb);
            if (q + 8 * n > 256)
                return;
            for (int plane = 0; plane < 2; ++plane)
                std::memcpy(base + 256 * plane + q, block + 256 * plane, size_t(8 * n));
            q += 8 * n;
            // The low two bits of a shape code the width, the next two the height. Two 2x2 blocks
            // (0) join to a 4x2 (1); two of those make a 4x4 (5) with q at 32; a second 5 joins it
            // to 6, one full 8x4 strip.
            int d = int((c >> 6) & 15);
            // Merging goes by the shape so far: its rows, not the record's.
            while (depth > 0 && stack[depth - 1] == d && q >= 16 * (2 << ((d >> 2) & 3))) {
                const int rows = 2 << ((d >> 2) & 3);
                uint8_t* current = base + q - 8 * rows;
                uint8_t* before = current - 8 * rows;
                const int widthCode = d & 3;
                if (widthCode == 0) {
                    for (int plane = 0; plane < 2; ++plane)
                        for (int j = 0; j < rows; ++j)
                            std::memcpy(before + 256 * plane + 8 * j + 2, current + 256 * plane + 8 * j, 2);
                    q -= 8 * rows;
                    d = (d & 12) | 1;
                } else if (widthCode == 1 && rows == 2) {
                    d = 5;  // the 4x2 block already lies under the one before
                } else if (widthCode == 1) {
                    for (int plane = 0; plane < 2; ++plane)
                        for (int j = 0; j < rows; ++j)
                            std::memcpy(before + 256 * plane + 8 * j + 4, current + 256 * plane + 8 * j, 4);
                    q -= 8 * rows;
                    d = (d & 12) | 2;
                } else {
                    break;
                }
                // The partner leaves the stack and the loop tests again, since the larger block
                // may itself complete a pair.
                --depth;
            }
            if (depth == 8) {
                std::memmove(stack, stack + 1, sizeof(int) * 7);
                --depth;
            }
            stack[depth++] = d;
        }
    }

    // The strips, with the weights of the macroblock's structure.
    const H2WeightEntry& weights = mWeights[mbaff ? k : 0];
    // Index -1 takes entry 0, hence the extra one. With two list-0 references a row has 3 entries,
    // and indices 1 and 0 select entry 2 + 1 * 3 = 5.
    const int rowLength = (mbaff && field ? 2 * mRefCountL0 : mRefCountL0) + 1;
    auto refIdx = [&](int list, int c8, int r8) {
        // There is one word per 8x8 block; the added twos skip two rows and two entries of margin.
        // The index is stored plus one above bit 5, so 128 gives 1 and 0 to 63 give -1.
        const H2RefWord word = v.mRefWords[list][(ptrdiff_t(2 * mbRow + r8) + 2) * 2 * v.mMotionWidth + 2 * x + c8 + 2];
        return std::max(-1, (int(word) >> 6) - 1);
    };
    auto pairAt = [&](int c8, int r8) -> const H2WeightPair& {
        return weights.mWeightPairs[(refIdx(0, c8, r8) + 1) + (refIdx(1, c8, r8) + 1) * rowLength];
    };
    const bool residual = (record.flags & kH2MbResidual) != 0;
    const int16_t* values = record.residual.mCoefficients.mValues;
    // Two bits per strip from the top down, list 0 before list 1.
    uint32_t usage = record.mcCoverage;
    uint32_t weighted = weights.mWeightedPieces & 0xFFF;
    if (record.flags & (1u << 27))
        weighted |= 0xF00;
    // Bytes consumed per plane and list. A list's rows hold just the blocks it predicts, so its
    // offset advances only on strips that use it.
    int read[3][2] = {};
    for (int strip = 0; strip < 12; ++strip, usage <<= 2) {
        const bool u0 = (usage >> 31) & 1, u1 = (usage >> 30) & 1;
        const int plane = strip < 8 ? 0 : strip < 10 ? 1 : 2;
        const uint8_t* a = plane == 0 ? lumaRows[0] + read[0][0] : chromaRows[0] + 256 * (plane - 1) + read[plane][0];
        const uint8_t* b = plane == 0 ? lumaRows[1] + read[0][1] : chromaRows[1] + 256 * (plane - 1) + read[plane][1];
        read[plane][0] += u0 ? 32 : 0;
        read[plane][1] += u1 ? 32 : 0;
        const int b8 = strip / 2;  // luma 8x8 block
        uint8_t* out;
        int32_t stride;
        const int16_t* res;
        if (plane == 0) {
            stride = v.mStrideY;
            out = v.mPlaneY + (ptrdiff_t(mbRow) * 16 + 8 * (b8 >> 1) + 4 * (strip & 1)) * stride + 16 * x + 8 * (b8 & 1);
            res = values + 64 * b8 + 32 * (strip & 1);
        } else {
            stride = v.mStrideCb;
            out = (plane == 1 ? v.mPlaneCb : v.mPlaneCr) + (ptrdiff_t(mbRow) * 8 + 4 * (strip & 1)) * stride + 8 * x;
            res = values + 256 + 64 * (plane - 1) + 32 * (strip & 1);
        }
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 8; ++i) {
                const int s0 = a[8 * j + i], s1 = b[8 * j + i];
                int p;
                if ((weighted >> strip) & 1) {
                    // A luma strip lies within one 8x8 block, but a chroma strip spans two 4x4
                    // quarters whose references may differ.
                    const H2WeightPair& w = plane == 0 ? pairAt(b8 & 1, b8 >> 1) : pairAt(i >> 2, strip & 1);
                    const int w0 = plane == 0 ? w.mWeight0Y : plane == 1 ? w.mWeight0Cb : w.mWeight0Cr;
                    const int w1 = plane == 0 ? w.mWeight1Y : plane == 1 ? w.mWeight1Cb : w.mWeight1Cr;
                    int o = int((w.mWeightOffsets >> (10 * plane)) & 0x3FF);
                    // The offset is a signed 10-bit field: 1020 stands for -4.
                    o = o >= 512 ? o - 1024 : o;
                    const int shift = plane == 0 ? weights.mLumaWeightShift : weights.mChromaWeightShift;
                    // Shifting in two parts rounds the result: weights 32 and 32 with shift 5 and
                    // samples 100 and 101 give 6432, then 201, then 101. This branch does not test
                    // u0 or u1, so a one-list strip relies on its pair to cancel the other list's
                    // sample.
                    int16_t t = int16_t(int16_t(w0 * s0) + int16_t(w1 * s1));
                    t = int16_t(t >> (shift & 15));
                    t = int16_t(int16_t(t + 1) >> 1);
                    t = int16_t(t + o);
                    p = std::clamp(int(t), 0, 255);
                } else if (u0 && u1) {
                    p = (s0 + s1 + 1) >> 1;
                } else {
                    p = u0 ? s0 : s1;
                }
                if (residual)
                    p = std::clamp(p + res[8 * j + i], 0, 255);
                out[ptrdiff_t(j) * stride + i] = uint8_t(p);
            }
    }
}
