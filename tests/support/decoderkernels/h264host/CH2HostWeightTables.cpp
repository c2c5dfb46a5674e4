/*
 * Builds the prediction weight tables of a slice, with one entry for each pair of list 0 and list
 * 1 reference indexes, where -1 means that the list is not used. Default, explicit and implicit
 * weighting fill the same layout, so a lookup needs no knowledge of the mode. The weights count at
 * the table's shift plus one: 64 in total at shift 5 is a gain of 1. The distance scaling from
 * picture order counts serves the implicit weights and the temporal direct scale.
 */
#include "tests/support/decoderkernels/h264host/CH2HostWeightTables.h"

#include <algorithm>
#include <cstdlib>

namespace {

// r0 runs fastest, and the + 1 makes room for -1. With n0 = 2, the pair (1, 0) is at 2 + 1 * 3 =
// 5, and (-1, -1) is entry 0.
H2WeightPair& PairAt(CH2HostWeightTables::Table& t, int n0, int r0, int r1)
{
    return t.pairs[size_t((r0 + 1) + (r1 + 1) * (n0 + 1))];
}

}  // namespace

// Ten bits each in two's complement, so -512 to 511 survive; the masks keep a negative offset out
// of its neighbours. (-1, 2, 0) packs to 0x3FF | 0x800 = 0xBFF.
uint32_t CH2HostWeightTables::PackOffsets(int32_t y, int32_t cb, int32_t cr)
{
    return (uint32_t(y) & 0x3FF) | ((uint32_t(cb) & 0x3FF) << 10) | ((uint32_t(cr) & 0x3FF) << 20);
}

CH2HostWeightTables::Table CH2HostWeightTables::Default(int n0, int n1)
{
    Table t;
    t.pairs.assign(size_t((n0 + 1) * (n1 + 1)), H2WeightPair{});
    for (int r1 = -1; r1 < n1; ++r1)
        for (int r0 = -1; r0 < n0; ++r0) {
            // The weights sum to 2: 1 and 1 for two lists, 2 for a single one. The unused pair
            // (-1, -1) gets zeros.
            const int16_t w0 = r0 < 0 ? 0 : r1 < 0 ? 2 : 1, w1 = r1 < 0 ? 0 : r0 < 0 ? 2 : 1;
            PairAt(t, n0, r0, r1) = {w0, w1, w0, w1, w0, w1, 0};
        }
    return t;
}

CH2HostWeightTables::Table CH2HostWeightTables::Explicit(const H2HostSliceHeader& header, bool bSlice, int n0, int n1)
{
    Table t;
    t.pairs.assign(size_t((n0 + 1) * (n1 + 1)), H2WeightPair{});
    const int logWD[2] = {int(header.luma_log2_weight_denom), int(header.chroma_log2_weight_denom)};
    // P slices: one list, (w, 0) with shift logWD - 1 where logWD allows.
    const bool halve[2] = {!bSlice && logWD[0] >= 1, !bSlice && logWD[1] >= 1};
    t.lumaShift = int8_t(halve[0] ? logWD[0] - 1 : logWD[0]);
    t.chromaShift = int8_t(halve[1] ? logWD[1] - 1 : logWD[1]);
    t.weightedPieces = 0xFFF;
    // Read without a look at the weight flags, so the header must hold the inferred weight and
    // offset where a flag is 0, and an entry for every index below n0 (and n1 in B slices).
    auto weight = [&](int list, int refIdx, int c) -> int32_t {
        const H2HostSliceHeader::Weight& w = header.weights[list][size_t(refIdx)];
        return c == 0 ? w.luma_weight : w.chroma_weight[c - 1];
    };
    auto offset = [&](int list, int refIdx, int c) -> int32_t {
        const H2HostSliceHeader::Weight& w = header.weights[list][size_t(refIdx)];
        return c == 0 ? w.luma_offset : w.chroma_offset[c - 1];
    };
    // P slices fill only the r1 = -1 row; other rows keep their initial value.
    for (int r1 = -1; r1 < (bSlice ? n1 : 0); ++r1)
        for (int r0 = -1; r0 < n0; ++r0) {
            if (r0 < 0 && r1 < 0)
                continue;
            int16_t w[3][2];
            int32_t o[3];
            for (int c = 0; c < 3; ++c) {
                const int k = c == 0 ? 0 : 1;
                if (r0 >= 0 && r1 >= 0) {
                    w[c][0] = int16_t(weight(0, r0, c));
                    w[c][1] = int16_t(weight(1, r1, c));
                    // The mean of both offsets, rounded up: 3 and 4 give 4.
                    o[c] = (offset(0, r0, c) + offset(1, r1, c) + 1) >> 1;
                } else {
                    const int list = r0 >= 0 ? 0 : 1, refIdx = r0 >= 0 ? r0 : r1;
                    // Same gain by two routes: with a denominator of 5, weight 40 becomes 80 at
                    // shift 5 in a B slice and 40 at shift 4 in a P slice. At denominator 0 the
                    // shift cannot drop, so P doubles as well.
                    const int16_t single = int16_t(weight(list, refIdx, c) * (halve[k] ? 1 : 2));
                    w[c][list] = single;
                    w[c][1 - list] = 0;
                    o[c] = offset(list, refIdx, c);
                }
            }
            PairAt(t, n0, r0, r1) = {w[0][0], w[0][1], w[1][0], w[1][1], w[2][0], w[2][1],
                                     PackOffsets(o[0], o[1], o[2])};
        }
    // A table of nothing but the inferred weights (2^logWD, offset 0) gives
    // exactly the default prediction: no piece needs the weighted path.
    bool inferred = true;
    for (int list = 0; list < (bSlice ? 2 : 1); ++list)
        for (int refIdx = 0; refIdx < (list == 0 ? n0 : n1); ++refIdx)
            for (int c = 0; c < 3; ++c)
                inferred = inferred && weight(list, refIdx, c) == (1 << logWD[c == 0 ? 0 : 1]) &&
                           offset(list, refIdx, c) == 0;
    if (inferred)
        t.weightedPieces = 0;
    return t;
}

