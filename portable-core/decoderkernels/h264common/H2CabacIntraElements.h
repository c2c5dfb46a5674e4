#pragma once

#include "portable-core/decoderkernels/h264common/H2ApplyQpDelta.h"
#include "portable-core/decoderkernels/h264common/H2MbSummary.h"

#include <cstdint>

// The CABAC elements of the intra macroblock layer that need no more than
// their neighbours' summary bytes: mb_field_decoding_flag, the I mb_type,
// transform_size_8x8_flag, the intra prediction mode pair,
// intra_chroma_pred_mode and mb_qp_delta. Engine is any CABAC engine form.
template <class Engine>
class H2CabacIntraElements {
public:
    // ctxIdx 70..72: the left and above pairs that are available field pairs.
    static uint32_t FieldFlag(Engine& engine, uint32_t infoA, uint32_t infoB)
    {
        return engine.H2CabacDecodeDecision(70 + FieldPair(infoA) + FieldPair(infoB));
    }

    // mb_type of an I slice walked down the caller's tree (node v has
    // children 2v and 2v + 1; an entry is mb_type + 1 at a complete bin
    // string). -1 when seven bins form no mb_type.
    static int32_t MbTypeI(Engine& engine, const uint8_t* tree, uint32_t infoA, uint32_t infoB)
    {
        uint32_t node = 2 + engine.H2CabacDecodeDecision(3 + NotNxN(infoA) + NotNxN(infoB));
        if (tree[node])
            return int32_t(tree[node]) - 1;
        node = 2 * node + engine.H2CabacDecodeTerminate();
        if (tree[node])
            return int32_t(tree[node]) - 1;
        uint32_t bin3 = 0;
        for (int k = 2; k <= 6; ++k) {
            int ctxIdx;
            switch (k) {
            case 2: ctxIdx = 6; break;
            case 3: ctxIdx = 7; break;
            case 4: ctxIdx = bin3 ? 8 : 9; break;
            case 5: ctxIdx = bin3 ? 9 : 10; break;
            default: ctxIdx = 10; break;
            }
            const uint32_t bin = engine.H2CabacDecodeDecision(ctxIdx);
            if (k == 3)
                bin3 = bin;
            node = 2 * node + bin;
            if (tree[node])
                return int32_t(tree[node]) - 1;
        }
        return -1;
    }

    // ctxIdx 399..401: available neighbours with transform_size_8x8_flag.
    static uint32_t Transform8x8Flag(Engine& engine, uint32_t infoA, uint32_t patternA, uint32_t infoB,
                                     uint32_t patternB)
    {
        const uint32_t a = !(infoA & kH2SummaryNotAvailable) && (patternA & 0x80);
        const uint32_t b = !(infoB & kH2SummaryNotAvailable) && (patternB & 0x80);
        return engine.H2CabacDecodeDecision(int(399 + a + b));
    }

    // prev_intra_pred_mode_flag and rem_intra_pred_mode against predMode.
    static uint32_t PredMode(Engine& engine, uint32_t predMode)
    {
        if (engine.H2CabacDecodeDecision(68))
            return predMode;
        uint32_t rem = engine.H2CabacDecodeDecision(69);
        rem |= engine.H2CabacDecodeDecision(69) << 1;
        rem |= engine.H2CabacDecodeDecision(69) << 2;
        return rem < predMode ? rem : rem + 1;
    }

    // intra_chroma_pred_mode, truncated unary with cMax 3.
    static uint32_t ChromaPredMode(Engine& engine, uint32_t infoA, uint32_t infoB)
    {
        if (!engine.H2CabacDecodeDecision(int(64 + ChromaCoded(infoA) + ChromaCoded(infoB))))
            return 0;
        if (!engine.H2CabacDecodeDecision(67))
            return 1;
        return engine.H2CabacDecodeDecision(67) ? 3 : 2;
    }

