/*
 * Checks the Annex B parser by encoding records with known fields and comparing what comes back. A
 * test usually starts from BaseRecord, edits a few fields, turns the record into NAL units with
 * SpsNal, PpsNal and SliceNal, joins them with Concat and hands the bytes to Parse. The expected
 * values therefore depend on the writer as well as on the parser. Parameter sets go ahead of the
 * slices and SEI messages that rely on them, except where a test is about their absence. Each
 * Parse call gets a fresh record, so nothing left from an earlier stream can satisfy a check.
 */
#include "engine/codecs/bitstream/H264Parser.h"

#include <gtest/gtest.h>

#include "tests/engine/codecs/bitstream/H264TestStreams.h"

namespace {

using namespace h264test;

// A filler unit after the last one keeps short units parseable: an SPS or PPS
// within 128 bytes of the end needs a following start code.
const Bytes kTail = {0, 0, 0, 1, 0x0C, 0xFF, 0xFF, 0x80, 0, 0, 0, 0};

// The parser takes a signed 32-bit length, hence the cast; these streams are far below that limit.
// The result is 0 or an error code, and info can be inspected after a failure too.
int Parse(const Bytes& stream, H264StreamInfo& info) {
    return H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), info);
}

// The numbers follow from BaseRecord: 120 macroblocks of 16 give 1920, and 68 * 16 = 1088 less 4
// crop units of 2 lines gives 1080. Durations count 90 kHz ticks, and a frame lasts two timing
// units: 2 * 1001 / 120000 * 90000 = 1501.5.
TEST(H264ParserTest, ParameterSetsAloneDescribeTheStream) {
    const H264StreamInfo base = BaseRecord();
    H264StreamInfo info;
    ASSERT_EQ(Parse(Concat({SpsNal(base), PpsNal(base), kTail}), info), 0);
    EXPECT_TRUE(IsValid(info));
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    EXPECT_DOUBLE_EQ(info.sampleAspect, 1.0);
    EXPECT_DOUBLE_EQ(info.frameDuration, 1501.5);
    EXPECT_EQ(info.sps.profile_idc, 100);
    EXPECT_EQ(info.pps[0].pic_init_qp_minus26, -3);
}

// A slice header cannot be decoded without the SPS, which gives the widths of its fields. The
// slice must therefore leave no seen flag behind, while sampleAspect still ends up at a usable
// 1.0.
TEST(H264ParserTest, SliceWithoutParameterSets) {
    const H264StreamInfo base = BaseRecord();
    H264StreamInfo info;
    EXPECT_EQ(Parse(Concat({SliceNal(base, {}), kTail}), info), kH264ErrNoParameterSets);
    EXPECT_DOUBLE_EQ(info.sampleAspect, 1.0);
    EXPECT_FALSE(info.nalTypesSeen & kH264SeenSlice);
}

// With cropping removed the SPS describes 68 rows of 16 lines, 1088 in total. The parser still has
// to report 1080, so the height it returns is not always the plain result of the SPS arithmetic.
TEST(H264ParserTest, CodedHeightOf1088ReadsAs1080) {
    H264StreamInfo base = BaseRecord();
    base.sps.frame_cropping_flag = 0;
    base.sps.frame_crop_bottom_offset = 0;
    H264StreamInfo info;
    ASSERT_EQ(Parse(Concat({SpsNal(base), PpsNal(base), kTail}), info), 0);
    EXPECT_EQ(info.height, 1080);
}

