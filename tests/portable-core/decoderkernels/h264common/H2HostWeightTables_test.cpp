// The host's weight tables, read through the kernels' block weights and
// weighted sum, against the standard's weighted prediction formulas for
// every sample value.
#include "portable-core/decoderkernels/h264common/H2InterSamples.h"
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "tests/support/decoderkernels/h264host/CH2HostWeightTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Samples = H2InterSamples<H2KernelConfig<H2KernelKind::CavlcBSpatial, H2PixelSink, H2ScalarOps>>;

// The kernel's luma (block 0) or Cb (block 8) result for samples s0, s1 of
// the pair (r0, r1).
int Kernel(const CH2HostWeightTables::Table& t, int n0, int r0, int r1, int block, int s0, int s1)
{
    // A reference index r is written as (r + 1) << 6, so index 0 becomes 0x40 and -1 becomes 0,
    // the word of an unused list. Callers pass -1 to get a prediction from one list.
    const H2RefWord w0[4] = {H2RefWord((r0 + 1) << 6), H2RefWord((r0 + 1) << 6), 0, 0};
    const H2RefWord w1[4] = {H2RefWord((r1 + 1) << 6), H2RefWord((r1 + 1) << 6), 0, 0};
    const H2RefWord* words[2] = {w0, w1};
    const H2WeightEntry entry = t.Entry();
    const H2BlockWeights w = Samples::BlockWeights(block, entry, n0, words, 2);
    // Both inputs are constant over the piece, so the first output sample can stand for the
    // result.
    uint8_t a[32], b[32], out[32];
    std::fill(a, a + 32, uint8_t(s0));
    std::fill(b, b + 32, uint8_t(s1));
    H2ScalarOps::WeightPiece(a, b, out, w);
    return out[0];
}

int Clip(int v) { return std::clamp(v, 0, 255); }

TEST(H2HostWeightTables, ExplicitWeightsFollowTheStandardFormulas)
{
    // The fixed seed repeats the same 400 sets of weights in each run.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        H2HostSliceHeader h;
        h.luma_log2_weight_denom = random() % 8;
        h.chroma_log2_weight_denom = random() % 8;
        for (int list = 0; list < 2; ++list) {
            h.weights[list].resize(2);
            for (H2HostSliceHeader::Weight& w : h.weights[list]) {
                // Weights and offsets cover the signed range -128 to 127, so negative products and
                // results that need clipping occur as well.
                w.luma_weight = int(random() % 256) - 128;
                w.luma_offset = int(random() % 256) - 128;
                w.chroma_weight[0] = int(random() % 256) - 128;
                w.chroma_offset[0] = int(random() % 256) - 128;
            }
        }
        // Rounds alternate between P and B; a P table is built with no list 1 references.
        const bool bSlice = round % 2;
        const CH2HostWeightTables::Table t = CH2HostWeightTables::Explicit(h, bSlice, 2, bSlice ? 2 : 0);
        for (int c = 0; c < 2; ++c) {
            const int logWD = int(c == 0 ? h.luma_log2_weight_denom : h.chroma_log2_weight_denom);
            auto w = [&](int list, int r) { return c == 0 ? h.weights[list][r].luma_weight : h.weights[list][r].chroma_weight[0]; };
            auto o = [&](int list, int r) { return c == 0 ? h.weights[list][r].luma_offset : h.weights[list][r].chroma_offset[0]; };
            for (int s = 0; s < 256; s += 5) {
                // The second sample runs against the first, so swapped lists or weights show up in
                // the result.
                const int s1 = 255 - s;
                const int r0 = int(random() % 2), r1 = int(random() % 2);
                // With logWD 0 there is no rounding term, and 1 << (logWD - 1) would be an
                // undefined shift, so that case is computed apart.
                const int single = logWD >= 1 ? ((s * w(0, r0) + (1 << (logWD - 1))) >> logWD) + o(0, r0)
                                              : s * w(0, r0) + o(0, r0);
                ASSERT_EQ(Clip(single), Kernel(t, 2, r0, -1, c == 0 ? 0 : 8, s, s1))
                    << "round " << round << " c " << c << " s " << s;
                if (!bSlice)
                    continue;
                // Two lists share one rounding and shift by one bit more, and the offsets are
                // averaged upwards. Samples 100 and 155 with weights 32, logWD 5 and offsets 3 and
                // 4 give (8160 + 32) >> 6 = 128, plus 4, so 132.
                const int bi = ((s * w(0, r0) + s1 * w(1, r1) + (1 << logWD)) >> (logWD + 1)) +
                               ((o(0, r0) + o(1, r1) + 1) >> 1);
                ASSERT_EQ(Clip(bi), Kernel(t, 2, r0, r1, c == 0 ? 0 : 8, s, s1))
                    << "round " << round << " c " << c << " s " << s;
                // List 1 alone uses the one-list formula with its own sample, weight and offset,
                // which shows that the kernel does not fall back on list 0's.
                const int l1 = logWD >= 1 ? ((s1 * w(1, r1) + (1 << (logWD - 1))) >> logWD) + o(1, r1)
                                          : s1 * w(1, r1) + o(1, r1);
                ASSERT_EQ(Clip(l1), Kernel(t, 2, -1, r1, c == 0 ? 0 : 8, s, s1));
            }
        }
    }
}

