#pragma once

#include "portable-core/decoderkernels/h264back/H2BackMbPosition.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"
#include "portable-core/decoderkernels/h264common/H2IntraPrediction.h"
#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"

#include <cassert>
#include <cstdint>

// The intra step of the back-end kernels: an intra macroblock is predicted
// from its constructed neighbours and completed with its residual, chroma
// first, then luma (Intra16x16, the sixteen 4x4 blocks or the four 8x8
// blocks, each stored before the next is predicted). The prediction is the
// single-pass decoder's intra layer over the same mask table; `OpsT` is its
// scalar or vector sample arithmetic. Inter macroblocks are passed over.
template <class OpsT>
struct H2BackIntraStep {
    using Ops = OpsT;
    static constexpr bool kInter = false;

    // Where the Intra16x16 plane prediction keeps its row of 16 values: past
    // the inter kernels' prediction area.
    static constexpr int32_t kPlaneRowOffset = H2BackParams::kH2BackScratchBytes - 32;

    void operator()(H2BackParams* params, const H2BackMbRecord* record, const H2BackMotionRecord*,
                    const H2BackMbPosition& position)
    {
        if (record->flags & kH2BackMbIntra)
            Reconstruct(params, record, position);
    }

    static void Reconstruct(const H2BackParams* params, const H2BackMbRecord* record,
                            const H2BackMbPosition& position)
    {
        using Prediction = H2IntraPrediction<H2BackIntraStep>;
        const uint32_t flags = record->flags;
        const H2BackPlaneSet& planes = *position.planes;
        // A record without residual spans four slots: nothing behind them is
        // read, also for an Intra16x16 macroblock that ought to carry one.
        const int16_t* residual =
            (flags & kH2BackMbResidual) ? record->residual.mCoefficients.mValues : nullptr;

        uint8_t chromaByte = record->chromaMode;
        if ((chromaByte & 15) > 3)
            chromaByte &= 0xF0;  // modes 4 to 15 predict as DC
        Prediction::H2PredictIntraChroma(position.cb, position.cr, planes.chromaStride, chromaByte, residual);

        if ((flags & kH2BackMbIntraNxN) == 0) {
            auto* planeRow = reinterpret_cast<int16_t*>(params->scratch + kPlaneRowOffset);
            Prediction::H2PredictIntra16x16(position.luma, planes.lumaStride, int((flags >> 15) & 3),
                                            record->chromaMode, residual, planeRow);
            return;
        }
        assert((reinterpret_cast<uintptr_t>(params->intraShuffleTable) & 15) == 0);
        const auto& shuffles = *reinterpret_cast<const H2IntraShuffleTable*>(params->intraShuffleTable);
        const bool useShuffles = (params->pictureFlags & kH2BackPictureShuffle) != 0;
        if (record->cbpSummary & 0x80)
            Prediction::H2PredictIntra8x8(position.luma, planes.lumaStride, record->intraModes, residual, shuffles,
                                          useShuffles);
        else
            Prediction::H2PredictIntra4x4(position.luma, planes.lumaStride, record->intraModes, residual, shuffles,
                                          useShuffles);
    }
};