// Durations are 2 * tick / scale * 90000, so 1001/30000 gives 6006 before halving and 1/12 gives
// 15000, halved to 7500. Without usable timing the signalled video format decides, then the
// picture size: 576 lines give 3600 (25 fps), 480 lines give 3003, and 1280x720 gives 3000 (30
// fps).
TEST(H264ParserTest, FrameDurationFromTiming) {
    struct Case {
        int width, height;
        int32_t tick, scale;
        bool timing;
        int videoFormat;  // -1: no video signal type
        double duration;
    };
    const Case cases[] = {
        {1920, 1080, 1001, 60000, true, -1, 3003},  // 29.97 fps
        {1920, 1080, 1001, 30000, true, -1, 3003},  // 6006 halved for a large picture
        {1280, 720, 1, 100, true, -1, 1800},
        {352, 288, 1, 25, true, -1, 7200},          // small pictures are halved only from 12000
        {352, 288, 1, 12, true, -1, 7500},
        {720, 576, 0, 0, false, -1, 3600},
        {720, 480, 0, 0, false, -1, 3003},
        {1280, 720, 0, 0, false, -1, 3000},
        {1280, 720, 0, 0, false, 2, 3003},          // NTSC signalled
        {1280, 720, 0, 25, true, 1, 3600},          // a tick of 0 gives no timing: PAL signalled
        {1280, 720, 1, -5, true, -1, 3000},         // a negative time scale gives no timing
    };
    for (const Case& c : cases) {
        H264StreamInfo base = BaseRecord();
        base.sps.frame_cropping_flag = 0;
        base.sps.frame_crop_bottom_offset = 0;
        base.sps.pic_width_in_mbs_minus1 = c.width / 16 - 1;
        // Rounds up to whole macroblock rows, as a picture can only be coded in multiples of 16
        // lines. 1080 becomes (1080 + 15) / 16 = 68 rows, stored as 67.
        base.sps.pic_height_in_map_units_minus1 = (c.height + 15) / 16 - 1;
        if (c.height % 16) {
            base.sps.frame_cropping_flag = 1;
            // One vertical crop unit is 2 lines here (4:2:0 chroma, frame coding). For 1080 the
            // remainder is 8, so (16 - 8) / 2 = 4 units remove the 8 surplus lines.
            base.sps.frame_crop_bottom_offset = (16 - c.height % 16) / 2;
        }
        base.sps.vui.timing_info_present_flag = c.timing;
        base.sps.vui.num_units_in_tick = c.tick;
        base.sps.vui.time_scale = c.scale;
        // A videoFormat of -1 clears the present flag, so the format is left out of the stream and
        // the parser has to fall back on other evidence. The 0 stored next to it merely avoids
        // putting a negative value in the record.
        base.sps.vui.video_signal_type_present_flag = c.videoFormat >= 0;
        base.sps.vui.video_format = c.videoFormat >= 0 ? c.videoFormat : 0;
        H264StreamInfo info;
        ASSERT_EQ(Parse(Concat({SpsNal(base), PpsNal(base), kTail}), info), 0) << c.width << "x" << c.height;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_DOUBLE_EQ(info.frameDuration, c.duration) << c.width << "x" << c.height << " " << c.tick << "/" << c.scale;
    }
}

// sampleAspect is height over width, the inverse of the usual notation: a sample ratio of 16:15
// gives 15/16 = 0.9375, and 64:45 gives 45/64. Index 2 means 12:11 and must stay at 11/12 although
// 0.9375 is close. Absent information and a ratio with a zero width both lead to the 4:3 display
// value.
TEST(H264ParserTest, SampleAspectSnapsToDisplayShapes) {
    struct Case {
        int idc, sarW, sarH;
        double expected;
    };
    // 720x576: 4:3 display is 0.75 * 1.25, 16:9 is 0.5625 * 1.25.
    const Case cases[] = {{0, 0, 0, 0.9375}, {2, 0, 0, 11.0 / 12}, {255, 16, 15, 0.9375}, {255, 64, 45, 45.0 / 64},
                          {255, 0, 5, 0.9375}};
    for (const Case& c : cases) {
        H264StreamInfo base = BaseRecord();
        // 45 * 16 = 720 and 36 * 16 = 576, both whole macroblocks, so cropping is switched off
        // below.
        base.sps.pic_width_in_mbs_minus1 = 44;
        base.sps.pic_height_in_map_units_minus1 = 35;
        base.sps.frame_cropping_flag = 0;
        base.sps.frame_crop_bottom_offset = 0;
        base.sps.vui.aspect_ratio_info_present_flag = c.idc != 0;
        base.sps.vui.aspect_ratio_idc = c.idc;
        base.sps.vui.sar_width = c.sarW;
        base.sps.vui.sar_height = c.sarH;
        H264StreamInfo info;
        ASSERT_EQ(Parse(Concat({SpsNal(base), PpsNal(base), kTail}), info), 0);
        EXPECT_NEAR(info.sampleAspect, c.expected, 1e-12) << c.idc << " " << c.sarW << ":" << c.sarH;
    }
}

