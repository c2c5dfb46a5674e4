// The HEVC dumps: their labels and formats, null records, and the shared
// number and time-code texts.

#include <gtest/gtest.h>

#include <string>

#include "engine/codecs/bitstream/HEVCDecoderConfigurationRecord.h"
#include "engine/codecs/bitstream/HEVCDump.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCSliceAndSeiParser.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "tests/engine/codecs/bitstream/HEVCDumpCapture.h"
#include "tests/engine/codecs/bitstream/HEVCTestStreams.h"

namespace {

using namespace hevctest;

// Parses one Annex B stream into a fresh record and returns it. The check is an EXPECT because
// gtest's ASSERT macros return without a value and so cannot stand in a function that returns one.
// A failed parse is reported here while the calling test carries on with whatever was read.
HEVCStreamInfo Parsed(const Bytes& data) {
    HEVCStreamInfo info;
    EXPECT_EQ(info.ParseAnnexB(data.data(), static_cast<int32_t>(data.size())), 0);
    return info;
}

// Looks for each piece on its own, so the order of the pieces is not tested and a piece may match
// in the middle of a longer line. A newline at the end of a piece pins the end of its value, so
// that an expected 1 does not match a printed 10. Leading spaces ask for at least that much
// indent. The whole text goes into the failure message.
void ExpectLines(const std::string& text, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << "missing \"" << line << "\" in:\n" << text;
}

TEST(HEVCDumpTest, PrintIndentsAndGoesToTheSink) {
    HEVCDumpCapture capture;
    // Level 2 puts eight spaces before the text, four per level, and a negative level counts as no
    // indent. The captured text is compared as a whole, so a stray space or line would fail too.
    HEVCDumpPrint(0, "a%d\n", 1);
    HEVCDumpPrint(2, "b\n");
    HEVCDumpPrint(-3, "c\n");
    EXPECT_EQ(capture.Text(), "a1\n        b\nc\n");
}

// The seven dumps that return a result report a null record as an invalid parameter. The four
// called as plain statements can show their handling only through the text, so one capture spans
// all eleven calls and is compared once at the end.
TEST(HEVCDumpTest, NullRecordsPrintNothing) {
    HEVCDumpCapture capture;
    EXPECT_EQ(HEVCDumpVPS(nullptr, 0), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCDumpSPS(nullptr, 0), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCDumpPPS(nullptr, 0), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCDumpSliceSegmentHeader(nullptr, 0), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCDumpSEI(nullptr, 0), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCDumpAUD(nullptr, 0), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCDumpHvcCRecord(nullptr, 0), kHEVCErrInvalidParameter);
    HEVCDumpProfileTierLevel(nullptr, 0, 0);
    HEVCDumpScalingListData(nullptr, 0);
    HEVCDumpHrdParameters(nullptr, 1, 0, 0);
    HEVCDumpSubLayerHrdParameters(nullptr, 0, 0);
    EXPECT_EQ(capture.Text(), "");
}

TEST(HEVCDumpTest, ParameterSets) {
    SpsSettings s;
    s.hrd = true;
    s.videoSignal = true;
    s.primaries = 9;
    s.transfer = 16;
    s.matrix = 9;
    // Only luma is raised here. The dump adds the 8 back, so the raw 2 prints as 10bit.
    s.bitDepthLumaMinus8 = 2;
    // The VPS gets its own timing, 50 units a second with 1 unit per tick, which prints as
    // 50.00fps. The SPS has 1001 units per tick and prints 59.94fps. With two different rates a
    // timing line taken from the wrong record would show.
    const HEVCStreamInfo info = Parsed(Concat({VpsNal({.timing = true, .unitsInTick = 1, .timeScale = 50}),
                                               SpsNal(s), PpsNal()}));
    // Starts after the parse, so the text holds only what the three dumps print.
    HEVCDumpCapture capture;
    EXPECT_EQ(HEVCDumpVPS(&info.VpsRecords.at(0), 0), 0);
    EXPECT_EQ(HEVCDumpSPS(&info.SpsRecords.at(0), 0), 0);
    EXPECT_EQ(HEVCDumpPPS(&info.PpsRecords.at(0), 0), 0);
    // Several lines add a value worked out from the raw one: level 93 is 30 times 3.1, and 1920 x
    // 1088 gives 2088960 luma samples. The height line shows the coded 1088 rows. The bottom
    // offset of 4 counts steps of two rows in 4:2:0, so cropping would leave 1080.
    ExpectLines(capture.Text(),
                {"vps->vps_video_parameter_set_id: 0\n", "vps->vps_reserved_0xffff_16bits: 0xFFFF\n",
                 "    ptl->general_tier_flag: 0 ===> tier LOW\n", "    ptl->general_profile_idc: 1 ===> profile Main\n",
                 "    ptl->general_profile_compatibility_flag[]: 0 1 1 0 0",
                 "    ptl->general_progressive_source_flag: 1 ===> progressive\n",
                 "    ptl->general_interlaced_source_flag: 0\n", "    ptl->general_level_idc: 93 ===> level 3.1\n",
                 "vps->vps_max_dec_pic_buffering_minus1[0]: 4\n", "vps->vps_num_units_in_tick: 1 ===> 50.00fps\n",
                 "sps->chroma_format_idc: 1 ===> chroma 4:2:0\n", "sps->pic_width_in_luma_samples: 1920 ===> width 1920\n",
                 "sps->pic_height_in_luma_samples: 1088 ===> height 1088\n", "sps->conf_win_bottom_offset: 4\n",
                 "sps->bit_depth_luma_minus8: 2 ===> 10bit\n", "sps->aspect_ratio_idc: 1 ===> 1:1\n",
                 "sps->video_format: 5 ===> UNSPEC\n", "sps->colour_primaries: 9 ===> BT2020\n",
                 "sps->transfer_characteristics: 16 ===> PQ\n", "sps->matrix_coeffs: 9 ===> BT2020N\n",
                 "sps->vui_num_units_in_tick: 1001 ===> 59.94fps\n", "    hrd->nal_hrd_parameters_present_flag: 1\n",
                 "    hrd->fixed_pic_rate_general_flag[0]: 1\n", "        sub_hrd->bit_rate_value_minus1[0]: 1000\n",
                 "sps->st_ref_pic_set[0]:\n", "    sps=>DeltaPocS0[0]: -1\n", "sps=>CtbSizeY: 64\n",
                 "sps=>PicSizeInSamplesY: 2088960\n", "pps->pps_pic_parameter_set_id: 0\n",
                 "pps->init_qp_minus26: 0\n", "pps->pps_extension_present_flag: 0\n"});
    // Only what the bitstream carries: no HRD lines without the flag, no
    // scaling lists.
    EXPECT_EQ(capture.Text().find("separate_colour_plane_flag"), std::string::npos);
    EXPECT_EQ(capture.Text().find("sld->"), std::string::npos);
    // The HRD setting above was made for the SPS alone, so its lines must not turn up under the
    // VPS.
    EXPECT_EQ(capture.Text().find("vps->hrd_layer_set_idx"), std::string::npos);
}

TEST(HEVCDumpTest, SliceHeaderAudAndSei) {
    HEVCStreamInfo info = Parsed(ParameterSets({.frameFieldInfo = 1}));
    const Bytes slice = Rbsp(SliceNal({.type = 1, .sliceType = 0, .pocLsb = 9}));
    HEVCSliceSegmentHeader header;
    // The slice header can be read past its first fields only with the parameter sets at hand,
    // which is why the parsed stream record is passed in.
    ASSERT_EQ(HEVCParseSliceSegmentHeader(&header, slice.data(), static_cast<int32_t>(slice.size()), nullptr, nullptr,
                                          &info),
              0);
    HEVCDumpCapture capture;
    EXPECT_EQ(HEVCDumpSliceSegmentHeader(&header, 1), 0);
    // The dump was called with level 1, hence the four spaces before the labels.
    ExpectLines(capture.Text(), {"    vcl->first_slice_segment_in_pic_flag: 1\n", "    vcl->slice_type: 0 ===> B slice\n",
                                 "    vcl->NumExtraSliceHeaderBits: 0\n", "    vcl->OutputFlagPresentFlag: 0\n",
                                 "    vcl->SeparateColourPlaneFlag: 0\n", "    vcl->slice_pic_order_cnt_lsb: 9\n"});
    capture.Clear();
    HEVCSliceSegmentHeader missing;
    // The same slice without a stream record. The parser stops with kHEVCErrMissingMetadata once
    // it has the id of the picture parameter set, because the fields after it depend on that set.
    EXPECT_EQ(HEVCParseSliceSegmentHeader(&missing, slice.data(), static_cast<int32_t>(slice.size()), nullptr, nullptr,
                                          nullptr),
              kHEVCErrMissingMetadata);
    // The dump of such a half-read header prints the three fields that come before the gap and
    // then returns the same error code as the parser. The exact comparison below makes sure no
    // later field is printed with a meaningless value.
    EXPECT_EQ(HEVCDumpSliceSegmentHeader(&missing, 0), kHEVCErrMissingMetadata);
    EXPECT_EQ(capture.Text(),
              "vcl->first_slice_segment_in_pic_flag: 1\nvcl->no_output_of_prior_pics_flag: 0\n"
              "vcl->slice_pic_parameter_set_id: 0\n");

    // std::pair deduces const char* for the texts, so the three entries share one type although
    // the strings differ in length. The comparison is exact: a delimiter prints this one line and
    // nothing else.
    for (const auto& [picType, line] : {std::pair{0, "aud->pic_type: I slices only\n"},
                                        std::pair{1, "aud->pic_type: P, I slices only\n"},
                                        std::pair{2, "aud->pic_type: B, P, I slices\n"}}) {
        capture.Clear();
        HEVCAccessUnitDelimiter aud;
        aud.pic_type = picType;
        EXPECT_EQ(HEVCDumpAUD(&aud, 0), 0);
        EXPECT_EQ(capture.Text(), line);
    }

    // Filled by hand rather than parsed, so the values are already in their final units. The
    // primaries run green, blue, red: index 0 prints as green and index 2 as red. The members left
    // unset print as 0.000000.
    HEVCSeiMessage mastering;
    mastering.header.nal_unit_type = 39;
    mastering.payloadType = 137;
    mastering.payloadSize = 24;
    mastering.display_primaries_x[0] = 0.17f;
    mastering.white_point_x = 0.3127f;
    // The two luminances print with different precision: the maximum without decimals as 1000nt,
    // the minimum with six as 0.005000nt, since rounding it to whole units would leave 0.
    mastering.max_display_mastering_luminance = 1000.0f;
    mastering.min_display_mastering_luminance = 0.005f;
    capture.Clear();
    EXPECT_EQ(HEVCDumpSEI(&mastering, 0), 0);
    ExpectLines(capture.Text(), {"sei->payloadType: 137 => SEI_MASTERING_DISPLAY_COLOUR_VOLUME\n", "sei->payloadSize: 24\n",
                                 "sei->display_primaries_x[0]: 0.170000 (green)\n",
                                 "sei->display_primaries_y[2]: 0.000000 (red)\n", "sei->white_point_x: 0.312700\n",
                                 "sei->max_display_mastering_luminance: 1000nt\n",
                                 "sei->min_display_mastering_luminance: 0.005000nt\n"});

    // The payload size stays unset in this record, which is why the suffix copy made from it
    // further down prints a size of 0.
    HEVCSeiMessage light;
    light.header.nal_unit_type = 39;
    light.payloadType = 144;
    light.max_content_light_level = 1000;
    light.max_pic_average_light_level = 400;
    capture.Clear();
    HEVCDumpSEI(&light, 0);
    ExpectLines(capture.Text(), {"sei->max_content_light_level (maxCLL): 1000nt\n",
                                 "sei->max_pic_average_light_level (maxFALL): 400nt\n"});

    // Time stamps by the parts present.
    HEVCSeiMessage timeCode;
    timeCode.header.nal_unit_type = 39;
    timeCode.payloadType = 136;
    timeCode.num_clock_ts = 3;
    // Only the seconds are flagged, so hours and minutes print as dashes: --:--:07.
    timeCode.clocks[0] = {.clock_timestamp_flag = 1, .seconds_value = 7, .seconds_flag = 1};
    // A full time stamp needs none of the separate seconds, minutes and hours flags. The hour is
    // padded with a space to two places, giving " 1:02:03". The offset of -2 has its own line, and
    // its length of 4 bits marks it as present.
    timeCode.clocks[1] = {.clock_timestamp_flag = 1, .full_timestamp_flag = 1, .n_frames = 12, .seconds_value = 3,
                          .minutes_value = 2, .hours_value = 1, .time_offset_length = 4, .time_offset_value = -2};
    // Seconds and minutes are flagged but hours are not, so only the hour is dashed: --:08:07.
    timeCode.clocks[2] = {.clock_timestamp_flag = 1, .seconds_value = 7, .minutes_value = 8, .seconds_flag = 1,
                          .minutes_flag = 1};
    capture.Clear();
    HEVCDumpSEI(&timeCode, 0);
    ExpectLines(capture.Text(), {"sei->num_clock_ts: 3\n", "sei->time[0]: --:--:07\n", "sei->n_frames[1]: 12\n",
                                 "sei->time[1]:  1:02:03\n", "sei->time_offset_value[1]: -2\n", "sei->time[2]: --:08:07\n"});

    // A suffix message prints its type and size only.
    HEVCSeiMessage suffix = light;
    // The copy differs from the light level message above in the NAL unit type alone, 40 instead
    // of 39. The exact text below therefore shows that the type decides whether the light levels
    // are printed.
    suffix.header.nal_unit_type = 40;
    capture.Clear();
    HEVCDumpSEI(&suffix, 0);
    EXPECT_EQ(capture.Text(), "sei->payloadType: 144 => SEI_CONTENT_LIGHT_LEVEL_INFO\nsei->payloadSize: 0\n");
}

// Takes a record through building and parsing before dumping it, so the dumped values come from
// real record bytes.
TEST(HEVCDumpTest, HvcCRecord) {
    const HEVCStreamInfo info = Parsed(ParameterSets());
    std::vector<uint8_t> bytes;
    ASSERT_EQ(info.BuildHvcC(bytes), 0);
    HEVCDecoderConfigurationRecord record;
    ASSERT_EQ(HEVCParseHvcCRecord(&record, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr), 0);
    HEVCDumpCapture capture;
    EXPECT_EQ(HEVCDumpHvcCRecord(&record, 0), 0);
    // The average frame rate is stored in units of 1/256 frame per second: 60000/1001 x 256 is
    // 15344.66, cut to 15344. A lengthSizeMinusOne of 3 means four-byte NAL unit lengths.
    ExpectLines(capture.Text(), {"hvcc->configurationVersion: 1\n", "hvcc->general_profile_idc: 1\n",
                                 "hvcc->avgFrameRate: 15344\n", "hvcc->lengthSizeMinusOne: 3\n",
                                 "hvcc->numOfArrays: 3\n", "hvcc->NAL_unit_type[0]: VPS\n",
                                 "    hvcc->array_completeness[VPS]: 0\n", "    hvcc->numNalus[SPS]: 1\n",
                                 "hvcc->NAL_unit_type[2]: PPS\n", "bytes\n"});
    // Three arrays are numbered 0 to 2, so an index of 3 would mean one too many.
    EXPECT_EQ(capture.Text().find("NAL_unit_type[3]"), std::string::npos);
    // The flag fields print as numbers, all 48 constraint bits included.
    uint64_t compatibility = 0, constraints = 0;
    // Joins the bytes with the first as the most significant, the way the dump must do it. Bytes
    // 60 00 00 00 in hex, for example, become 1610612736.
    for (uint8_t b : record.general_profile_compatibility_flags)
        compatibility = compatibility << 8 | b;
    // Six bytes make 48 bits, more than a 32-bit integer holds, hence the uint64_t.
    for (uint8_t b : record.general_constraint_indicator_flags)
        constraints = constraints << 8 | b;
    EXPECT_NE(capture.Text().find("hvcc->general_profile_compatibility_flags: " + std::to_string(compatibility) + "\n"),
              std::string::npos);
    EXPECT_NE(capture.Text().find("hvcc->general_constraint_indicator_flags: " + std::to_string(constraints) + "\n"),
              std::string::npos);
}

TEST(HEVCDumpTest, StreamReportAndSummary) {
    SpsSettings s;
    s.videoSignal = true;
    s.primaries = 9;
    s.transfer = 16;
    s.matrix = 9;
    s.bitDepthLumaMinus8 = 2;
    s.bitDepthChromaMinus8 = 2;
    s.profile = 2;
    HEVCStreamInfo info = Parsed(ParameterSets(s));
    // The eight 16-bit values are the six primary coordinates and the white point, in steps of
    // 0.00002: 10000 gives 0.2. The two luminances count in steps of 0.0001, so 10000000 is 1000
    // nt and 1 is 0.0001 nt. The lambda returns the payload length in bits, 8 x 16 + 2 x 32 = 192.
    const Bytes mastering = SeiNal(137, [](CBitBuffer& p) {
        for (int i = 0; i < 8; ++i)
            p.WriteBits(16, 10000);
        p.WriteBits(32, 10000000);
        p.WriteBits(32, 1);
        return 24 * 8;
    });
    for (const char* kinds : {"K", "P", "B", "B"}) {
        SliceSettings slice;
        slice.type = kinds[0] == 'K' ? 19 : 1;
        slice.sliceType = kinds[0] == 'B' ? 0 : kinds[0] == 'P' ? 1 : 2;
        const Bytes unit = Concat({AudNal(2), mastering, SliceNal(slice)});
        ASSERT_EQ(info.ParseAnnexB(unit.data(), static_cast<int32_t>(unit.size())), 0);
    }
    HEVCDumpCapture capture;
    EXPECT_EQ(info.Dump(0), 0);
    // With the three parameter sets there are 3 + 4 x 3 = 15 units, 11 of them metadata (73.3%)
    // and 4 slices. Four frames of 1001/60000 s last 66.7 ms, printed as 67. A GOP is finished
    // only when the next key picture arrives, so the single one here is still the last GOP and the
    // finished one counts 0 frames.
    ExpectLines(capture.Text(),
                {"Metadata complete: yes\n", "foundVPS: yes\n", "Stored Metadata NALUs:\n", "    VPS #0: VPS ID 0 (1x)\n",
                 "    SPS #0: SPS ID 0 (1x) => VPS ID 0 [OK]\n", "    PPS #0: PPS ID 0 (1x) => SPS ID 0 [OK]\n",
                 "    Prefix SEI Type 137 (SEI_MASTERING_DISPLAY_COLOUR_VOLUME) (4x)\n", "    AUD (4x)\n",
                 "FrameDurationUnits: 1001 units per frame\n", "FrameDurationTimeScale: 60000 units per second\n",
                 "FrameRate: 59.94 fps\n", "ChromaFormat: 4:2:0\n", "SeparateColorPlaneFlag: no\n",
                 "SubWidthC: 2 pixels per chroma sample\n", "PictureHeight: 1080 pixels\n", "BitDepthY: 10 bits\n",
                 "PicWidthInSamplesC: 960 chroma samples\n", "Profile: Main10\n", "Level: 3.1\n", "Tier: LOW\n",
                 "DisplayAspectRatioX: 16\n", "TransferCharacteristics: PQ\n", "PicStruct: [UNKNOWN]\n",
                 "DisplayPrimariesX[0]: 0.200000 (green)\n", "MaxDisplayMasteringLuminance: 1000 nt\n",
                 "MinDisplayMasteringLuminance: 0.0001 nt\n", "maxCLL: [UNKNOWN]\n", "NALU statistics:\n",
                 "    Total: 15 => MetaData: 11 (73.3%), VideoData: 4 (26.7%)\n",
                 "    Key Slices  => IRAP: 1 (25.0%), non key slices: 3 (75.0%)\n",
                 "    Key Type    => BLA: 0 (0.0%), CRA: 0 (0.0%), IDR: 1 (100.0%)\n",
                 "    Slice Type  => I: 1 (25.0%), P: 1 (25.0%), B: 2 (50.0%)\n", "Picture statistics:\n",
                 "    Total: 4 frames with 1 slice per frame\n", "GOP Structure:\n", "    \"\", 0 frames\n",
                 "    last GOP is \"KPBB\", 4 frames\n", "Elementary stream statistics:\n",
                 "    Key Frame interval: approximately 4 frames (67 ms)\n", "Stream size: ",
                 "Stream duration (frames)    => time: 67 ms, bitrate: "});

    capture.Clear();
    EXPECT_EQ(info.PrintSummary(0), 0);
    // The values stand in a fixed column, so the run of spaces after each label is part of what is
    // tested. One frame lasts 1001/60000 s, or 16.68 ms, and 1920 x 1080 with square samples
    // reduces to 16:9.
    ExpectLines(capture.Text(),
                {"Profile:            Main10\n", "Level:              3.1\n", "Tier:               LOW\n",
                 "Metadata:           complete (VPS, SPS, PPS)\n", "Resolution:         1920 x 1080 pixels\n",
                 "Sample AR:          1:1\n", "Display AR:         16:9\n",
                 "Frame Rate:         59.94 fps (60000/1001 => 16.68 ms per frame)\n",
                 "Scan Type:          progressive\n", "Frame Duplication:  no\n",
                 "Bit Depth Y/C:      10 bits / 10 bits (HDR)\n", "Chroma Format:      4:2:0\n",
                 "Video Range:        limited\n", "Color Primaries:    BT2020\n", "Transfer:           PQ\n",
                 "RGB Matrix:         BT2020N\n", "PrimariesX[0]:      0.200000, 0.200000 (green)\n",
                 "Max Luminance:      1000 nt\n", "Min Luminance:      0.0001 nt\n", "maxCLL:             [UNKNOWN] nt\n",
                 "Frames:             4 with 1 slice per frame\n",
                 "Slice Types:        I: 1 (25.0%), P: 1 (25.0%), B: 2 (50.0%)\n", "GOP:                0 frames, \"\"\n",
                 "Intervals:          IRAP every 2 frames (33 ms), Metadata every 4 frames (67ms)\n",
                 "Duration (frames)   time: 67 ms, bitrate: "});

    // The empty record.
    HEVCStreamInfo empty;
    // A record that has parsed nothing is still a valid argument: both reports return 0 and put
    // [UNKNOWN] where a value is not set. The zero frame duration gets its own text, as a rate
    // cannot be divided out of it.
    capture.Clear();
    EXPECT_EQ(empty.PrintSummary(1), 0);
    ExpectLines(capture.Text(), {"    Metadata:           NOT complete (none)\n",
                                 "    Frame Rate:         ERROR (frame duration is zero)\n",
                                 "    Scan Type:          [UNKNOWN]\n", "    Level:              [UNKNOWN]\n"});
    capture.Clear();
    EXPECT_EQ(empty.Dump(0), 0);
    ExpectLines(capture.Text(), {"Metadata complete: no\n", "FrameDurationUnits: [UNKNOWN]\n", "PictureWidth: [UNKNOWN]\n"});
}

TEST(HEVCDumpTest, TimeCodesInTheReports) {
    HEVCStreamInfo info = Parsed(ParameterSets());
    // Writes a time code message with one clock and a full time stamp at hour 1, minute 0. The
    // widths add up to the returned 43 bits: 2+1+1+5+1+1+1+9+6+6+5+5. Whoever adds or widens a
    // field has to change that sum as well.
    auto timeCode = [](int seconds, int frames) {
        return SeiNal(136, [=](CBitBuffer& p) {
            p.WriteBits(2, 1);
            p.WriteBit(1);
            p.WriteBit(0);
            p.WriteBits(5, 0);
            p.WriteBit(1);
            p.WriteBit(0);
            p.WriteBit(0);
            p.WriteBits(9, static_cast<uint32_t>(frames));
            p.WriteBits(6, static_cast<uint32_t>(seconds));
            p.WriteBits(6, 0);
            p.WriteBits(5, 1);
            p.WriteBits(5, 0);
            return 43;
        });
    };
    // Each time code stands before the slice of its picture. The two stamps, 58 s frame 50 and 59
    // s frame 10, are chosen so that the frame number falls while the seconds rise. The difference
    // must then borrow a second: 60 + 10 - 50 = 20 frames.
    const Bytes stream = Concat({timeCode(58, 50), SliceNal({.type = 19, .sliceType = 2}), timeCode(59, 10),
                                 SliceNal({.sliceType = 1, .pocLsb = 1})});
    ASSERT_EQ(info.ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size())), 0);
    HEVCDumpCapture capture;
    info.PrintSummary(0);
    // 59.94 fps: 60 frames a second, two digits.
    ExpectLines(capture.Text(), {"Timecode[0]         min: 1:00:58.50   max: 1:00:59.10   diff: 0:00:00.20\n",
                                 "Duration (timecode) time: "});
    capture.Clear();
    info.Dump(0);
    ExpectLines(capture.Text(), {"Timecode[0] => min: 1:00:58.50   max: 1:00:59.10   diff: 0:00:00.20\n",
                                 "Stream duration (timecode)  => time: "});
}

