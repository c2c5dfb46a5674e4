// The B slices of the CAVLC and CABAC fixtures (spatial and temporal direct,
// frames, fields, MBAFF, b-pyramid) through the front end's B kernels, each
// slice on its own over the same co-located picture the single-pass kernels
// see: result, reader position, QP, info entries, reference and vector planes
// and per-column arrays equal theirs; rings that stop the kernel before every
// macroblock give the same records byte for byte; the other direct mode's
// kernel reads the same bits.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264front/H2_FRONT.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Three parameterised tests share one list of fixture names and one way of getting their slices.
// BSlices() parses a stream and prepares its B slices, and each test then builds new rigs for
// every slice, so no parser or motion state passes from one slice to the next. The single-pass rig
// has to run first, because its SliceTables() are what SetColocated gives the front-end rigs
// before they start. The tests then compare the front end with the single-pass kernels, with
// itself under smaller rings, and with the kernel OtherDirectMode picks.
std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

// Base names only: BSlices() appends ".264". A name added here needs a stream with at least one B
// slice, or the check for an empty list fails.
constexpr const char* kFixtures[] = {
    "cavlc-b-spatial",      "cavlc-b-temporal",     "cavlc-b-weightb",       "cavlc-b-partitions",
    "cavlc-b-temporal-mbaff", "cavlc-pb-slices3",   "cavlc-pb-slicemaxmbs1", "cavlc-pb-cqm255-qp51",
    "cavlc-pb-mbaff",       "cavlc-pb-mbaff-16x32", "cabac-b-spatial",       "cabac-b-temporal",
    "cabac-b-weightb",      "cabac-b-partitions",   "cabac-b-temporal-mbaff", "cabac-pb-slices3",
    "cabac-pb-slicemaxmbs1", "cabac-pb-cqm255-qp51", "cabac-pb-mbaff"};

// The B kernel of the other direct mode, same coder and structure.
int32_t (*OtherDirectMode(H2KernelKind kind))(H2KernelContext*)
{
    // Only Spatial and Temporal trade places; the coder and the Mbaff suffix stay.
    // CabacBSpatialMbaff, for instance, gives H2FrontRunCabacBTemporalMbaff.
    switch (kind) {
    case H2KernelKind::CavlcBSpatial: return H2FrontRunCavlcBTemporal;
    case H2KernelKind::CavlcBTemporal: return H2FrontRunCavlcBSpatial;
    case H2KernelKind::CabacBSpatial: return H2FrontRunCabacBTemporal;
    case H2KernelKind::CabacBTemporal: return H2FrontRunCabacBSpatial;
    case H2KernelKind::CavlcBSpatialMbaff: return H2FrontRunCavlcBTemporalMbaff;
    case H2KernelKind::CavlcBTemporalMbaff: return H2FrontRunCavlcBSpatialMbaff;
    case H2KernelKind::CabacBSpatialMbaff: return H2FrontRunCabacBTemporalMbaff;
    case H2KernelKind::CabacBTemporalMbaff: return H2FrontRunCabacBSpatialMbaff;
    // Kinds other than the eight B ones have no counterpart and give null.
    default: return nullptr;
    }
}

class H2FrontBSlices : public testing::TestWithParam<const char*> {
protected:
    // Every B slice of the fixture, prepared.
    std::vector<std::pair<H2HostPreparedSlice, int>> BSlices()
    {
        const CH2HostStream stream = CH2HostStream::Load(Fixture(std::string(GetParam()) + ".264"));
        std::vector<std::pair<H2HostPreparedSlice, int>> out;
        for (const CH2HostStream::Slice& slice : stream.Slices()) {
            // Other slice types are passed over, so the numbers in the traces count B slices:
            // "slice 2" is the third B slice, not the third slice of the stream.
            if (!slice.header.IsB())
                continue;
            H2HostPreparedSlice prepared;
            // EXPECT rather than ASSERT, since gtest's fatal checks return without a value and
            // this function returns a vector.
            EXPECT_TRUE(CH2HostSliceSetup::Prepare(slice, {}, prepared).IsOk());
            // The height is that of the whole frame in macroblock rows, for field slices too; the
            // tests halve it where a field needs it.
            out.emplace_back(std::move(prepared), int(slice.sps.FrameHeightInMbs()));
        }
        // Without this, a fixture lacking B slices would pass every test through loops that never
        // run.
        EXPECT_FALSE(out.empty());
        return out;
    }
};