// The offset written with each id works as a marker that shows which PPS ended up in which table
// entry.
TEST(H264ParserTest, PictureParameterSetTable) {
    H264StreamInfo base = BaseRecord();
    Bytes stream = SpsNal(base);
    // Nine ids: the ninth overwrites the eighth entry.
    for (int id = 0; id < 9; ++id) {
        base.pps[0].pic_parameter_set_id = id;
        base.pps[0].chroma_qp_index_offset = id;
        // Kept equal to the first offset because H.264 infers the second from the first when a PPS
        // does not carry it.
        base.pps[0].second_chroma_qp_index_offset = id;
        stream = Concat({stream, PpsNal(base)});
    }
    // A repeated id replaces its own entry.
    base.pps[0].pic_parameter_set_id = 3;
    base.pps[0].chroma_qp_index_offset = -7;
    base.pps[0].second_chroma_qp_index_offset = -7;
    stream = Concat({stream, PpsNal(base), kTail});
    H264StreamInfo info;
    ASSERT_EQ(Parse(stream, info), 0);
    // Stops at 7 because the last entry no longer matches its index: id 8 has taken the place of
    // id 7.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(info.pps[i].pic_parameter_set_id, i);
    EXPECT_EQ(info.pps[7].pic_parameter_set_id, 8);
    EXPECT_EQ(info.pps[3].chroma_qp_index_offset, -7);
    // Entry 4 keeps its own marker, so the repeated id 3 was replaced in place without shifting
    // its neighbours.
    EXPECT_EQ(info.pps[4].chroma_qp_index_offset, 4);
}

// The eight 0x77 bytes contain no start code, so the end of the SPS is not marked and the set is
// refused. The same SPS is accepted in the second stream, where other units follow it.
TEST(H264ParserTest, ShortParameterSetAtTheEndNeedsAFollowingStartCode) {
    const H264StreamInfo base = BaseRecord();
    H264StreamInfo info;
    const Bytes stream = Concat({PpsNal(base), SpsNal(base), Bytes(8, 0x77)});
    EXPECT_EQ(Parse(stream, info), kH264ErrNoParameterSets);
    EXPECT_FALSE(info.nalTypesSeen & kH264SeenSPS);
    H264StreamInfo followed;
    EXPECT_EQ(Parse(Concat({SpsNal(base), PpsNal(base), kTail}), followed), 0);
}

// Sizes and counts from the stream govern field widths, loops and array indexes, so they must be
// refused before use. Each SPS case has one thing wrong, and the seen flag must stay clear as well
// as the error being returned.
TEST(H264ParserTest, ParameterSetsOutsideTheStandardsRangesAreRefused) {
    struct Case {
        const char* what;
        void (*edit)(H264StreamInfo&);
    };
    // The first four values lie one past the limits of the standard: 12, 12, 255 and 31. The width
    // case overflows once it is multiplied by 16, and a left crop of 960 units of 2 pixels removes
    // all 1920 columns.
    const Case cases[] = {
        {"log2_max_frame_num_minus4 13", [](H264StreamInfo& r) { r.sps.log2_max_frame_num_minus4 = 13; }},
        {"log2_max_pic_order_cnt_lsb_minus4 13", [](H264StreamInfo& r) { r.sps.log2_max_pic_order_cnt_lsb_minus4 = 13; }},
        {"POC cycle 256",
         [](H264StreamInfo& r) {
             // The cycle length is coded only with order count type 1, so without this line the
             // bad value would not reach the stream.
             r.sps.pic_order_cnt_type = 1;
             r.sps.num_ref_frames_in_pic_order_cnt_cycle = 256;
         }},
        {"cpb_cnt_minus1 32",
         [](H264StreamInfo& r) {
             // The HRD block is written only when its flag is set; the flag brings the bad count
             // into the stream.
             r.sps.vui.nal_hrd_parameters_present_flag = 1;
             r.sps.vui.nal_hrd.cpb_cnt_minus1 = 32;
         }},
        {"picture wider than 32 bits", [](H264StreamInfo& r) { r.sps.pic_width_in_mbs_minus1 = 0x7FFFFFFF; }},
        {"cropped to nothing", [](H264StreamInfo& r) { r.sps.frame_crop_left_offset = 960; }},
    };
    for (const Case& c : cases) {
        H264StreamInfo base = BaseRecord();
        c.edit(base);
        H264StreamInfo info;
        // The PPS comes from an unedited record, so the refusal can only be due to the SPS.
        EXPECT_EQ(Parse(Concat({SpsNal(base), PpsNal(BaseRecord()), kTail}), info), kH264ErrNoParameterSets) << c.what;
        EXPECT_FALSE(info.nalTypesSeen & kH264SeenSPS) << c.what;
    }
    // Nine slice groups.
    H264StreamInfo groups = BaseRecord();
    // The limit is 7. The SPS in this stream is good, so its flag is set while the PPS flag stays
    // clear.
    groups.pps[0].num_slice_groups_minus1 = 8;
    H264StreamInfo info;
    EXPECT_EQ(Parse(Concat({SpsNal(groups), PpsNal(groups), kTail}), info), kH264ErrNoParameterSets);
    EXPECT_TRUE(info.nalTypesSeen & kH264SeenSPS);
    EXPECT_FALSE(info.nalTypesSeen & kH264SeenPPS);
}

