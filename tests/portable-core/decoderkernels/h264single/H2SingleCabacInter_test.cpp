// The CABAC P and B kernels on slices of encoder-written bins, set up from
// the fixtures' parameter sets over the rig's fixed reference set: the
// contexts of a slice that starts mid-row, and the order of the skip flags
// and the field flag in MBAFF pairs. Every context variable ends in the
// encoder's state only when the kernel took the bins in that order, each
// through its ctxIdx. Also: every combination of entropy coder, slice type,
// direct mode and MBAFF reaches its own entry point through the host.
#include "portable-core/decoderkernels/h264single/H2_SINGLE.h"
#include "tests/support/decoderkernels/CFrameMd5File.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceMutation.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264host/H2HostBinSlice.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

constexpr int kTerminate = kH2HostTerminateBin;

using Bin = H2HostBin;

// The first slice of kind in the fixture, its data replaced by the bins
// (closed by end_of_slice_flag 1), starting at mbAddr with one reference
// per list. Runs it; the encoder's final contexts are kept.
struct BinSlice {
    H2HostPreparedSlice slice;
    std::array<uint8_t, kH2CabacContextCount> contexts{};

    BinSlice(const char* fixture, H2KernelKind kind, int32_t mbAddr, const std::vector<Bin>& bins)
    {
        const auto samples = CH2HostSliceMutation::Samples(Fixture(std::string(fixture) + ".264"), {kind}, 1);
        EXPECT_EQ(samples.size(), 1u);
        if (samples.empty())
            return;
        slice = samples[0].slice;
        frameHeightInMbs = samples[0].frameHeightInMbs;
        slice.mbAddr = mbAddr;
        slice.numRefIdxL0ActiveMinus1 = slice.numRefIdxL1ActiveMinus1 = 0;
        EncodeH2HostBinSlice(slice, bins, contexts);
    }
    int frameHeightInMbs = 0;
};

void ExpectDecoded(const BinSlice& s, int32_t status, int32_t count)
{
    CH2SingleSliceRig rig(s.slice.picWidthInMbs, s.frameHeightInMbs);
    EXPECT_EQ(rig.Run(s.slice), status);
    EXPECT_EQ(rig.Context().mPicture->mMbCount, count);
    EXPECT_EQ(std::memcmp(rig.Context().mCabacContexts, s.contexts.data(), s.contexts.size()), 0);
    EXPECT_LE(rig.Reader().mBitPos, s.slice.bitLimit);
    EXPECT_TRUE(rig.Picture().MarginsIntact());
}

// coded_block_pattern 0 with neither neighbour available (ctxIdx 73..77).
const std::vector<Bin> kNoPatternAlone = {{73, 0}, {74, 0}, {75, 0}, {76, 0}, {77, 0}};

TEST(H2SingleCabacInter, SliceStartingMidRowSeesNoNeighbours)
{
    // P: a skipped macroblock on ctxIdx 11.
    {
        BinSlice s("cabac-p-ref1", H2KernelKind::CabacP, 0, {{11, 1}});
        s = BinSlice("cabac-p-ref1", H2KernelKind::CabacP, s.slice.picWidthInMbs + 3, {{11, 1}});
        ExpectDecoded(s, s.slice.mbAddr + 1, 1);
    }
    // B: coded (ctxIdx 24), B_Direct_16x16 on ctxIdx 27, no residual.
    {
        std::vector<Bin> bins = {{24, 0}, {27, 0}};
        bins.insert(bins.end(), kNoPatternAlone.begin(), kNoPatternAlone.end());
        BinSlice s("cabac-b-spatial", H2KernelKind::CabacBSpatial, 0, bins);
        s = BinSlice("cabac-b-spatial", H2KernelKind::CabacBSpatial, s.slice.picWidthInMbs + 3, bins);
        ExpectDecoded(s, s.slice.mbAddr + 1, 1);
    }
}

TEST(H2SingleCabacInter, MbaffPairsOrderSkipAndFieldFlags)
{
    // Both skipped: no field flag, one end_of_slice_flag after the bottom.
    {
        BinSlice s("cabac-pb-mbaff", H2KernelKind::CabacPMbaff, 0, {{11, 1}, {11, 1}});
        ExpectDecoded(s, 2, 2);
    }
    // Top skipped, bottom coded: top skip 1, bottom skip 0, the field flag,
    // then the bottom's P_L0_16x16 (a frame pair: no ref_idx; a field pair:
    // bound 1, one ref_idx bin), its mvd and pattern. The skipped top
    // macroblock is the bottom frame macroblock's B (pattern ctxIdx 75, 76).
    {
        std::vector<Bin> bins = {{11, 1}, {11, 0}, {70, 0}, {14, 0}, {15, 0}, {16, 0}, {40, 0}, {47, 0},
                                 {75, 0}, {76, 0}, {75, 0}, {76, 0}, {77, 0}};
        BinSlice s("cabac-pb-mbaff", H2KernelKind::CabacPMbaff, 0, bins);
        ExpectDecoded(s, 2, 2);
    }
    {
        std::vector<Bin> bins = {{11, 1}, {11, 0}, {70, 1}, {14, 0}, {15, 0}, {16, 0}, {54, 0}, {40, 0}, {47, 0}};
        bins.insert(bins.end(), kNoPatternAlone.begin(), kNoPatternAlone.end());
        BinSlice s("cabac-pb-mbaff", H2KernelKind::CabacPMbaff, 0, bins);
        ExpectDecoded(s, 2, 2);
    }
    // Top coded: its field flag after its skip flag, the bottom's skip flag
    // in its own place; end_of_slice_flag 0 after the pair, then a second
    // pair skipped whole: its top's A the coded top (ctxIdx 12), its
    // bottom's A the skipped bottom (ctxIdx 11).
    {
        std::vector<Bin> bins = {{11, 0}, {70, 0}, {14, 0}, {15, 0}, {16, 0}, {40, 0}, {47, 0}};
        bins.insert(bins.end(), kNoPatternAlone.begin(), kNoPatternAlone.end());
        // The bottom: A unavailable, B the coded top (ctxIdx 12).
        bins.push_back({12, 1});
        bins.push_back({kTerminate, 0});
        bins.push_back({12, 1});
        bins.push_back({11, 1});
        BinSlice s("cabac-pb-mbaff", H2KernelKind::CabacPMbaff, 0, bins);
        ExpectDecoded(s, 4, 4);
    }
}