// For field macroblocks of a frame: field indexes 2i and 2i + 1 share the weights of frame index
// i, and -1 stays -1. n0 and n1 must be those the table was built with, as n0 gives its row
// stride.
CH2HostWeightTables::Table CH2HostWeightTables::FieldReindexed(const Table& table, int n0, int n1)
{
    Table t = table;
    const int n0Out = 2 * n0, n1Out = 2 * n1;
    t.pairs.assign(size_t((n0Out + 1) * (n1Out + 1)), H2WeightPair{});
    for (int r1 = -1; r1 < n1Out; ++r1)
        for (int r0 = -1; r0 < n0Out; ++r0) {
            const int f0 = r0 >= 0 ? r0 >> 1 : r0, f1 = r1 >= 0 ? r1 >> 1 : r1;
            PairAt(t, n0Out, r0, r1) = table.pairs[size_t((f0 + 1) + (f1 + 1) * (n0 + 1))];
        }
    return t;
}

// Position of the current picture between two references, with 256 as the full distance. For POC 2
// between 0 and 4: tb 2, td 4, tx 4096, result 128. Equal reference POCs return 256 before the
// division by td.
int32_t CH2HostWeightTables::DistScaleFactor(int32_t currPoc, int32_t poc0, int32_t poc1)
{
    const int32_t tb = std::clamp(currPoc - poc0, -128, 127);
    const int32_t td = std::clamp(poc1 - poc0, -128, 127);
    if (td == 0)
        return 256;
    const int32_t tx = (16384 + std::abs(td / 2)) / td;
    return std::clamp((tb * tx + 32) >> 6, -1024, 1023);
}

// 32 times the factor; the clamp to -1024..1023 makes the product just fit an int16_t.
int16_t CH2HostWeightTables::TemporalDistScale(int32_t currPoc, const RefPoc& ref0, const RefPoc& ref1)
{
    if (ref0.longTerm || ref1.poc - ref0.poc == 0)
        return int16_t(32 * 256);
    return int16_t(32 * DistScaleFactor(currPoc, ref0.poc, ref1.poc));
}

CH2HostWeightTables::Table CH2HostWeightTables::Implicit(int32_t currPoc, const std::vector<RefPoc>& list0,
                                                         const std::vector<RefPoc>& list1)
{
    const int n0 = int(list0.size()), n1 = int(list1.size());
    Table t;
    t.pairs.assign(size_t((n0 + 1) * (n1 + 1)), H2WeightPair{});
    t.lumaShift = t.chromaShift = 5;
    t.weightedPieces = 0xFFF;
    for (int r1 = -1; r1 < n1; ++r1)
        for (int r0 = -1; r0 < n0; ++r0) {
            int16_t w0, w1;
            if (r0 < 0 || r1 < 0) {
                // One list: the default prediction at shift 5.
                w0 = r0 < 0 ? 0 : 64;
                w1 = r1 < 0 ? 0 : 64;
            } else {
                const RefPoc& a = list0[size_t(r0)];
                const RefPoc& b = list1[size_t(r1)];
                // For POC 1 between 0 and 4 the factor is 64, so scale is 16 and the weights are
                // 48 and 16: the nearer reference counts more. Equal weights replace results
                // outside -64..128, and long-term references, whose POC distance is no measure
                // here.
                const int32_t scale = DistScaleFactor(currPoc, a.poc, b.poc) >> 2;
                if (b.poc - a.poc == 0 || a.longTerm || b.longTerm || scale < -64 || scale > 128) {
                    w0 = w1 = 32;
                } else {
                    w0 = int16_t(64 - scale);
                    w1 = int16_t(scale);
                }
            }
            PairAt(t, n0, r0, r1) = {w0, w1, w0, w1, w0, w1, 0};
        }
    return t;
}