// The next start code ends the cut unit early. Running out of bits must count as failure, since
// zeros in place of the missing fields could pass for a plausible SPS.
TEST(H264ParserTest, CutParameterSetIsRefusedNotReadAsZeros) {
    const H264StreamInfo base = BaseRecord();
    const Bytes sps = SpsNal(base);
    // The SPS loses its last bytes; the PPS and more follow it.
    const Bytes cut(sps.begin(), sps.end() - 6);
    H264StreamInfo info;
    EXPECT_EQ(Parse(Concat({cut, PpsNal(base), SliceNal(base, {}), kTail}), info), kH264ErrNoParameterSets);
    EXPECT_FALSE(info.nalTypesSeen & kH264SeenSPS);
    // An earlier SPS survives a later cut one.
    H264StreamInfo kept;
    // The failed read must leave the stored SPS untouched: the overall result is still 0 and the
    // width is that of the first SPS.
    EXPECT_EQ(Parse(Concat({sps, PpsNal(base), cut, kTail}), kept), 0);
    EXPECT_EQ(kept.width, 1920);
}

// Two fields of opposite parity with the same frame_num form one picture, while two top fields
// with different frame_num values are two. The bottom field is a non-IDR unit, which H.264 permits
// as the second field of an IDR picture.
TEST(H264ParserTest, FieldPairsCountOnePicture) {
    H264StreamInfo base = BaseRecord();
    base.sps.frame_mbs_only_flag = 0;
    // With frame_mbs_only_flag 0 a map unit covers 32 lines, so 34 units keep the coded height at
    // 1088.
    base.sps.pic_height_in_map_units_minus1 = 33;
    const Bytes sets = Concat({SpsNal(base), PpsNal(base)});
    SliceFields top;
    top.field = 0;
    SliceFields bottom = top;
    bottom.field = 1;
    bottom.nalType = 1;
    bottom.pocLsb = 1;
    H264StreamInfo pair;
    ASSERT_EQ(Parse(Concat({sets, SliceNal(base, top), SliceNal(base, bottom), kTail}), pair), 0);
    EXPECT_EQ(pair.poc.picturesCounted, 1);

    SliceFields nextTop = top;
    nextTop.nalType = 1;
    nextTop.frameNum = 1;
    nextTop.pocLsb = 4;
    H264StreamInfo twoTops;
    ASSERT_EQ(Parse(Concat({sets, SliceNal(base, top), SliceNal(base, nextTop), kTail}), twoTops), 0);
    EXPECT_EQ(twoTops.poc.picturesCounted, 2);
    EXPECT_EQ(twoTops.slice.field_pic_flag, 1);
}

// Three pictures span two steps in order count, so the accumulated duration is 2 * 1501.5 = 3003,
// not three durations.
TEST(H264ParserTest, PictureOrderAccumulatesDuration) {
    const H264StreamInfo base = BaseRecord();
    Bytes stream = Concat({SpsNal(base), PpsNal(base)});
    // I P P with picture order counts 0, 2, 4: one frame duration each.
    for (uint32_t i = 0; i < 3; ++i) {
        SliceFields f;
        f.nalType = i == 0 ? 5 : 1;
        f.sliceType = i == 0 ? 7 : 5;
        f.frameNum = i;
        f.pocLsb = 2 * i;
        stream = Concat({stream, SliceNal(base, f)});
    }
    H264StreamInfo info;
    ASSERT_EQ(Parse(Concat({stream, kTail}), info), 0);
    EXPECT_EQ(info.poc.picturesCounted, 3);
    EXPECT_EQ(info.poc.lastPictureOrderCount, 4);
    EXPECT_DOUBLE_EQ(info.poc.accumulatedDuration, 2 * 1501.5);
    // The coded value 5 is split in two: the type is 5 - 5 = 0 (P), and values from 5 up also say
    // that the picture's slices share one type. The slice fields and idrFlag describe the last
    // slice, not the IDR slice that opened the stream.
    EXPECT_EQ(info.slice.slice_type, 0);
    EXPECT_EQ(info.slice.slice_type_all_same, 1);
    EXPECT_EQ(info.idrFlag, 0);
}