TEST_P(H2FrontBSlices, SlicesLeaveWhatTheSinglePassKernelsLeave)
{
    const auto slices = BSlices();
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector" : "scalar");
        if (vector && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            continue;
        // The scalar pass clears just the SSE4.1 flag and leaves the others. The vector pass reads
        // the flags again and needs SSE4.1 back, so the override must end with each iteration, and
        // it must stand before the rigs to cover both runs.
        CNoxCpuFeatureOverride cpu(vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
        int checked = 0;
        for (const auto& [prepared, height] : slices) {
            SCOPED_TRACE("slice " + std::to_string(checked));
            const int width = prepared.picWidthInMbs;
            CH2SingleSliceRig single(width, height);
            // The rings have room for a long record and 32 motion entries for each macroblock,
            // plus one, so a whole slice fits in one run. A picture of 20 macroblocks gets 20 * 32
            // + 1 = 641 motion entries.
            CH2FrontSliceRig front(width, height, prepared.picSizeInMbs * kH2RecordLongSlots + 1,
                                   prepared.picSizeInMbs * 32 + 1);
            const int32_t expected = single.Run(prepared);
            front.SetColocated(&single.SliceTables());
            ASSERT_EQ(front.Run(prepared), expected);
            // Zero shows that the kernel returned because it was done with the slice, not because
            // a ring ran out of room.
            EXPECT_EQ(front.Context().queueFull, 0);
            EXPECT_EQ(front.BitReader().mBitPos, single.Reader().mBitPos);
            EXPECT_EQ(front.Context().qpY, single.Context().mQpY);
            EXPECT_EQ(front.Context().picture->mbCount, single.Context().mPicture->mMbCount);
            const int view = prepared.view;
            // View 0 has the frame's rows, any other view half of them: a height of 36 gives 18
            // rows.
            const int rows = view == 0 ? height : height / 2;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x) {
                    const H2MbInfo a = front.Picture().MbInfo(view, x, y), b = single.Picture().MbInfo(view, x, y);
                    ASSERT_EQ(a.mCodedBlocks, b.mCodedBlocks) << "macroblock " << x << ", " << y;
                    ASSERT_EQ(a.mSliceTag, b.mSliceTag) << "macroblock " << x << ", " << y;
                    // The mask keeps the low seven bits; a difference in the higher bits does not
                    // fail the test.
                    ASSERT_EQ(a.mQpAndFlags & 0x7F, b.mQpAndFlags & 0x7F) << "macroblock " << x << ", " << y;
                }
            // MBAFF slices write all three plane sets.
            for (int k = prepared.mbaff ? 0 : view; k <= (prepared.mbaff ? 2 : view); ++k) {
                // Set 0 has the full height, sets 1 and 2 half each. A slice that is not MBAFF
                // comes here once, with k equal to its view.
                const int setRows = k == 0 ? height : height / 2;
                for (int list = 0; list < 2; ++list) {
                    // With two 8x8 blocks to a macroblock side, starting at -2 takes in one
                    // macroblock to the left of and above the picture. The vectors below start at
                    // -4 for the same reason, at four 4x4 blocks a side.
                    for (int y = -2; y < 2 * setRows; ++y)
                        for (int x = -2; x < 2 * width; ++x)
                            ASSERT_EQ(front.Picture().RefWord(k, list, x, y), single.Picture().RefWord(k, list, x, y))
                                << "set " << k << " list " << list << " 8x8 block " << x << ", " << y;
                    for (int y = -4; y < 4 * setRows; ++y)
                        for (int x = -4; x < 4 * width; ++x)
                            ASSERT_EQ(front.Picture().Mv(k, list, x, y), single.Picture().Mv(k, list, x, y))
                                << "set " << k << " list " << list << " 4x4 block " << x << ", " << y;
                }
            }
            CH2HostNeighbourArrays& a = front.Arrays();
            CH2HostNeighbourArrays& b = single.Arrays();
            EXPECT_EQ(std::memcmp(a.TopSummaries(), b.TopSummaries(), a.SummaryCount() * sizeof(uint16_t)), 0);
            EXPECT_EQ(std::memcmp(a.TopCoeffCounts(), b.TopCoeffCounts(), a.CoeffCountBytes()), 0);
            EXPECT_TRUE(front.Picture().MarginsIntact());
            EXPECT_TRUE(front.RingGuardIntact());
            ++checked;
        }
    }
}