TEST(H2HostWeightTables, PSlicesStayWithinSixteenBitsForEveryLegalWeight)
{
    H2HostSliceHeader h;
    h.luma_log2_weight_denom = 1;
    h.chroma_log2_weight_denom = 7;
    h.weights[0].resize(1);
    // These are the extremes for a single product: 255 x -128 = -32640 and 255 x 127 = 32385, and
    // both fit in 16 signed bits, so the wide path is not needed.
    h.weights[0][0].luma_weight = -128;
    h.weights[0][0].chroma_weight[0] = 127;
    const CH2HostWeightTables::Table t = CH2HostWeightTables::Explicit(h, false, 1, 0);
    // 0x40 is reference 0 in the word form used by Kernel, and the zero words of w1 leave list 1
    // unused.
    const H2RefWord w0[4] = {0x40, 0x40, 0x40, 0x40}, w1[4] = {};
    const H2RefWord* words[2] = {w0, w1};
    const H2WeightEntry entry = t.Entry();
    EXPECT_FALSE(Samples::BlockWeights(0, entry, 1, words, 2).mWide);
    EXPECT_FALSE(Samples::BlockWeights(8, entry, 1, words, 2).mWide);
    // For a P slice the stored shift is one less than the denominator's logarithm: 1 becomes 0 and
    // 7 becomes 6.
    EXPECT_EQ(0, t.lumaShift);
    EXPECT_EQ(6, t.chromaShift);
}

TEST(H2HostWeightTables, ImplicitWeightsAndDistanceScaling)
{
    // The arguments are the picture order counts of the current picture, the list 0 and the list 1
    // reference. Here tb = 2 and td = 4, so tx = (16384 + 2) / 4 = 4096 and the factor is (2 x
    // 4096 + 32) >> 6 = 128.
    EXPECT_EQ(128, CH2HostWeightTables::DistScaleFactor(2, 0, 4));
    EXPECT_EQ(256, CH2HostWeightTables::DistScaleFactor(4, 0, 4));
    EXPECT_EQ(1023, CH2HostWeightTables::DistScaleFactor(100, 0, 2));  // clipped
    // The temporal scale is the factor times 32. A long-term list 0 reference or two equal order
    // counts give 8192 = 32 x 256, the scale that leaves a vector unchanged.
    EXPECT_EQ(32 * 128, CH2HostWeightTables::TemporalDistScale(2, {0, false}, {4, false}));
    EXPECT_EQ(8192, CH2HostWeightTables::TemporalDistScale(2, {0, true}, {4, false}));
    EXPECT_EQ(8192, CH2HostWeightTables::TemporalDistScale(2, {4, false}, {4, false}));

    // Current at 2 between 0 and 8: w1 = 64 >> 2 = 16, w0 = 48; a long-term
    // reference gives (32, 32).
    const CH2HostWeightTables::Table t =
        CH2HostWeightTables::Implicit(2, {{0, false}, {0, true}}, {{8, false}});
    for (int s = 0; s < 256; s += 3) {
        const int s1 = 255 - s;
        EXPECT_EQ(Clip((48 * s + 16 * s1 + 32) >> 6), Kernel(t, 2, 0, 0, 0, s, s1)) << s;
        // Equal weights of 32 reduce to the plain average: (32s + 32s1 + 32) >> 6 equals (s + s1 +
        // 1) >> 1.
        EXPECT_EQ((s + s1 + 1) >> 1, Kernel(t, 2, 1, 0, 8, s, s1)) << s;
        // Implicit weights apply to pairs; with one list the sample must come through unchanged.
        EXPECT_EQ(s, Kernel(t, 2, 0, -1, 0, s, s1));
        EXPECT_EQ(s1, Kernel(t, 2, -1, 0, 8, s, s1));
    }
}

