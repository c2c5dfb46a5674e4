// The CAVLC intra fixtures through the front end: the records rebuild
// ffmpeg's pictures in the scalar and the vector form, a ring with room for
// one record at a time gives the same records byte for byte, and each slice
// leaves the info entries, planes and per-column arrays of the single-pass
// kernels.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/CTestFixtureName.h"
#include "tests/support/decoderkernels/CFrameMd5File.h"
#include "tests/support/decoderkernels/h264front/CH2FrontIntraDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

// Each name stands for two files, the stream with .264 and the expected frame sums with .framemd5;
// a new entry needs both.
constexpr const char* kFixtures[] = {"cavlc-i-qp1",        "cavlc-i-qp26",        "cavlc-i-qp51",
                                     "cavlc-i-8x8dct",     "cavlc-i-cqmjvt",      "cavlc-i-chromaqp-m6",
                                     "cavlc-i-chromaqp-p6", "cavlc-i-slices3",    "cavlc-i-slicemaxmbs7",
                                     "cavlc-i-16x16",      "cavlc-i-720x64",      "cavlc-i-mbaff"};

class H2FrontFixture : public testing::TestWithParam<const char*> {};

TEST_P(H2FrontFixture, RecordsRebuildFfmpegsPictures)
{
    const std::string name = GetParam();
    const auto md5 = CFrameMd5File::Load(Fixture(name + ".framemd5"));
    ASSERT_TRUE(md5.has_value());
    const CH2HostStream stream = CH2HostStream::Load(Fixture(name + ".264"));
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector" : "scalar");
        // The vector form needs SSE4.1, so without it only the scalar pass runs and the test can
        // still succeed.
        if (vector && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            continue;
        // Only the SSE4.1 bit differs between the passes. The decoder is built and run while this
        // object is in scope, so its whole decode sees the chosen flags.
        CNoxCpuFeatureOverride cpu(vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
        CH2FrontIntraDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Decode(stream, error)) << error;
        // This must stop the test on a mismatch, because the loop below indexes both lists with
        // the same i.
        ASSERT_EQ(decoder.Frames().size(), md5->Frames().size());
        for (size_t i = 0; i < decoder.Frames().size(); ++i)
            EXPECT_EQ(CFrameMd5File::Md5Hex(decoder.Frames()[i]), md5->Frames()[i].md5) << "frame " << i;
    }
}

// A ring that holds one record at a time stops the kernel before every
// macroblock; the resumed calls hand on the same records.
TEST_P(H2FrontFixture, StopsBeforeEveryMacroblockGiveTheSameRecords)
{
    const CH2HostStream stream = CH2HostStream::Load(Fixture(std::string(GetParam()) + ".264"));
    CH2FrontIntraDecoder::Options options;
    options.keepRecords = true;
    CH2FrontIntraDecoder whole(options);
    // The kernel goes on only with more than kH2RecordLongSlots slots free, which a ring of this
    // size has only when empty: one waiting record leaves at most kH2RecordLongSlots, and that is
    // a stop. The first decoder is built before this change, so the order of these lines sets the
    // two apart.
    options.ringCapacity = kH2RecordLongSlots + 1;
    CH2FrontIntraDecoder stepped(options);
    std::string error;
    ASSERT_TRUE(whole.Decode(stream, error)) << error;
    ASSERT_TRUE(stepped.Decode(stream, error)) << error;
    ASSERT_EQ(whole.Records().size(), stepped.Records().size());
    // Each call can hand on at most one record here, so fewer calls than records would mean that
    // the small ring never stopped the kernel.
    EXPECT_GE(stepped.Calls(), int64_t(stepped.Records().size()));
    for (size_t i = 0; i < whole.Records().size(); ++i)
        ASSERT_EQ(whole.Records()[i], stepped.Records()[i]) << "record " << i;
    EXPECT_EQ(whole.Frames(), stepped.Frames());
}

