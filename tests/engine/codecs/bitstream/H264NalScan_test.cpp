/*
 * Checks the light readers that look into a stream without a full parse: slice kinds, the few SPS
 * values needed to peek at a slice header, the x264 banner, and small classifiers and accessors.
 * The streams are built from a base record whose fields a test changes before writing its units.
 * The peek tests go in two steps, since a context must first be read from the SPS before the slice
 * fields behind frame_num can be found. The rest covers unwrapping of counters and a reversible
 * change to a buffer.
 */
#include "engine/codecs/bitstream/H264NalScan.h"
#include "engine/codecs/bitstream/H264ParserInternal.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/codecs/bitstream/H264TestStreams.h"

namespace {

using namespace h264test;

// Writes one slice header from the base record and adds eight filler bytes in place of slice data,
// so that the header is not the end of the buffer.
Bytes Slice(uint32_t sliceType, int nalType = 1) {
    H264StreamInfo base = BaseRecord();
    SliceFields f;
    f.nalType = nalType;
    f.sliceType = sliceType;
    return Concat({SliceNal(base, f), Bytes(8, 0x11)});
}

TEST(H264NalScanTest, SliceKinds) {
    const Bytes intra = Slice(7, 5);
    EXPECT_TRUE(H264ContainsISlice(intra.data(), static_cast<int32_t>(intra.size())));
    const Bytes predicted = Slice(5);
    EXPECT_FALSE(H264ContainsISlice(predicted.data(), static_cast<int32_t>(predicted.size())));
    EXPECT_TRUE(H264ContainsSliceOfKind(predicted.data(), static_cast<int32_t>(predicted.size()), 0));
    const Bytes bidir = Slice(1);
    EXPECT_TRUE(H264ContainsSliceOfKind(bidir.data(), static_cast<int32_t>(bidir.size()), 1));
    EXPECT_FALSE(H264ContainsSliceOfKind(bidir.data(), static_cast<int32_t>(bidir.size()), 0));
    EXPECT_FALSE(H264ContainsISlice(nullptr, 10));
}

TEST(H264NalScanTest, PeekSliceHeader) {
    H264StreamInfo base = BaseRecord();
    // Field coding has to be allowed here, because a slice header carries its field flag only when
    // frame_mbs_only_flag is 0.
    base.sps.frame_mbs_only_flag = 0;
    const Bytes sps = SpsNal(base);
    H264SliceContext context;
    // The offset of 5 passes over the four-byte start code and the unit's header byte, as the
    // reader expects the payload alone.
    H264ReadSliceContext(sps.data() + 5, static_cast<int32_t>(sps.size()) - 5, context);
    EXPECT_EQ(context.frameNumBits, 4);
    EXPECT_EQ(context.frameMbsOnly, 0);

    SliceFields f;
    f.firstMb = 40;
    f.sliceType = 6;
    f.field = 1;
    const Bytes slice = SliceNal(base, f);
    int32_t firstMb = 0;
    int32_t structure = 0;
    // The coded type 6 comes back as 6 - 5 = 1, a B slice. A structure of 2 stands for a field,
    // and the next test shows 1 for a frame.
    EXPECT_EQ(H264PeekSliceHeader(slice.data() + 5, static_cast<int32_t>(slice.size()) - 5, context, firstMb, structure), 1);
    EXPECT_EQ(firstMb, 40);
    EXPECT_EQ(structure, 2);
    // Cut short: the peek stays inside the given length.
    EXPECT_EQ(H264PeekSliceHeader(slice.data() + 5, 2, context, firstMb, structure), -1);
    // Without a frame_num length the structure is unknown.
    H264SliceContext unknown;
    // The first macroblock and the type come before frame_num in the header, so they can still be
    // read. The field flag comes after it and cannot be found without that length.
    EXPECT_EQ(H264PeekSliceHeader(slice.data() + 5, static_cast<int32_t>(slice.size()) - 5, unknown, firstMb, structure), 1);
    EXPECT_EQ(structure, 0);
    // A context is left alone when the SPS is too short.
    H264SliceContext untouched;
    H264ReadSliceContext(sps.data() + 5, 10, untouched);
    EXPECT_EQ(untouched.frameNumBits, 0);
}

TEST(H264NalScanTest, SliceContextAndPeekTakeValuesAsCoded) {
    // An 18-bit frame_num and a POC cycle of 300 entries, both beyond the
    // standard's ranges, and a coded slice_type of 12 (reduced by 5).
    H264StreamInfo base = BaseRecord();
    base.sps.log2_max_frame_num_minus4 = 14;
    base.sps.pic_order_cnt_type = 1;
    base.sps.num_ref_frames_in_pic_order_cnt_cycle = 300;
    base.sps.frame_mbs_only_flag = 0;
    const Bytes sps = SpsNal(base);
    H264SliceContext context;
    H264ReadSliceContext(sps.data() + 5, static_cast<int32_t>(sps.size()) - 5, context);
    // The length is the coded value plus 4, so 14 gives 18. It must not be limited to 16, or the
    // flags behind frame_num would be read from the wrong bits.
    EXPECT_EQ(context.frameNumBits, 18);
    EXPECT_EQ(context.frameMbsOnly, 0);

    SliceFields f;
    f.sliceType = 12;
    // 0x2FFFF is above 2^17 and so needs all 18 bits, which makes a shorter read show up in the
    // structure checked below.
    f.frameNum = 0x2FFFF;
    f.field = 0;
    const Bytes slice = SliceNal(base, f);
    int32_t firstMb = -1;
    int32_t structure = 0;
    // 5 is taken off once only: 12 becomes 7 and is not brought further down into the range 0 to
    // 4.
    EXPECT_EQ(H264PeekSliceHeader(slice.data() + 5, static_cast<int32_t>(slice.size()) - 5, context, firstMb, structure), 7);
    EXPECT_EQ(firstMb, 0);
    EXPECT_EQ(structure, 1);
}

TEST(H264NalScanTest, SliceContextPassesOverScalingMatrices) {
    // A High-profile SPS with scaling lists (one ending early on a zero
    // scale) still gives the frame_num length and the field flag behind them.
    H264StreamInfo base = BaseRecord();
    base.sps.log2_max_frame_num_minus4 = 3;
    base.sps.frame_mbs_only_flag = 0;
    base.sps.seq_scaling_matrix_present_flag = 1;
    base.sps.seq_scaling_list_present_flag[1] = 1;
    // The flags count the six 4x4 lists first, so index 7 is the second 8x8 list, 7 - 6 = 1, which
    // is the one filled below.
    base.sps.seq_scaling_list_present_flag[7] = 1;
    for (int i = 0; i < 16; ++i)
        base.sps.scaling.list4x4[1][i] = 4 + 5 * i;
    for (int i = 0; i < 64; ++i)
        base.sps.scaling.list8x8[1][i] = 90 + i;
    // A scale of zero at the second zigzag position ends the list in the stream, with no more
    // values coded after it. A reader that went on to expect 64 values would run into the fields
    // that follow.
    base.sps.scaling.list8x8[1][kH264ZigZag8x8[1]] = 0;
    const Bytes sps = SpsNal(base);
    H264SliceContext context;
    H264ReadSliceContext(sps.data() + 5, static_cast<int32_t>(sps.size()) - 5, context);
    EXPECT_EQ(context.frameNumBits, 7);
    EXPECT_EQ(context.frameMbsOnly, 0);
}

TEST(H264NalScanTest, Classifiers) {
    EXPECT_STREQ(H264NalTypeName(5), "Slice, IDR");
    EXPECT_STREQ(H264NalTypeName(17), "UNSPEC");
    // A unit type has five bits, so 40 cannot occur in a stream, while 17 can but has no name of
    // its own.
    EXPECT_STREQ(H264NalTypeName(40), "[INVALID]");
    EXPECT_TRUE(H264IsSliceNal(0x65));
    // 0xE5 has the same type bits as 0x65, but its top bit is set, which a valid unit header never
    // has.
    EXPECT_FALSE(H264IsSliceNal(0xE5));
    EXPECT_FALSE(H264IsSliceNal(0x67));
    EXPECT_TRUE(IsH264FourCC(0x61766331));   // avc1
    EXPECT_TRUE(IsH264FourCC(0x68323634));   // h264
    EXPECT_FALSE(IsH264FourCC(0x68766331));  // hvc1
    EXPECT_TRUE(H264IsValidLevel(41));
    EXPECT_FALSE(H264IsValidLevel(9));
}

TEST(H264NalScanTest, UnwrapNearest) {
    int64_t v = 90;
    // The value is changed in place and also returned. 90 is closer to zero after one period of
    // 100 is taken off, which gives -10.
    EXPECT_EQ(UnwrapNearest(v, 100), -10);
    EXPECT_EQ(v, -10);
    v = 50;
    EXPECT_EQ(UnwrapNearest(v, 100), 50);  // ties keep the value
    v = -50;
    EXPECT_EQ(UnwrapNearest(v, 100), -50);
    // Only one period is added, although zero would be nearer still. The lowest value is a case of
    // its own because its negative does not fit in 64 bits.
    v = INT64_MIN;
    EXPECT_EQ(UnwrapNearest(v, 1), INT64_MIN + 1);
}

TEST(H264NalScanTest, RecordAccessors) {
    H264StreamInfo info;
    EXPECT_DOUBLE_EQ(H264GetSampleAspect(info), 1.0);
    info.height = 576;
    // With no frame duration set yet, the height of 576 is enough. Once one is set it decides:
    // 3003 ticks of 90 kHz are about 29.97 frames a second, 1800 are 50.
    EXPECT_TRUE(H264IsPalRate(info));
    info.frameDuration = 3003;
    EXPECT_FALSE(H264IsPalRate(info));
    info.frameDuration = 1800;
    EXPECT_TRUE(H264IsPalRate(info));
    info.poc.lastPictureOrderCount = 12;
    EXPECT_EQ(H264GetLastPictureOrderCount(info), 12);
}

TEST(H264NalScanTest, ObscureAndRestore) {
    Bytes data = Slice(7, 5);
    const Bytes original = data;
    ASSERT_TRUE(H264ObscureBuffer(data.data(), static_cast<int32_t>(data.size())));
    EXPECT_NE(data, original);
    EXPECT_FALSE(data[0] == 0 && data[1] == 0);
    // A length two bytes short is refused. The buffer must come through that attempt unharmed,
    // since the next call restores it in full.
    EXPECT_FALSE(H264RestoreBuffer(data.data(), static_cast<int32_t>(data.size()) - 2));
    ASSERT_TRUE(H264RestoreBuffer(data.data(), static_cast<int32_t>(data.size())));
    EXPECT_EQ(data, original);
    // Restoring a buffer that is already plain counts as success, so a caller need not know which
    // state it is in.
    EXPECT_TRUE(H264RestoreBuffer(data.data(), static_cast<int32_t>(data.size())));
    Bytes noStart = {1, 2, 3, 4, 5};
    EXPECT_FALSE(H264ObscureBuffer(noStart.data(), 5));
    EXPECT_FALSE(H264ObscureBuffer(nullptr, 5));
    EXPECT_FALSE(H264RestoreBuffer(noStart.data(), 3));
}

TEST(H264NalScanTest, BannerNeedsUserDataStartingWithX264) {
    // The payload size of 40 is made up of the 16 identifier bytes and 24 characters of text, so
    // the length reported below is 40 - 16 = 24.
    Bytes sei = {0, 0, 0, 1, 0x06, 5, 40};
    for (int i = 0; i < 16; ++i)
        sei.push_back(static_cast<uint8_t>(0xD0 + i));
    const char text[] = "x264 - core 164 r3095 options";
    // Only 24 characters are copied, without the closing zero, so the end of the text has to come
    // from the payload size.
    sei.insert(sei.end(), text, text + 24);
    sei.push_back(0x80);
    int32_t length = 0;
    const char* found = H264FindX264Banner(sei.data(), static_cast<int32_t>(sei.size()), false, 0, length);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(length, 24);
    EXPECT_EQ(std::string(found, 4), "x264");
    // A payload that claims more than its unit ends the search.
    Bytes lying = sei;
    lying[6] = 200;
    EXPECT_EQ(H264FindX264Banner(lying.data(), static_cast<int32_t>(lying.size()), false, 0, length), nullptr);
    // By two-byte prefixes.
    Bytes prefixed = {0, static_cast<uint8_t>(sei.size() - 4)};
    // The four start code bytes give way to a two-byte length. The unit is 44 bytes long, so its
    // size fits in the lower byte.
    prefixed.insert(prefixed.end(), sei.begin() + 4, sei.end());
    EXPECT_NE(H264FindX264Banner(prefixed.data(), static_cast<int32_t>(prefixed.size()), true, 2, length), nullptr);
}

}  // namespace
