#pragma once

#include "portable-core/decoderkernels/h264common/H2CavlcMbLayer.h"
#include "portable-core/decoderkernels/h264common/H2CavlcResidual.h"
#include "portable-core/decoderkernels/h264common/H2IntraPrediction.h"
#include "portable-core/decoderkernels/h264common/H2MbRecords.h"
#include "portable-core/decoderkernels/h264common/H2MbResidual.h"
#include "portable-core/decoderkernels/h264common/H2Reconstruction.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2SliceReader.h"

#include <cstddef>
#include <cstdint>

// One H.264 slice in a single pass: the macroblock loop over the layers, for
// one kernel configuration. Kinds whose layers are not built yet answer
// ~mMbAddr without reading anything.
template <class Config>
class H2SliceDecoder {
public:
    using Reader = H2SliceReader<Config>;
    using MbLayer = H2CavlcMbLayer<Config>;
    using Residual = H2CavlcResidual<Config>;
    using Records = H2MbRecords<Config>;
    using Recon = H2Reconstruction<Config>;
    using Intra = H2IntraPrediction<Config>;
    using Ops = typename Config::Ops;

    static constexpr bool kBuilt = !Config::kCabac && !Config::kMbaff && Config::kSliceKind == 0;

    static int32_t Decode(H2SliceContext* context)
    {
        if constexpr (!kBuilt) {
            return ~context->mMbAddr;
        } else {
            H2BitReader& record = *context->mBitReader;
            Reader bits(record.mData, record.mBitPos, record.mBitLimit);
            const int32_t status = Run(*context, bits);
            record.mBitPos = bits.mPos;
            return status;
        }
    }

private:
    static int32_t Run(H2SliceContext& c, Reader& bits)
    {
        const H2DecodeTables& tables = *c.mDecodeTables;
        const H2SliceTables& sliceTables = *c.mSliceTables;
        H2MbWork& work = *c.mMbWork;
        const int viewIndex = int((c.mFlags >> 5) & 1) + int((c.mFlags >> 6) & 1);
        const H2StructureView view = c.mPicture->mStructures[viewIndex];
        const H2RefWord tag = H2RefWord(c.mSliceTag & 15);
        const bool useShuffles = (c.mFlags & kH2FlagByteShuffles) != 0;
        const int32_t width = c.mPicWidthInMbs;
        alignas(16) H2MbResidual residual;
        int32_t row = 0, rowStart = 0;
        int32_t addr = c.mMbAddr;
        if (width <= 0)
            return ~addr;
        for (;;) {
            // Position by repeated subtraction: addresses only increase.
            while (addr - rowStart >= width) {
                ++row;
                rowStart += width;
            }
            const int32_t mbX = addr - rowStart;
            if (mbX < 0 || row >= c.mPicHeightInMbs)
                return ~addr;
            if (mbX + 1 < c.mPrevColumn)
                Records::ResetLeftContext(c, work);
            uint16_t* topSummary = c.mTopSummaries + mbX + 1;
            c.mTopLeftFlags = (c.mTopLeftSummary[0] & kH2SummaryNotAvailable) ? 0x40 : 0;
            if (!bits.MoreRbspData())
                return addr;
            // A macroblock that starts at or past the limit reads beyond the slice.
            if (bits.mPos >= bits.mLimit)
                return ~addr;
            c.mPrevColumn = mbX + 1;

            uint8_t* topModes = c.mTopIntraModes + 4 * (mbX + 1);
            uint8_t* leftModes = work.mLeftIntraModes;
            typename Residual::Counts counts{c.mTopCoeffCounts + 8 * mbX, work.mLeftCoeffCounts};
            typename MbLayer::Macroblock mb;
            if (!MbLayer::ParseIntra(bits, tables, c.mFlags, c.mTopLeftFlags, topModes, leftModes, mb))
                return ~addr;

            uint8_t* lumaOrigin = view.mPlaneY + (ptrdiff_t(row) * view.mStrideY + mbX) * 16;
            uint8_t* cbOrigin = view.mPlaneCb + (ptrdiff_t(row) * view.mStrideCb + mbX) * 8;
            uint8_t* crOrigin = view.mPlaneCr + (ptrdiff_t(row) * view.mStrideCb + mbX) * 8;
            uint32_t codedMask = 0;
            uint32_t qpField = 0;
            if (mb.pcm) {
                const uint8_t* samples = bits.mData + (bits.mPos >> 3);
                bits.Skip(3072);
                Intra::CopyPcmSamples(samples, lumaOrigin, view.mStrideY, cbOrigin, crOrigin, view.mStrideCb);
                Residual::SetCounts(counts, 16);
                // Deblocking takes QP 0 for I_PCM; mQpY carries on.
                qpField = 0;
            } else {
                const bool hasResidual = (mb.pattern & 0x7F) != 0;
                if (hasResidual) {
                    Recon::ClearResidual(residual);
                    mb.word |= kH2MbResidual;
                    int32_t delta;
                    if (!bits.Se(delta))
                        return ~addr;
                    if (!Recon::ApplyQpDelta(c.mQpY, delta))
                        return ~addr;
                    if (!Residual::ParseMacroblock(bits, tables, mb.pattern, view.mFieldView, c.mFlags, residual,
                                                   counts, codedMask))
                        return ~addr;
                } else {
                    Residual::SetCounts(counts, 0);
                }
                if (bits.mPos > bits.mLimit)
                    return ~addr;
                if (hasResidual)
                    Recon::ReconstructResidual(residual, mb.pattern, true, c.mQpY, c.mChromaQpIndexOffset,
                                               c.mSecondChromaQpIndexOffset, tables, sliceTables, work);
                const int16_t* res = hasResidual ? residual.mCoefficients.mValues : nullptr;
                Records::UpdateIntraModeEntries(mb.word, c.mFlags, topModes, leftModes);
                Intra::PredictChroma(cbOrigin, crOrigin, view.mStrideCb, mb.mbByte, res);
                if (!(mb.word & kH2MbIntraNxN))
                    Intra::Predict16x16(lumaOrigin, view.mStrideY, int((mb.word >> kH2MbIntra16x16PredModeShift) & 3),
                                        mb.mbByte, res, reinterpret_cast<int16_t*>(c.mScratch));
                else if (mb.pattern & 0x80)
                    Intra::Predict8x8(lumaOrigin, view.mStrideY, mb.blockBytes, res, *c.mIntraShuffles, useShuffles);
                else
                    Intra::Predict4x4(lumaOrigin, view.mStrideY, mb.blockBytes, res, *c.mIntraShuffles, useShuffles);
                qpField = uint32_t(c.mQpY);
            }
            if (mb.pcm)
                Records::UpdateIntraModeEntries(mb.word, c.mFlags, topModes, leftModes);
            WriteIntraMotion(view, mbX, row, tag);
            const uint32_t qpAndFlags = qpField | 0x80u;
            H2MbInfo& info = c.mPicture->mMbInfo[ptrdiff_t(row + 1) * c.mMbStride + mbX + 1];
            Records::StoreMbRecords(c, info, uint16_t(codedMask >> 1), qpAndFlags,
                                    uint16_t((mb.pattern << 8) | mb.info), topSummary);
            const int32_t next = c.mNextMbAddr[addr];
            if (next >= c.mEndMbAddr)
                return next;
            addr = next;
        }
    }

    // An intra macroblock's motion: both lists' words the tag alone, zero vectors.
    static void WriteIntraMotion(const H2StructureView& view, int32_t mbX, int32_t row, H2RefWord tag)
    {
        const ptrdiff_t w = view.mMotionWidth;
        for (int list = 0; list < 2; ++list) {
            H2RefWord* words = view.mRefWords[list] + (2 * (row + 1)) * 2 * w + 2 * (mbX + 1);
            words[0] = words[1] = tag;
            words[2 * w] = words[2 * w + 1] = tag;
            H2PackedMv* mvs = view.mMvs[list] + (4 * (row + 1)) * 4 * w + 4 * (mbX + 1);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    mvs[y * 4 * w + x] = 0;
        }
    }
};
