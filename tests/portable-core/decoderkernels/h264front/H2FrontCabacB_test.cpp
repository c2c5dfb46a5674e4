// The CABAC B kernels of the front end on slices of encoder-written bins,
// set up from a fixture's parameter sets: the mb_type contexts its
// neighbours choose (B_Direct_16x16 above and B_Skip left count as not
// there, two B_L0_16x16 neighbours both count) and ref_idx_l1's unary bins
// against the largest index. Every context variable ends in the encoder's
// state only when the kernel took the bins in that order, each through its
// ctxIdx.
#include "portable-core/decoderkernels/h264common/H2CabacStateRow.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceMutation.h"
#include "tests/support/decoderkernels/h264host/H2HostBinSlice.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

constexpr int kTerminate = kH2HostTerminateBin;

using Bin = H2HostBin;

// The first CABAC B slice of the fixture, its data replaced by the bins
// (closed by end_of_slice_flag 1), starting at mbAddr; the encoder's final
// contexts are kept.
struct BinSlice {
    H2HostPreparedSlice slice;
    int frameHeightInMbs = 0;
    std::array<uint8_t, kH2CabacContextCount> contexts{};

    BinSlice(int32_t mbAddr, int32_t maxRefIdxL1, const std::vector<Bin>& bins)
    {
        const auto samples =
            CH2HostSliceMutation::Samples(Fixture("cabac-b-spatial.264"), {H2KernelKind::CabacBSpatial}, 1);
        EXPECT_EQ(samples.size(), 1u);
        if (samples.empty())
            return;
        slice = samples[0].slice;
        frameHeightInMbs = samples[0].frameHeightInMbs;
        slice.mbAddr = mbAddr;
        slice.numRefIdxL0ActiveMinus1 = 0;
        slice.numRefIdxL1ActiveMinus1 = maxRefIdxL1;
        EncodeH2HostBinSlice(slice, bins, contexts);
    }
};

void Append(std::vector<Bin>& to, std::initializer_list<Bin> bins) { to.insert(to.end(), bins); }

// Bins of the macroblocks from address 1 to the end of row 0: first the one
// at address 1, then B_Skip macroblocks, each closed by end_of_slice_flag 0.
std::vector<Bin> FirstRow(int width, std::initializer_list<Bin> first)
{
    std::vector<Bin> bins(first);
    bins.push_back({kTerminate, 0});
    for (int x = 2; x < width; ++x) {
        // Beside the coded macroblock at address 1, mb_skip_flag's left
        // condition holds.
        bins.push_back({x == 2 ? 25 : 24, 1});
        bins.push_back({kTerminate, 0});
    }
    return bins;
}

// coded_block_pattern 0 without neighbours (ctxIdx 73..77), and between
// available neighbours of pattern 0 (ctxIdx 76 for luma, 77 for chroma).
constexpr std::initializer_list<Bin> kPatternAlone = {{73, 0}, {74, 0}, {75, 0}, {76, 0}, {77, 0}};
constexpr std::initializer_list<Bin> kPatternBetween = {{76, 0}, {76, 0}, {76, 0}, {76, 0}, {77, 0}};

void ExpectDecoded(const BinSlice& s, int32_t result, int32_t count, CH2FrontSliceRig& rig)
{
    EXPECT_EQ(rig.Run(s.slice), result);
    EXPECT_EQ(rig.Context().picture->mbCount, count);
    EXPECT_EQ(std::memcmp(rig.Context().cabacStates, s.contexts.data(), s.contexts.size()), 0);
    EXPECT_LE(rig.BitReader().mBitPos, s.slice.bitLimit);
    EXPECT_TRUE(rig.Picture().MarginsIntact());
}

TEST(H2FrontCabacB, DirectAboveAndSkipLeftGiveTheFirstMbTypeContext)
{
    const int width = BinSlice(0, 0, {}).slice.picWidthInMbs;
    ASSERT_GE(width, 3);
    // Address 1: B_Direct_16x16 (mb_type bin 0 is 0) without neighbours.
    std::vector<Bin> bins = FirstRow(width, {{24, 0}, {27, 0}, {73, 0}, {74, 0}, {75, 0}, {76, 0}, {77, 0}});
    // Row 1, column 0: B_Skip; column 1: coded beside it and below the
    // direct macroblock (skip context 25), B_Direct_16x16 on ctxIdx 27.
    Append(bins, {{24, 1}, {kTerminate, 0}, {25, 0}, {27, 0}});
    Append(bins, kPatternBetween);
    const BinSlice s(1, 0, bins);
    CH2FrontSliceRig rig(width, s.frameHeightInMbs);
    ExpectDecoded(s, width + 2, width + 1, rig);
}

TEST(H2FrontCabacB, TwoL0NeighboursGiveTheThirdMbTypeContext)
{
    const int width = BinSlice(0, 0, {}).slice.picWidthInMbs;
    ASSERT_GE(width, 3);
    // B_L0_16x16 is 1 0 0 (ctxIdx 27 + neighbours, 30, 32), then its mvd
    // pair of zeros (ctxIdx 40 and 47).
    std::vector<Bin> bins =
        FirstRow(width, {{24, 0}, {27, 1}, {30, 0}, {32, 0}, {40, 0}, {47, 0}, {73, 0}, {74, 0}, {75, 0}, {76, 0},
                         {77, 0}});
    // Row 1, column 0: B_L0_16x16 alone; column 1 between the two.
    Append(bins, {{24, 0}, {27, 1}, {30, 0}, {32, 0}, {40, 0}, {47, 0}});
    Append(bins, kPatternAlone);
    Append(bins, {{kTerminate, 0}, {26, 0}, {29, 1}, {30, 0}, {32, 0}, {40, 0}, {47, 0}});
    Append(bins, kPatternBetween);
    const BinSlice s(1, 0, bins);
    CH2FrontSliceRig rig(width, s.frameHeightInMbs);
    ExpectDecoded(s, width + 2, width + 1, rig);
}

TEST(H2FrontCabacB, RefIdxL1BinsStopAtTheLargestIndex)
{
    // B_L1_16x16 is 1 0 1; ref_idx_l1 bins on ctxIdx 54 and 58.
    {
        const BinSlice s(1, 1, {{24, 0}, {27, 1}, {30, 0}, {32, 1}, {54, 1}, {58, 0}, {40, 0}, {47, 0}, {73, 0},
                                {74, 0}, {75, 0}, {76, 0}, {77, 0}});
        CH2FrontSliceRig rig(s.slice.picWidthInMbs, s.frameHeightInMbs);
        ExpectDecoded(s, 2, 1, rig);
        // refIdxL1 1; list 0 not used.
        EXPECT_EQ(rig.Picture().RefWord(0, 1, 2, 0) >> 6, 2);
        EXPECT_EQ(rig.Picture().RefWord(0, 0, 2, 0) >> 6, 0);
        // Only list-1 records: they begin at the first slot.
        const H2MacroblockRecord* record = rig.Reader().Peek();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mcList1Luma, rig.MotionRing().base);
        EXPECT_GT(record->mcLumaEnd, rig.MotionRing().base);
    }
    // A second 1 bin asks for index 2, above maxRefIdxL1 1.
    {
        const BinSlice s(1, 1, {{24, 0}, {27, 1}, {30, 0}, {32, 1}, {54, 1}, {58, 1}, {59, 0}});
        CH2FrontSliceRig rig(s.slice.picWidthInMbs, s.frameHeightInMbs);
        EXPECT_EQ(rig.Run(s.slice), ~1);
        EXPECT_EQ(rig.Ring().writeIndex, 0);
    }
}

}  // namespace
