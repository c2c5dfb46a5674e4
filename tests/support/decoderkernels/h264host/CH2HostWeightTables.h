#pragma once

#include "portable-core/decoderkernels/h264common/H2WeightEntry.h"
#include "portable-core/decoderkernels/h264common/H2WeightPair.h"
#include "tests/support/decoderkernels/h264host/H2HostSliceHeader.h"

#include <cstdint>
#include <vector>

// The weight tables of a slice in the kernels' form t = (w0 s0 + w1 s1) >> s,
// (t + 1) >> 1, plus the offset: default, explicit and implicit weighted
// prediction, pair (refIdxL0 + 1) + (refIdxL1 + 1) x (n0 + 1).
class CH2HostWeightTables {
public:
    struct Table {
        std::vector<H2WeightPair> pairs;
        int8_t lumaShift = 0;
        int8_t chromaShift = 0;
        uint16_t weightedPieces = 0;
        H2WeightEntry Entry() const { return {pairs.data(), lumaShift, chromaShift, weightedPieces, {}}; }
    };
    // A reference as implicit weights and direct scaling see it.
    struct RefPoc {
        int32_t poc;
        bool longTerm;
    };

    // (1, 1), (2, 0), (0, 2) with shift 0 and no weighted piece: the table a
    // macroblock with mixed chroma reads when weighting is off.
    static Table Default(int n0, int n1);
    // pred_weight_table of the header; P slices (bSlice false) use (w, 0)
    // with shift logWD - 1 (logWD 0: (2w, 0), shift 0), which keeps every
    // legal weight within 16-bit lanes.
    static Table Explicit(const H2HostSliceHeader& header, bool bSlice, int n0, int n1);
    // weighted_bipred_idc 2: weights from the distances, shift 5.
    static Table Implicit(int32_t currPoc, const std::vector<RefPoc>& list0, const std::vector<RefPoc>& list1);

    // The explicit table of n0 x n1 frame references laid out for the
    // 2 n0 x 2 n1 field references of MBAFF field macroblocks: field
    // reference r takes frame entry r >> 1.
    static Table FieldReindexed(const Table& table, int n0, int n1);

    // DistScaleFactor of the standard from the three picture order counts,
    // clipped to -1024..1023 (no long-term rule).
    static int32_t DistScaleFactor(int32_t currPoc, int32_t poc0, int32_t poc1);
    // 32 x DistScaleFactor for temporal direct: 256 where the list-0
    // reference is long-term or both references have the same order count.
    static int16_t TemporalDistScale(int32_t currPoc, const RefPoc& ref0, const RefPoc& ref1);

    // Three signed 10-bit offsets packed as the kernels read them.
    static uint32_t PackOffsets(int32_t y, int32_t cb, int32_t cr);
};