// One ring at a time holds room for a single macroblock: the kernel stops
// before every macroblock (inside skip runs and pairs too) and the resumed
// calls hand on the same records, planes and arrays.
TEST_P(H2FrontBSlices, StopsBeforeEveryMacroblockGiveTheSameRecords)
{
    // The range-for keeps the returned vector alive until the loop ends, so the references into it
    // stay valid.
    for (const auto& [prepared, height] : BSlices()) {
        const int width = prepared.picWidthInMbs;
        CH2SingleSliceRig single(width, height);
        // The result is not needed here; the run is for the slice tables that both front-end rigs
        // take as their co-located picture.
        single.Run(prepared);
        const int32_t mbSlots = prepared.picSizeInMbs * kH2RecordLongSlots + 1;
        const int32_t mcSlots = prepared.picSizeInMbs * 32 + 1;
        CH2FrontSliceRig whole(width, height, mbSlots, mcSlots);
        whole.SetColocated(&single.SliceTables());
        std::vector<std::vector<uint8_t>> expected;
        const int32_t result = whole.RunThrough(prepared, &expected);
        // The reference run must not have stopped for room itself, or one interrupted run would be
        // compared with another.
        ASSERT_EQ(whole.Context().queueFull, 0);
        // Each row is the macroblock ring's capacity, then the motion ring's. Just one of them is
        // small at a time, so a failure points to the ring that caused the stops.
        const int32_t small[2][2] = {{kH2RecordLongSlots + 1, mcSlots},
                                     {mbSlots, CH2FrontSliceRig::kMotionMargin + 1}};
        for (const auto& capacities : small) {
            SCOPED_TRACE(capacities[0] < mbSlots ? "macroblock ring" : "motion ring");
            CH2FrontSliceRig stepped(width, height, capacities[0], capacities[1]);
            stepped.SetColocated(&single.SliceTables());
            std::vector<std::vector<uint8_t>> records;
            ASSERT_EQ(stepped.RunThrough(prepared, &records), result);
            // Fatal, because the loop below indexes both lists by the size of the first.
            ASSERT_EQ(records.size(), expected.size());
            for (size_t i = 0; i < records.size(); ++i)
                ASSERT_EQ(records[i], expected[i]) << "record " << i;
            EXPECT_EQ(stepped.BitReader().mBitPos, whole.BitReader().mBitPos);
            for (int list = 0; list < 2; ++list)
                for (int y = -4; y < 4 * height; ++y)
                    for (int x = -4; x < 4 * width; ++x)
                        ASSERT_EQ(stepped.Picture().Mv(prepared.view, list, x, y),
                                  whole.Picture().Mv(prepared.view, list, x, y));
            EXPECT_TRUE(stepped.RingGuardIntact());
        }
    }
}

// Direct prediction reads no bits: the kernel of the other direct mode
// parses the same slice to the same end, position and macroblock count.
TEST_P(H2FrontBSlices, TheOtherDirectModeReadsTheSameBits)
{
    for (const auto& [prepared, height] : BSlices()) {
        const int width = prepared.picWidthInMbs;
        CH2SingleSliceRig single(width, height);
        single.Run(prepared);
        CH2FrontSliceRig own(width, height, prepared.picSizeInMbs * kH2RecordLongSlots + 1,
                             prepared.picSizeInMbs * 32 + 1);
        CH2FrontSliceRig other(width, height, prepared.picSizeInMbs * kH2RecordLongSlots + 1,
                               prepared.picSizeInMbs * 32 + 1);
        own.SetColocated(&single.SliceTables());
        other.SetColocated(&single.SliceTables());
        const int32_t result = own.Run(prepared);
        // Run takes only the slice, so the other kernel is handed over in two steps: Start with
        // the slice, then Resume with the function. A CavlcBSpatial slice thus goes through
        // H2FrontRunCavlcBTemporal.
        other.Start(prepared);
        ASSERT_EQ(other.Resume(OtherDirectMode(prepared.kind)), result);
        // Vectors and references are left out on purpose: the two direct modes derive different
        // motion from the same bits, so only what follows from parsing can be equal.
        EXPECT_EQ(other.BitReader().mBitPos, own.BitReader().mBitPos);
        EXPECT_EQ(other.Context().qpY, own.Context().qpY);
        EXPECT_EQ(other.Context().picture->mbCount, own.Context().picture->mbCount);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, H2FrontBSlices, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so "cavlc-b-spatial" becomes "cavlc_b_spatial". Two fixtures that
                             // differ only in "-" against "_" would collide.
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

}  // namespace