// Every kernel kind from the slice headers of the fixtures, in one table:
// the host reads the four values, picks the kind, and the kernel that runs
// is that kind's entry point; the pictures still equal ffmpeg's.
TEST(H2SingleCabacInter, EveryCombinationReachesItsEntryPoint)
{
    const struct {
        bool cabac;
        uint32_t sliceKind;  // slice_type % 5
        bool spatial;
        bool mbaff;
        H2KernelKind kind;
    } table[] = {
        {false, 2, false, false, H2KernelKind::CavlcI},      {false, 0, false, false, H2KernelKind::CavlcP},
        {false, 1, true, false, H2KernelKind::CavlcBSpatial}, {false, 1, false, false, H2KernelKind::CavlcBTemporal},
        {true, 2, false, false, H2KernelKind::CabacI},       {true, 0, false, false, H2KernelKind::CabacP},
        {true, 1, true, false, H2KernelKind::CabacBSpatial}, {true, 1, false, false, H2KernelKind::CabacBTemporal},
        {false, 2, false, true, H2KernelKind::CavlcIMbaff},  {false, 0, false, true, H2KernelKind::CavlcPMbaff},
        {false, 1, true, true, H2KernelKind::CavlcBSpatialMbaff},
        {false, 1, false, true, H2KernelKind::CavlcBTemporalMbaff},
        {true, 2, false, true, H2KernelKind::CabacIMbaff},   {true, 0, false, true, H2KernelKind::CabacPMbaff},
        {true, 1, true, true, H2KernelKind::CabacBSpatialMbaff},
        {true, 1, false, true, H2KernelKind::CabacBTemporalMbaff},
    };
    using Entry = int32_t (*)(H2SliceContext*);
    const Entry entries[kH2KernelKindCount] = {
        H2Single_CavlcIEntry,        H2Single_CavlcPEntry,          H2Single_CavlcBSpatialEntry,
        H2Single_CavlcBTemporalEntry, H2Single_CabacIEntry,         H2Single_CabacPEntry,
        H2Single_CabacBSpatialEntry, H2Single_CabacBTemporalEntry,  H2Single_CavlcIMbaffEntry,
        H2Single_CavlcPMbaffEntry,   H2Single_CavlcBSpatialMbaffEntry, H2Single_CavlcBTemporalMbaffEntry,
        H2Single_CabacIMbaffEntry,   H2Single_CabacPMbaffEntry,     H2Single_CabacBSpatialMbaffEntry,
        H2Single_CabacBTemporalMbaffEntry,
    };
    std::set<H2KernelKind> reached;
    for (const char* name : {"cavlc-pb-slices3", "cavlc-b-temporal", "cabac-pb-slices3", "cabac-b-temporal",
                             "cavlc-pb-mbaff", "cavlc-b-temporal-mbaff", "cabac-pb-mbaff", "cabac-b-temporal-mbaff"}) {
        SCOPED_TRACE(name);
        const CH2HostStream stream = CH2HostStream::Load(Fixture(std::string(name) + ".264"));
        // The kind each slice must get, from its headers through the table.
        std::vector<H2KernelKind> expected;
        for (const CH2HostStream::Slice& slice : stream.Slices()) {
            const bool mbaff = slice.sps.mb_adaptive_frame_field_flag && !slice.header.field_pic_flag;
            const uint32_t sliceKind = slice.header.SliceKind();
            for (const auto& row : table)
                if (row.cabac == slice.pps.entropy_coding_mode_flag && row.sliceKind == sliceKind &&
                    row.mbaff == mbaff && (sliceKind != 1 || row.spatial == slice.header.direct_spatial_mv_pred_flag))
                    expected.push_back(row.kind);
        }
        ASSERT_EQ(expected.size(), stream.Slices().size());
        std::vector<H2KernelKind> got;
        CH2SingleDecoder::Options options;
        options.kernel = [&](H2KernelKind kind, H2SliceContext* context) {
            got.push_back(kind);
            reached.insert(kind);
            return entries[int(kind)](context);
        };
        CH2SingleDecoder decoder(options);
        std::string error;
        ASSERT_TRUE(decoder.Decode(stream, error)) << error;
        EXPECT_EQ(got, expected);
        const auto md5 = CFrameMd5File::Load(Fixture(std::string(name) + ".framemd5"));
        ASSERT_TRUE(md5.has_value());
        ASSERT_EQ(decoder.Frames().size(), md5->Frames().size());
        for (size_t i = 0; i < decoder.Frames().size(); ++i)
            EXPECT_EQ(CFrameMd5File::Md5Hex(decoder.Frames()[i]), md5->Frames()[i].md5) << "frame " << i;
    }
    EXPECT_EQ(reached.size(), size_t(kH2KernelKindCount));
}

}  // namespace