// Every slice on its own through both units: the same result and reader
// position, QP, info entries, reference and vector planes and per-column
// arrays.
TEST_P(H2FrontFixture, SlicesLeaveWhatTheSinglePassKernelsLeave)
{
    const CH2HostStream stream = CH2HostStream::Load(Fixture(std::string(GetParam()) + ".264"));
    int checked = 0;
    for (const CH2HostStream::Slice& slice : stream.Slices()) {
        if (!slice.header.IsI())
            continue;
        H2HostPreparedSlice prepared;
        ASSERT_TRUE(CH2HostSliceSetup::Prepare(slice, {}, prepared).IsOk());
        const int width = prepared.picWidthInMbs, height = int(slice.sps.FrameHeightInMbs());
        CH2SingleSliceRig single(width, height);
        // Room for the whole slice without a stop: with 12 macroblocks and 11 long records
        // waiting, kH2RecordLongSlots + 1 slots are still free, just above what the kernel asks
        // for.
        CH2FrontSliceRig front(width, height, prepared.picSizeInMbs * kH2RecordLongSlots + 1);
        const int32_t expected = single.Run(prepared);
        ASSERT_EQ(front.Run(prepared), expected) << "slice " << checked;
        EXPECT_EQ(front.BitReader().mBitPos, single.Reader().mBitPos);
        EXPECT_EQ(front.Context().qpY, single.Context().mQpY);
        EXPECT_EQ(front.Context().picture->mbCount, single.Context().mPicture->mMbCount);
        for (int view = 0; view < 3; ++view) {
            // View 0 has the full height, views 1 and 2 half of it. With an odd height such as 3,
            // the half is 1 and 1 * 2 is not 3, so those two views are left out.
            const int rows = view == 0 ? height : height / 2;
            if (view != 0 && rows * 2 != height)
                continue;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x) {
                    const H2MbInfo a = front.Picture().MbInfo(view, x, y), b = single.Picture().MbInfo(view, x, y);
                    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "view " << view << " macroblock " << x << ", " << y;
                }
        }
        for (int list = 0; list < 2; ++list) {
            // Two 8x8 blocks per macroblock each way. Starting at -2 takes in one macroblock's
            // width of border above and to the left, so border values must match too.
            for (int y = -2; y < 2 * height; ++y)
                for (int x = -2; x < 2 * width; ++x)
                    ASSERT_EQ(front.Picture().RefWord(0, list, x, y), single.Picture().RefWord(0, list, x, y))
                        << "list " << list << " 8x8 block " << x << ", " << y;
            // The same border in 4x4 blocks, four to a macroblock.
            for (int y = -4; y < 4 * height; ++y)
                for (int x = -4; x < 4 * width; ++x)
                    ASSERT_EQ(front.Picture().Mv(0, list, x, y), single.Picture().Mv(0, list, x, y));
        }
        CH2HostNeighbourArrays& a = front.Arrays();
        CH2HostNeighbourArrays& b = single.Arrays();
        // The sizes come from one rig and serve for both, which holds because both were built with
        // the same width and height.
        EXPECT_EQ(std::memcmp(a.TopSummaries(), b.TopSummaries(), a.SummaryCount() * sizeof(uint16_t)), 0);
        EXPECT_EQ(std::memcmp(a.TopIntraModes(), b.TopIntraModes(), a.IntraModeBytes()), 0);
        EXPECT_EQ(std::memcmp(a.TopCoeffCounts(), b.TopCoeffCounts(), a.CoeffCountBytes()), 0);
        EXPECT_TRUE(front.Picture().MarginsIntact());
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Stops between the two macroblocks of MBAFF pairs: the stop keeps the
// pair's field flag, and the bottom macroblock decoded by the next call has
// the same one.
TEST(H2FrontMbaffPairs, AStopInsideAPairKeepsItsFieldFlag)
{
    const CH2HostStream stream = CH2HostStream::Load(Fixture("cavlc-i-mbaff.264"));
    ASSERT_FALSE(stream.Slices().empty());
    H2HostPreparedSlice prepared;
    ASSERT_TRUE(CH2HostSliceSetup::Prepare(stream.Slices()[0], {}, prepared).IsOk());
    ASSERT_TRUE(prepared.mbaff);
    CH2FrontSliceRig rig(prepared.picWidthInMbs, int(stream.Slices()[0].sps.FrameHeightInMbs()),
                         kH2RecordLongSlots + 1);
    rig.Start(prepared);
    H2KernelContext& c = rig.Context();
    int fieldPairs = 0, framePairs = 0;
    uint32_t topField = 0;
    // addr is the macroblock the coming call decodes, result the one it stops before. Even
    // addresses are the top of a pair, odd ones the bottom.
    for (int32_t addr = prepared.mbAddr;;) {
        const int32_t result = rig.Resume();
        const H2MacroblockRecord* record = rig.Reader().Peek();
        ASSERT_NE(record, nullptr);
        // The record carries the field flag in bit 25 of its flags.
        const uint32_t field = (record->flags >> 25) & 1;
        if (addr & 1) {
            EXPECT_EQ(field, topField) << "macroblock " << addr;
            (field ? fieldPairs : framePairs) += 1;
        } else {
            topField = field;
        }
        // The record has to leave the ring before the next call, or there would be no room and the
        // kernel would stop at the same address again.
        ASSERT_TRUE(rig.Reader().Release());
        if (c.queueFull == 0) {
            ASSERT_EQ(result, prepared.endMbAddr);
            break;
        }
        // An odd result is a stop between top and bottom: after macroblock 6 the call returns 7,
        // and the context must still hold the flag read from record 6.
        if (result & 1) {
            EXPECT_EQ(uint32_t(c.pairFieldFlag), topField) << "stop before " << result;
        }
        // Only the stop mark and the address are set by hand; the rest of the context goes into
        // the next call as the kernel left it.
        c.queueFull = 0;
        c.mbAddr = addr = result;
    }
    // Both kinds of pair must occur, since a flag stuck at one value would satisfy the comparisons
    // above.
    EXPECT_GT(fieldPairs, 0);
    EXPECT_GT(framePairs, 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, H2FrontFixture, testing::ValuesIn(kFixtures), CTestFixtureName());

}  // namespace
