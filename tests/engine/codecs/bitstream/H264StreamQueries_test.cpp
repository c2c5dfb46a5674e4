/*
 * Checks the questions asked of H.264 data after or instead of a full parse: frame or field
 * structure, whether a buffer is a sync frame, and how the record holder copies itself. Structure
 * is tested on hand-set records, sync detection on streams built with the shared helpers. The
 * portable IsSyncFrame gets its H.264 answer through an installed function, so the order of
 * clearing, asking and installing matters in that test.
 */
#include "engine/codecs/bitstream/H264StreamQueries.h"

#include <gtest/gtest.h>

#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/VideoBitstreamInfo.h"
#include "portable-core/base/NoxSyncFrame.h"
#include "tests/engine/codecs/bitstream/H264TestStreams.h"

namespace {

using namespace h264test;

// Type 12 filler unit. Its start code marks the end of the unit before it, which a parameter set
// this near the end of the buffer needs.
const Bytes kTail = {0, 0, 0, 1, 0x0C, 0xFF, 0xFF, 0x80, 0, 0, 0, 0};

// The result is 0 without an SPS, 2 for frames and 1 for field pictures. An SPS that allows fields
// does not settle it: the slice's field_pic_flag switches the answer between 1 and 2.
TEST(H264StreamQueriesTest, FrameStructure) {
    H264StreamInfo info;
    EXPECT_EQ(H264GetFrameStructure(info), 0);
    info.nalTypesSeen = kH264SeenSPS;
    info.sps.frame_mbs_only_flag = 1;
    EXPECT_EQ(H264GetFrameStructure(info), 2);
    info.sps.frame_mbs_only_flag = 0;
    info.nalTypesSeen |= kH264SeenSlice;
    info.slice.field_pic_flag = 1;
    EXPECT_EQ(H264GetFrameStructure(info), 1);
    info.slice.field_pic_flag = 0;
    EXPECT_EQ(H264GetFrameStructure(info), 2);
}

// A sync frame needs its parameter sets in the same buffer: an IDR slice alone is refused. The
// null pointer comes with a non-zero length, so the pointer itself has to be checked.
TEST(H264StreamQueriesTest, SyncFrames) {
    const H264StreamInfo base = BaseRecord();
    const Bytes sets = Concat({SpsNal(base), PpsNal(base)});
    SliceFields intra;
    SliceFields predicted;
    predicted.nalType = 1;
    predicted.sliceType = 5;
    const Bytes key = Concat({sets, SliceNal(base, intra), kTail});
    const Bytes notKey = Concat({sets, SliceNal(base, predicted), kTail});
    const Bytes noSets = Concat({SliceNal(base, intra), kTail});
    // An access unit delimiter announcing I slices only stands for the slice.
    const Bytes delimited = Concat({{0, 0, 0, 1, 0x09, 0x10}, sets, SliceNal(base, predicted), kTail});
    EXPECT_TRUE(H264IsSyncFrame(key.data(), static_cast<int32_t>(key.size())));
    EXPECT_FALSE(H264IsSyncFrame(notKey.data(), static_cast<int32_t>(notKey.size())));
    EXPECT_FALSE(H264IsSyncFrame(noSets.data(), static_cast<int32_t>(noSets.size())));
    EXPECT_TRUE(H264IsSyncFrame(delimited.data(), static_cast<int32_t>(delimited.size())));
    EXPECT_FALSE(H264IsSyncFrame(nullptr, 100));

    H264StreamInfo info;
    H264ParseAnnexB(delimited.data(), static_cast<int32_t>(delimited.size()), info);
    // The record's delimiter outweighs the P slice in the buffer. With an empty record the slice
    // decides, and unlike H264IsSyncFrame no parameter sets are needed.
    EXPECT_TRUE(H264IsIntraAccessUnit(info, notKey.data(), static_cast<int32_t>(notKey.size())));
    EXPECT_FALSE(H264IsIntraAccessUnit(H264StreamInfo{}, notKey.data(), static_cast<int32_t>(notKey.size())));
    EXPECT_TRUE(H264IsIntraAccessUnit(H264StreamInfo{}, noSets.data(), static_cast<int32_t>(noSets.size())));

    // The portable core answers false until the test is installed.
    NoxSetSyncFrameTest(kNoxCodecTypeH264, nullptr);
    EXPECT_FALSE(IsSyncFrame(kNoxCodecTypeH264, key.data(), key.size()));
    // The registration is shared by the whole process and stays in place after this test. Clearing
    // it beforehand makes the false answer independent of anything installed earlier.
    InstallBitstreamSyncFrameTests();
    EXPECT_TRUE(IsSyncFrame(kNoxCodecTypeH264, key.data(), key.size()));
    EXPECT_FALSE(IsSyncFrame(kNoxCodecTypeH264, notKey.data(), notKey.size()));
    // The same bytes are asked about under another codec and an unknown type number; neither may
    // reach the H.264 test.
    EXPECT_FALSE(IsSyncFrame(kNoxCodecTypeHEVC, key.data(), key.size()));
    EXPECT_FALSE(IsSyncFrame(7, key.data(), key.size()));
}

// Copies must be deep: b gets its own H264StreamInfo, so the later edit through a does not reach
// it, and the absent HEVC record stays absent.
TEST(H264StreamQueriesTest, VideoBitstreamInfoOwnsItsCopies) {
    VideoBitstreamInfo a;
    EXPECT_EQ(a.GetCodecKind(), 0);
    EXPECT_EQ(a.SetCodecKind(1), 0);
    a.mH264 = std::make_unique<H264StreamInfo>(BaseRecord());
    VideoBitstreamInfo b(a);
    EXPECT_EQ(b.GetCodecKind(), 1);
    ASSERT_TRUE(b.mH264);
    EXPECT_NE(b.mH264.get(), a.mH264.get());
    EXPECT_EQ(b.mH264->sps.profile_idc, 100);
    EXPECT_FALSE(b.mHEVC);
    // Self-assignment must not free the record before copying from it.
    b = b;
    EXPECT_TRUE(b.mH264);
    a.mH264->sps.profile_idc = 66;
    EXPECT_EQ(b.mH264->sps.profile_idc, 100);
    b.ClearCodecKind();
    EXPECT_EQ(b.GetCodecKind(), 0);
}

}  // namespace