    // mb_qp_delta; bit 0 of history says the previous macroblock decoded no
    // non-zero delta. False on a 53rd one bin or a value outside -26..25.
    static bool QpDelta(Engine& engine, uint8_t& history, int32_t& qpY)
    {
        uint32_t k = 0;
        if (engine.H2CabacDecodeDecision(61 - (history & 1))) {
            k = 1;
            int ctxIdx = 62;
            while (engine.H2CabacDecodeDecision(ctxIdx)) {
                if (++k > 52)
                    return false;
                ctxIdx = 63;
            }
        }
        if (k == 0)
            return true;
        const int32_t delta = (k & 1) ? int32_t((k + 1) / 2) : -int32_t(k / 2);
        history = 0;
        return H2ApplyQpDelta(qpY, delta);
    }

    // coded_block_pattern of an I_NxN or inter macroblock: the four luma
    // prefix bins, then the chroma suffix; returns luma | chroma << 4.
    // outsideA holds condTermFlagA of b8 0 (bit 0) and b8 2 (bit 1), from
    // LumaCond of the neighbouring blocks (in MBAFF frames the caller picks
    // them); outsideB condTermFlagB of b8 0 and b8 1. chromaA, chromaB:
    // ChromaCond of bin 0 (bit 0) and bin 1 (bit 1).
    static uint32_t CodedBlockPattern(Engine& engine, uint32_t outsideA, uint32_t outsideB, uint32_t chromaA,
                                      uint32_t chromaB)
    {
        const uint32_t b0 = engine.H2CabacDecodeDecision(int(73 + (outsideA & 1) + 2 * (outsideB & 1)));
        const uint32_t b1 = engine.H2CabacDecodeDecision(int(73 + (b0 ^ 1) + 2 * ((outsideB >> 1) & 1)));
        const uint32_t b2 = engine.H2CabacDecodeDecision(int(73 + ((outsideA >> 1) & 1) + 2 * (b0 ^ 1)));
        const uint32_t b3 = engine.H2CabacDecodeDecision(int(73 + (b2 ^ 1) + 2 * (b1 ^ 1)));
        const uint32_t luma = b0 | b1 << 1 | b2 << 2 | b3 << 3;
        if (!engine.H2CabacDecodeDecision(int(77 + (chromaA & 1) + 2 * (chromaB & 1))))
            return luma;
        const uint32_t chroma =
            1 + engine.H2CabacDecodeDecision(int(81 + ((chromaA >> 1) & 1) + 2 * ((chromaB >> 1) & 1)));
        return luma | chroma << 4;
    }

    // condTermFlag of a luma prefix bin from block b8 of a neighbour outside
    // the macroblock: 1 when it is available, not I_PCM and that block has
    // no coded residual.
    static uint32_t LumaCond(uint32_t info, uint32_t pattern, int b8)
    {
        if ((info & kH2SummaryNotAvailable) || IsPcm(info))
            return 0;
        return ((pattern >> b8) & 1) ^ 1;
    }

    // Both chroma conditions of a neighbour: bin 0 (bit 0) when it has
    // chroma residual, bin 1 (bit 1) when its CodedBlockPatternChroma is 2;
    // an I_PCM neighbour counts for both, a skipped one for neither.
    static uint32_t ChromaCond(uint32_t info, uint32_t pattern)
    {
        if (info & kH2SummaryNotAvailable)
            return 0;
        if (IsPcm(info))
            return 3;
        if (info & kH2SummarySkipped)
            return 0;
        const uint32_t chroma = (pattern >> 4) & 3;
        return (chroma != 0 ? 1u : 0u) | (chroma == 2 ? 2u : 0u);
    }

private:
    static bool IsPcm(uint32_t info)
    {
        return (info & (kH2SummaryClassNxN | kH2SummaryClassPcm)) == kH2SummaryClassPcm;
    }
    static uint32_t FieldPair(uint32_t info) { return !(info & kH2SummaryNotAvailable) && (info & kH2SummaryField); }
    static uint32_t NotNxN(uint32_t info)
    {
        if (info & kH2SummaryNotAvailable)
            return 0;
        return (info & (kH2SummaryClassNxN | kH2SummaryClassPcm)) != kH2SummaryClassNxN;
    }
    static uint32_t ChromaCoded(uint32_t info)
    {
        if (info & (kH2SummaryNotAvailable | kH2SummaryChromaDc))
            return 0;
        if (!(info & kH2SummaryIntraChroma))
            return 0;
        return (info & (kH2SummaryClassNxN | kH2SummaryClassPcm)) != kH2SummaryClassPcm;
    }
};
