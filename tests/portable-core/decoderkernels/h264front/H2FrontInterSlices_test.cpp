// The P slices of the CAVLC and CABAC fixtures (frames, fields, MBAFF) through
// the front end's P kernels, each slice on its own: the result, reader
// position, QP, info entries, reference and vector planes and per-column
// arrays equal the single-pass kernels'; rings that stop the kernel before
// every macroblock, on either ring, give the same records byte for byte.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

constexpr const char* kFixtures[] = {
    "cavlc-p-16x16",        "cavlc-p-ref1",          "cavlc-p-ref4-partitions", "cavlc-p-scroll",
    "cavlc-p-weightp",      "cavlc-pb-cqm255-qp51",  "cavlc-pb-slicemaxmbs1",
    "cavlc-pb-slices3",     "cabac-p-16x16",         "cabac-p-ref1",            "cabac-p-ref4-partitions",
    "cabac-p-scroll",       "cabac-p-weightp",       "cabac-pb-cqm255-qp51",    "cabac-pb-slicemaxmbs1",
    "cabac-pb-slices3",     "cavlc-pb-mbaff",        "cavlc-pb-mbaff-16x32",    "cabac-pb-mbaff"};

bool IsP(const CH2HostStream::Slice& slice)
{
    return slice.header.IsP() && slice.header.SliceKind() == 0;
}

class H2FrontInterSlices : public testing::TestWithParam<const char*> {};