// The walk has to step over a message by its declared size to reach the next one. The filler bytes
// start at 0x40 and contain no zeros, so this hand-built unit needs no emulation prevention.
TEST(H264ParserTest, SeiMessagesAreWalkedPastUnknownTypes) {
    const H264StreamInfo base = BaseRecord();
    // A user-data message (type 5, 20 bytes), then a recovery point.
    Bytes sei = {0, 0, 0, 1, 0x06, 5, 20};
    for (int i = 0; i < 20; ++i)
        sei.push_back(static_cast<uint8_t>(0x40 + i));
    // recovery_frame_cnt 3 (00100), exact_match 1, broken_link 1, changing 00, stop bit.
    sei.insert(sei.end(), {6, 2, 0x26, 0x40, 0x80});
    H264StreamInfo info;
    ASSERT_EQ(Parse(Concat({SpsNal(base), PpsNal(base), sei, kTail}), info), 0);
    EXPECT_TRUE(info.nalTypesSeen & kH264SeenRecoveryPoint);
    EXPECT_EQ(info.recoveryPoint.recovery_frame_cnt, 3);
    EXPECT_EQ(info.recoveryPoint.exact_match_flag, 1);
    // Bit n stands for payload type n, and unknown types are recorded as well: types 5 and 6 give
    // 32 + 64 = 96.
    EXPECT_EQ(info.seiPayloadTypesSeen, (uint64_t{1} << 5) | (uint64_t{1} << 6));

    // A payload that claims more bytes than the buffer holds ends the walk.
    Bytes lying = {0, 0, 0, 1, 0x06, 6, 200, 0x26, 0x40, 0x80, 0, 0, 0, 0};
    H264StreamInfo cut;
    // The declared size is 200 but 7 bytes remain. The return code is ignored because the point is
    // that the recovery point is not accepted.
    Parse(Concat({SpsNal(base), PpsNal(base), lying}), cut);
    EXPECT_FALSE(cut.nalTypesSeen & kH264SeenRecoveryPoint);
}

TEST(H264ParserTest, DescriptionLine) {
    const H264StreamInfo base = BaseRecord();
    H264StreamInfo info;
    ASSERT_EQ(Parse(Concat({SpsNal(base), PpsNal(base), SliceNal(base, {}), {0, 0, 0, 1, 0x09, 0x10}, kTail}), info), 0);
    EXPECT_EQ(H264DescribeStream(info), "AVC 1920x1080 at 59.94 fps (progressive) I slice (I slices)");
    H264StreamInfo empty;
    EXPECT_EQ(H264DescribeStream(empty), "AVC    0x   0 at 0.00 fps (progressive) P slice (I slices)");
}

TEST(H264ParserTest, ReadSPSFromABitBuffer) {
    const H264StreamInfo base = BaseRecord();
    const Bytes sps = SpsNal(base);
    CBitBuffer bits(sps.data(), static_cast<int32_t>(sps.size()));
    // Skips the four-byte start code and the NAL header, as the reader expects to begin at
    // profile_idc.
    bits.SetBytePos(5);
    H264StreamInfo info;
    EXPECT_TRUE(H264ReadSPS(bits, info));
    EXPECT_EQ(info.width, 1920);
    // H264ReadSPS fills the fields but leaves the seen flag alone, so a caller using it directly
    // cannot rely on that flag.
    EXPECT_FALSE(info.nalTypesSeen & kH264SeenSPS);
    // At the end of the buffer there is nothing to read, which must give false rather than an SPS
    // of zeros.
    bits.SetBytePos(static_cast<int32_t>(sps.size()));
    EXPECT_FALSE(H264ReadSPS(bits, info));
    // An unknown profile is not parsed.
    H264StreamInfo odd = base;
    odd.sps.profile_idc = 99;
    const Bytes oddSps = SpsNal(odd);
    CBitBuffer oddBits(oddSps.data(), static_cast<int32_t>(oddSps.size()));
    oddBits.SetBytePos(5);
    EXPECT_FALSE(H264ReadSPS(oddBits, info));
}

}  // namespace
