#pragma once

#include "portable-core/decoderkernels/h264common/H2MbSummary.h"
#include "portable-core/decoderkernels/h264common/H2MotionWords.h"

#include <cstdint>

// The CABAC elements that only P and B slices carry: mb_skip_flag, the P and
// B mb_type prefixes with the intra suffix, sub_mb_type, ref_idx and one mvd
// component. The binarisations are walked down the caller's trees (node v
// has children 2v and 2v + 1; an entry is the value + 1 at a complete bin
// string). Engine is any CABAC engine form.
template <class Engine>
class H2CabacInterElements {
public:
    // condTermFlag of mb_skip_flag: an available macroblock that is not skipped.
    static uint32_t Coded(uint32_t info) { return (info & (kH2SummaryNotAvailable | kH2SummarySkipped)) == 0; }

    // mb_skip_flag; base 11 in P slices, 24 in B slices.
    static uint32_t SkipFlag(Engine& engine, int base, uint32_t infoA, uint32_t infoB)
    {
        return engine.H2CabacDecodeDecision(base + int(Coded(infoA) + Coded(infoB)));
    }

    // The P mb_type prefix: 0..3, 5 for an intra macroblock, -1 without a leaf.
    static int32_t MbTypeP(Engine& engine, const uint8_t* tree)
    {
        uint32_t node = 2 + engine.H2CabacDecodeDecision(14);
        if (tree[node])
            return int32_t(tree[node]) - 1;
        const uint32_t b1 = engine.H2CabacDecodeDecision(15);
        node = 2 * node + b1;
        if (tree[node])
            return int32_t(tree[node]) - 1;
        node = 2 * node + engine.H2CabacDecodeDecision(b1 ? 17 : 16);
        return tree[node] ? int32_t(tree[node]) - 1 : -1;
    }

    // The B mb_type prefix: 0..22, 23 for an intra macroblock, -1 without a
    // leaf. Bin 0 counts the available neighbours that are neither skipped
    // nor B_Direct_16x16.
    static int32_t MbTypeB(Engine& engine, const uint8_t* tree, uint32_t infoA, uint32_t infoB)
    {
        uint32_t node = 2 + engine.H2CabacDecodeDecision(27 + int(NotDirect(infoA) + NotDirect(infoB)));
        if (tree[node])
            return int32_t(tree[node]) - 1;
        const uint32_t b1 = engine.H2CabacDecodeDecision(30);
        node = 2 * node + b1;
        for (int k = 2; k <= 6; ++k) {
            if (tree[node])
                return int32_t(tree[node]) - 1;
            node = 2 * node + engine.H2CabacDecodeDecision(k == 2 && b1 ? 31 : 32);
        }
        return tree[node] ? int32_t(tree[node]) - 1 : -1;
    }

    // The intra suffix of a P (first 17) or B (first 32) mb_type: the I-slice
    // mb_type, or -1 when seven bins reach no leaf of the I tree.
    static int32_t IntraSuffix(Engine& engine, const uint8_t* tree, int first)
    {
        uint32_t node = 2 + engine.H2CabacDecodeDecision(first);
        if (tree[node])
            return int32_t(tree[node]) - 1;
        node = 2 * node + engine.H2CabacDecodeTerminate();
        uint32_t b3 = 0;
        for (int k = 2; k <= 6; ++k) {
            if (tree[node])
                return int32_t(tree[node]) - 1;
            const int ctxIdx = k == 2 ? first + 1 : k == 3 ? first + 2 : k == 4 ? (b3 ? first + 2 : first + 3) : first + 3;
            const uint32_t bin = engine.H2CabacDecodeDecision(ctxIdx);
            if (k == 3)
                b3 = bin;
            node = 2 * node + bin;
        }
        return tree[node] ? int32_t(tree[node]) - 1 : -1;
    }

    // sub_mb_type of a P quadrant: 0..3, or -1.
    static int32_t SubMbTypeP(Engine& engine, const uint8_t* tree)
    {
        uint32_t node = 1;
        for (int k = 0; k < 3; ++k) {
            node = 2 * node + engine.H2CabacDecodeDecision(21 + k);
            if (tree[node])
                return int32_t(tree[node]) - 1;
        }
        return -1;
    }

    // sub_mb_type of a B quadrant: 0..12, or -1.
    static int32_t SubMbTypeB(Engine& engine, const uint8_t* tree)
    {
        uint32_t node = 2 + engine.H2CabacDecodeDecision(36);
        if (tree[node])
            return int32_t(tree[node]) - 1;
        const uint32_t b1 = engine.H2CabacDecodeDecision(37);
        node = 2 * node + b1;
        for (int k = 2; k <= 5; ++k) {
            if (tree[node])
                return int32_t(tree[node]) - 1;
            node = 2 * node + engine.H2CabacDecodeDecision(k == 2 && b1 ? 38 : 39);
        }
        return tree[node] ? int32_t(tree[node]) - 1 : -1;
    }

    // condTermFlag of ref_idx from a neighbour word: same slice, not written
    // by direct prediction, refIdx above t - 1 (t 2 for a frame macroblock
    // reading a field macroblock's word in MBAFF frames).
    static uint32_t RefCond(H2RefWord word, H2RefWord tag, bool frameMb)
    {
        if ((word & 0x1F) != (tag & 0x0F))
            return 0;
        const int t = frameMb && (word & 0x20) ? 2 : 1;
        return (int32_t(word) >> 6) > t;
    }

    // ref_idx, unary, with bound (num_ref_idx_active_minus1, MBAFF-adjusted):
    // the index, or -1 when it would exceed the bound.
    static int32_t RefIdx(Engine& engine, uint32_t bound, uint32_t condA, uint32_t condB)
    {
        if (bound == 0)
            return 0;
        int ctxIdx = 54 + int(condA + 2 * condB);
        uint32_t refIdx = 0;
        while (engine.H2CabacDecodeDecision(ctxIdx)) {
            if (refIdx == bound)
                return -1;
            ++refIdx;
            ctxIdx = refIdx == 1 ? 58 : 59;
        }
        return int32_t(refIdx);
    }

    // One mvd component against absA + absB of the stored neighbours; base
    // 40 horizontal, 47 vertical. False on a sixteenth one bin in the
    // suffix's Exp-Golomb prefix.
    static bool Mvd(Engine& engine, int base, uint32_t sumAbs, int32_t& value)
    {
        const int inc = sumAbs < 3 ? 0 : sumAbs <= 32 ? 1 : 2;
        value = 0;
        if (!engine.H2CabacDecodeDecision(base + inc))
            return true;
        int32_t magnitude = 1;
        while (magnitude < 9 && engine.H2CabacDecodeDecision(base + (magnitude < 4 ? 2 + magnitude : 6)))
            ++magnitude;
        if (magnitude == 9) {
            int k = 3;
            while (engine.H2CabacDecodeBypass()) {
                if (k > 17)
                    return false;
                ++k;
            }
            const int32_t high = int32_t(1) << k;
            uint32_t v = 0;
            while (k-- > 0)
                v = (v << 1) | engine.H2CabacDecodeBypass();
            magnitude = high + int32_t(v) + 1;
        }
        value = engine.H2CabacDecodeBypass() ? -magnitude : magnitude;
        return true;
    }

private:
    static uint32_t NotDirect(uint32_t info)
    {
        if (info & (kH2SummaryNotAvailable | kH2SummarySkipped))
            return 0;
        return (info & (kH2SummaryClassNxN | kH2SummaryClassPcm)) != (kH2SummaryClassNxN | kH2SummaryClassPcm);
    }
};