TEST(H2HostWeightTables, DefaultTableGivesTheDefaultPrediction)
{
    // The lists have different lengths, 2 and 3, and the pair (1, 2) reads the last reference of
    // each.
    const CH2HostWeightTables::Table t = CH2HostWeightTables::Default(2, 3);
    for (int s = 0; s < 256; s += 7) {
        const int s1 = 255 - s;
        EXPECT_EQ((s + s1 + 1) >> 1, Kernel(t, 2, 1, 2, 0, s, s1));
        EXPECT_EQ(s, Kernel(t, 2, 1, -1, 8, s, s1));
        EXPECT_EQ(s1, Kernel(t, 2, -1, 2, 0, s, s1));
    }
}

// A table of only inferred weights needs no weighted piece: its pairs give
// the copy or the average the unweighted path gives, for every sample pair.
TEST(H2HostWeightTables, InferredExplicitWeightsLeaveThePiecesUnweighted)
{
    for (const bool bSlice : {false, true}) {
        SCOPED_TRACE(bSlice ? "B" : "P");
        H2HostSliceHeader h;
        h.luma_log2_weight_denom = 5;
        h.chroma_log2_weight_denom = 3;
        for (int list = 0; list < 2; ++list)
            for (int r = 0; r < 2; ++r) {
                H2HostSliceHeader::Weight w;
                // An inferred weight is 1 << denominator with offset 0: 1 << 5 = 32 for luma and 1
                // << 3 = 8 for chroma.
                w.luma_weight = 32;
                w.chroma_weight[0] = w.chroma_weight[1] = 8;
                h.weights[list].push_back(w);
            }
        const int n1 = bSlice ? 2 : 0;
        CH2HostWeightTables::Table t = CH2HostWeightTables::Explicit(h, bSlice, 2, n1);
        EXPECT_EQ(t.weightedPieces, 0);
        // Kernel runs the weighted sum even though no piece asks for it, so equality here shows
        // that skipping it changes no sample.
        for (int s0 = 0; s0 < 256; s0 += 5)
            for (int s1 = 0; s1 < 256; s1 += 7) {
                EXPECT_EQ(Kernel(t, 2, 1, -1, 0, s0, s1), s0);
                EXPECT_EQ(Kernel(t, 2, 0, -1, 8, s0, s1), s0);
                if (bSlice) {
                    EXPECT_EQ(Kernel(t, 2, 1, 0, 0, s0, s1), (s0 + s1 + 1) >> 1);
                }
            }
        // One coded offset anywhere makes every piece weighted.
        h.weights[bSlice ? 1 : 0][1].chroma_offset[1] = 1;
        t = CH2HostWeightTables::Explicit(h, bSlice, 2, n1);
        EXPECT_EQ(t.weightedPieces, 0xFFF);
    }
}

}  // namespace