TEST(HEVCDumpTest, NumberAndTimeTexts) {
    EXPECT_EQ(HEVCGroupedText(1234567), "1'234'567");
    EXPECT_EQ(HEVCGroupedText(-1234), "-1'234");
    EXPECT_EQ(HEVCGroupedText(999), "999");
    EXPECT_EQ(HEVCGroupedText(0), "0");
    // The smallest 64-bit value has no positive counterpart in int64_t, so grouping it cannot
    // simply negate first.
    EXPECT_EQ(HEVCGroupedText(INT64_MIN), "-9'223'372'036'854'775'808");
    // -1 marks a number that was not set; the float text below treats -1.0 the same way.
    EXPECT_EQ(HEVCIntegerText(-1), "[UNKNOWN]");
    EXPECT_EQ(HEVCIntegerText(42), "42");
    EXPECT_EQ(HEVCInteger64Text(123456789012LL), "123456789012");
    EXPECT_EQ(HEVCInteger64Text(INT64_MIN), "");
    EXPECT_EQ(HEVCFloatText(-1.0f), "[UNKNOWN]");
    EXPECT_EQ(HEVCFloatText(0.5f), "0.500000");
    EXPECT_EQ(HEVCFloatText(0.00012f, 4), "0.0001");

    HEVCDumpCapture capture;
    HEVCDumpValueLine(0, "maxCLL", 1000, " nt");
    // An unset value drops its unit: the line ends in [UNKNOWN] without the " nt" that was passed
    // in. The float line does the same.
    HEVCDumpValueLine(0, "maxFALL", -1, " nt");
    // The digit count is optional: 0 rounds 1000.4 to 1000, and without it six decimals are
    // printed, as in 0.250000.
    HEVCDumpFloatLine(0, "Max", 1000.4f, 0, " nt");
    HEVCDumpFloatLine(0, "White", 0.25f);
    HEVCDumpFloatLine(0, "None", -1.0f, 4, " nt");
    EXPECT_EQ(capture.Text(), "maxCLL: 1000 nt\nmaxFALL: [UNKNOWN]\nMax: 1000 nt\nWhite: 0.250000\nNone: [UNKNOWN]\n");

    // From 1:59:59.20 to 2:00:00.05 at 25 frames a second the borrow runs through frames, seconds,
    // minutes and hours. One second less 15 frames leaves 10 frames.
    HEVCTimeCode min, max;
    min.hours = 1, min.minutes = 59, min.seconds = 59, min.frames = 20;
    max.hours = 2, max.minutes = 0, max.seconds = 0, max.frames = 5;
    int digits = 0;
    const HEVCTimeCode diff = HEVCTimeCodeDifference(max, min, 25.0, &digits);
    EXPECT_EQ(diff.hours, 0);
    EXPECT_EQ(diff.minutes, 0);
    EXPECT_EQ(diff.seconds, 0);
    EXPECT_EQ(diff.frames, 10);
    EXPECT_EQ(digits, 2);
    // At 120 frames a second the frame number reaches 119 and needs three digits, where 25 needs
    // two. Only the digit count matters in this call.
    HEVCTimeCodeDifference(max, min, 120.0, &digits);
    EXPECT_EQ(digits, 3);
}

}  // namespace