TEST_P(H2FrontInterSlices, SlicesLeaveWhatTheSinglePassKernelsLeave)
{
    const CH2HostStream stream = CH2HostStream::Load(Fixture(std::string(GetParam()) + ".264"));
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector" : "scalar");
        if (vector && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            continue;
        CNoxCpuFeatureOverride cpu(vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
        int checked = 0;
        for (const CH2HostStream::Slice& slice : stream.Slices()) {
            if (!IsP(slice))
                continue;
            H2HostPreparedSlice prepared;
            ASSERT_TRUE(CH2HostSliceSetup::Prepare(slice, {}, prepared).IsOk());
            const int width = prepared.picWidthInMbs, height = int(slice.sps.FrameHeightInMbs());
            CH2SingleSliceRig single(width, height);
            CH2FrontSliceRig front(width, height, prepared.picSizeInMbs * kH2RecordLongSlots + 1,
                                   prepared.picSizeInMbs * 32 + 1);
            const int32_t expected = single.Run(prepared);
            ASSERT_EQ(front.Run(prepared), expected) << "slice " << checked;
            EXPECT_EQ(front.Context().queueFull, 0);
            EXPECT_EQ(front.BitReader().mBitPos, single.Reader().mBitPos);
            EXPECT_EQ(front.Context().qpY, single.Context().mQpY);
            EXPECT_EQ(front.Context().picture->mbCount, single.Context().mPicture->mMbCount);
            const int view = prepared.view;
            const int rows = view == 0 ? height : height / 2;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x) {
                    const H2MbInfo a = front.Picture().MbInfo(view, x, y), b = single.Picture().MbInfo(view, x, y);
                    ASSERT_EQ(a.mCodedBlocks, b.mCodedBlocks) << "macroblock " << x << ", " << y;
                    ASSERT_EQ(a.mSliceTag, b.mSliceTag) << "macroblock " << x << ", " << y;
                    // Bit 7 marks intra macroblocks in the single-pass unit's entries only.
                    ASSERT_EQ(a.mQpAndFlags & 0x7F, b.mQpAndFlags & 0x7F) << "macroblock " << x << ", " << y;
                }
            for (int list = 0; list < 2; ++list) {
                for (int y = -2; y < 2 * rows; ++y)
                    for (int x = -2; x < 2 * width; ++x)
                        ASSERT_EQ(front.Picture().RefWord(view, list, x, y), single.Picture().RefWord(view, list, x, y))
                            << "list " << list << " 8x8 block " << x << ", " << y;
                for (int y = -4; y < 4 * rows; ++y)
                    for (int x = -4; x < 4 * width; ++x)
                        ASSERT_EQ(front.Picture().Mv(view, list, x, y), single.Picture().Mv(view, list, x, y))
                            << "list " << list << " 4x4 block " << x << ", " << y;
            }
            CH2HostNeighbourArrays& a = front.Arrays();
            CH2HostNeighbourArrays& b = single.Arrays();
            EXPECT_EQ(std::memcmp(a.TopSummaries(), b.TopSummaries(), a.SummaryCount() * sizeof(uint16_t)), 0);
            EXPECT_EQ(std::memcmp(a.TopCoeffCounts(), b.TopCoeffCounts(), a.CoeffCountBytes()), 0);
            EXPECT_TRUE(front.Picture().MarginsIntact());
            EXPECT_TRUE(front.RingGuardIntact());
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

// One ring at a time holds room for a single macroblock: the kernel stops
// before every macroblock (inside skip runs too) and the resumed calls hand
// on the same records, planes and arrays.
TEST_P(H2FrontInterSlices, StopsBeforeEveryMacroblockGiveTheSameRecords)
{
    const CH2HostStream stream = CH2HostStream::Load(Fixture(std::string(GetParam()) + ".264"));
    int checked = 0;
    for (const CH2HostStream::Slice& slice : stream.Slices()) {
        if (!IsP(slice))
            continue;
        H2HostPreparedSlice prepared;
        ASSERT_TRUE(CH2HostSliceSetup::Prepare(slice, {}, prepared).IsOk());
        const int width = prepared.picWidthInMbs, height = int(slice.sps.FrameHeightInMbs());
        const int32_t mbSlots = prepared.picSizeInMbs * kH2RecordLongSlots + 1;
        const int32_t mcSlots = prepared.picSizeInMbs * 32 + 1;
        CH2FrontSliceRig whole(width, height, mbSlots, mcSlots);
        std::vector<std::vector<uint8_t>> expected;
        const int32_t result = whole.RunThrough(prepared, &expected);
        ASSERT_EQ(whole.Context().queueFull, 0);
        // A macroblock ring with room for one record, then a motion ring with
        // room for one macroblock's records.
        const int32_t small[2][2] = {{kH2RecordLongSlots + 1, mcSlots},
                                     {mbSlots, CH2FrontSliceRig::kMotionMargin + 1}};
        for (const auto& capacities : small) {
            SCOPED_TRACE(capacities[0] < mbSlots ? "macroblock ring" : "motion ring");
            CH2FrontSliceRig stepped(width, height, capacities[0], capacities[1]);
            std::vector<std::vector<uint8_t>> records;
            ASSERT_EQ(stepped.RunThrough(prepared, &records), result);
            ASSERT_EQ(records.size(), expected.size());
            // The macroblock ring holds one record, the motion ring one
            // macroblock's records: a call per record, or per inter record.
            int64_t inter = 0;
            for (const std::vector<uint8_t>& record : records) {
                uint32_t flags;
                std::memcpy(&flags, record.data(), sizeof flags);
                inter += (flags & kH2MbIntra) == 0;
            }
            EXPECT_GE(stepped.Calls(), capacities[0] < mbSlots ? int64_t(records.size()) : inter);
            for (size_t i = 0; i < records.size(); ++i) {
                ASSERT_EQ(records[i].size(), expected[i].size()) << "record " << i;
                for (size_t k = 0; k < records[i].size(); ++k)
                    ASSERT_EQ(records[i][k], expected[i][k]) << "record " << i << " byte " << k;
            }
            EXPECT_EQ(stepped.BitReader().mBitPos, whole.BitReader().mBitPos);
            const int view = prepared.view;
            const int rows = view == 0 ? height : height / 2;
            for (int list = 0; list < 2; ++list)
                for (int y = -4; y < 4 * rows; ++y)
                    for (int x = -4; x < 4 * width; ++x)
                        ASSERT_EQ(stepped.Picture().Mv(view, list, x, y), whole.Picture().Mv(view, list, x, y));
            EXPECT_EQ(std::memcmp(stepped.Arrays().TopSummaries(), whole.Arrays().TopSummaries(),
                                  whole.Arrays().SummaryCount() * sizeof(uint16_t)),
                      0);
            EXPECT_TRUE(stepped.RingGuardIntact());
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Each P slice of a fixture through a macroblock ring with room for one
// record, so that the kernel stops before every macroblock; check(rig,
// result, pending) after every call that handed a record on, pending being
// pendingSkipRun before the call. Only a stop for room hands a run or a pair
// state on: every other stop leaves pendingSkipRun at -1.
template <class Check>
void StepThroughPSlices(const char* fixture, Check&& check)
{
    const CH2HostStream stream = CH2HostStream::Load(Fixture(fixture));
    for (const CH2HostStream::Slice& slice : stream.Slices()) {
        if (!IsP(slice))
            continue;
        H2HostPreparedSlice prepared;
        ASSERT_TRUE(CH2HostSliceSetup::Prepare(slice, {}, prepared).IsOk());
        CH2FrontSliceRig rig(prepared.picWidthInMbs, int(slice.sps.FrameHeightInMbs()), kH2RecordLongSlots + 1,
                             prepared.picSizeInMbs * 32 + 1);
        rig.Start(prepared);
        H2KernelContext& c = rig.Context();
        for (;;) {
            const int32_t pending = c.pendingSkipRun;
            const int32_t result = rig.Resume();
            ASSERT_GE(result, 0);
            const H2MacroblockRecord* record = rig.Reader().Peek();
            if (c.queueFull == 0 && record == nullptr) {
                EXPECT_EQ(c.pendingSkipRun, -1);
                break;
            }
            ASSERT_NE(record, nullptr);
            check(rig, result, pending);
            ASSERT_TRUE(rig.ReleaseMotion(*record, nullptr));
            ASSERT_TRUE(rig.Reader().Release());
            if (c.queueFull == 0) {
                EXPECT_EQ(c.pendingSkipRun, -1);
                break;
            }
            c.queueFull = 0;
            c.mbAddr = result;
        }
    }
}

// A stop inside an mb_skip_run keeps its rest in pendingSkipRun: the next
// call skips that many macroblocks without reading a bit, one per call here.
TEST(H2FrontSkipRuns, AStopInsideARunKeepsItsRest)
{
    int longestRest = 0;
    int32_t bitPos = -1;
    StepThroughPSlices("cavlc-p-ref1.264", [&](CH2FrontSliceRig& rig, int32_t, int32_t rest) {
        const H2KernelContext& c = rig.Context();
        if (rest > 0) {
            EXPECT_EQ(rig.BitReader().mBitPos, bitPos);
            if (c.queueFull != 0) {
                EXPECT_EQ(c.pendingSkipRun, rest - 1);
            }
            EXPECT_EQ(rig.Reader().Peek()->flags & kH2RecordHasResidual, 0u);
            longestRest = std::max(longestRest, int(rest));
        }
        bitPos = rig.BitReader().mBitPos;
    });
    // Runs of several macroblocks were cut.
    EXPECT_GE(longestRest, 3);
}

// CABAC MBAFF P slices: a stop between the two macroblocks of a pair hands
// the bottom macroblock's skip and field flags, decoded ahead with a skipped
// top one, on in pendingSkipRun (0 or 1: coded with that field flag, 2 or 3:
// skipped); pairFieldFlag holds the pair's field flag alone, and a stop
// before a top macroblock leaves pendingSkipRun at -1.
TEST(H2FrontSkipRuns, AStopInsideACabacPairCarriesItsStateInPendingSkipRun)
{
    int carried = 0;
    StepThroughPSlices("cabac-pb-mbaff.264", [&](CH2FrontSliceRig& rig, int32_t result, int32_t) {
        const H2KernelContext& c = rig.Context();
        if (c.queueFull == 0)
            return;
        const int32_t state = c.pendingSkipRun;
        EXPECT_TRUE(c.pairFieldFlag == 0 || c.pairFieldFlag == 1) << c.pairFieldFlag;
        if ((result & 1) == 0) {
            EXPECT_EQ(state, -1) << "stop before " << result;
        } else if (state >= 0) {
            EXPECT_LE(state, 3);
            EXPECT_EQ(state & 1, c.pairFieldFlag) << "stop before " << result;
            ++carried;
        }
    });
    EXPECT_GT(carried, 0);
}

// Reference entries without a picture: the vectors are decoded as before but
// no motion record is written; every pointer stays at the first slot.
TEST(H2FrontMotionRecords, NullReferencesWriteNoRecords)
{
    const CH2HostStream stream = CH2HostStream::Load(Fixture("cabac-p-ref4-partitions.264"));
    int checked = 0;
    for (const CH2HostStream::Slice& slice : stream.Slices()) {
        if (!IsP(slice))
            continue;
        H2HostPreparedSlice prepared;
        ASSERT_TRUE(CH2HostSliceSetup::Prepare(slice, {}, prepared).IsOk());
        const int width = prepared.picWidthInMbs, height = int(slice.sps.FrameHeightInMbs());
        const int32_t mbSlots = prepared.picSizeInMbs * kH2RecordLongSlots + 1;
        const int32_t mcSlots = prepared.picSizeInMbs * 32 + 1;
        CH2FrontSliceRig with(width, height, mbSlots, mcSlots), without(width, height, mbSlots, mcSlots);
        const int32_t expected = with.Run(prepared);
        EXPECT_GT(with.MotionRing().writeIndex, 0);
        without.Start(prepared);
        const std::vector<H2RefEntry> empty(64, H2RefEntry{nullptr, 0});
        auto* tables = const_cast<H2SliceTables*>(static_cast<const H2SliceTables*>(without.Context().dequantTables));
        for (H2RefList& list : tables->mRefLists)
            list = {empty.data(), 64};
        ASSERT_EQ(without.Resume(), expected);
        EXPECT_EQ(without.MotionRing().writeIndex, 0);
        const uint8_t* first = without.MotionRing().base;
        while (const H2MacroblockRecord* record = without.Reader().Peek()) {
            EXPECT_EQ(record->mcLumaEnd, first);
            EXPECT_EQ(record->mcChromaEnd, first);
            EXPECT_EQ(record->mcList1Luma, first);
            ASSERT_TRUE(without.Reader().Release());
        }
        for (int y = -4; y < 4 * height; ++y)
            for (int x = -4; x < 4 * width; ++x)
                ASSERT_EQ(without.Picture().Mv(0, 0, x, y), with.Picture().Mv(0, 0, x, y));
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, H2FrontInterSlices, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

}  // namespace
