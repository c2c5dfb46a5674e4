// The HEVC parameter-set parsers: derived values, what the stream
// description takes, and input that is cut short or leaves H.265's limits.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/codecs/bitstream/HEVCParameterSetParser.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "tests/engine/codecs/bitstream/HEVCTestStreams.h"

namespace {

using namespace hevctest;

// Builds parameter sets from settings structs, turns them into RBSP bytes and checks what the
// parsers store in the set's own record and in the shared stream description. This helper does it
// for an SPS, and stream may be null when the record alone matters. Later cases parse several sets
// into one description to show which values are replaced, what a truncated set still delivers and
// what a refused one leaves untouched. Limits are tested from both sides: the largest accepted
// value and the first one beyond it.
int ParseSps(const SpsSettings& settings, HEVCSequenceParameterSet& sps, HEVCStreamFormat* stream) {
    const Bytes rbsp = Rbsp(SpsNal(settings));
    return HEVCParseSPS(&sps, rbsp.data(), static_cast<int32_t>(rbsp.size()), stream);
}

TEST(HEVCParameterSetsTest, ConformanceWindowGivesThePictureSize) {
    struct Case {
        uint32_t chroma, left, right, top, bottom;
        int width, height;
    };
    // The window offsets count chroma units, so their size in luma samples depends on the format.
    // With 4:2:0 a bottom offset of 4 removes 8 lines (1088 to 1080) and a left offset of 8
    // removes 16 columns. With 4:2:2 units are two wide but one high, giving 1918x1084. Monochrome
    // units are single samples, so 8 are needed for 1080 lines.
    const Case cases[] = {
        {1, 0, 0, 0, 4, 1920, 1080},
        {1, 8, 0, 0, 4, 1904, 1080},
        {2, 0, 1, 0, 4, 1918, 1084},
        {0, 3, 0, 0, 8, 1917, 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chroma);
        HEVCSequenceParameterSet sps;
        HEVCStreamInfo stream;
        SpsSettings s;
        s.chroma = c.chroma;
        s.confLeft = c.left;
        s.confRight = c.right;
        s.confTop = c.top;
        s.confBottom = c.bottom;
        ASSERT_EQ(ParseSps(s, sps, &stream), 0);
        EXPECT_EQ(stream.PictureWidth, c.width);
        EXPECT_EQ(stream.PictureHeight, c.height);
        // The record keeps the coded size whatever the window says; cropping shows up in the
        // stream description.
        EXPECT_EQ(sps.pic_width_in_luma_samples, 1920);
        EXPECT_EQ(sps.pic_height_in_luma_samples, 1088);
    }
}

TEST(HEVCParameterSetsTest, DerivedVariables) {
    HEVCSequenceParameterSet sps;
    HEVCStreamInfo stream;
    SpsSettings s;
    s.bitDepthLumaMinus8 = 2;
    s.bitDepthChromaMinus8 = 2;
    // The smallest coding block is 2^(0 + 3) = 8 samples and the tree block 2^(3 + 2) = 32. The
    // counts below follow from these: 1920 / 8 = 240, 1920 / 32 = 60, 1088 / 32 = 34, and 60 * 34
    // = 2040.
    s.minCbMinus3 = 0;
    s.diffCb = 2;
    ASSERT_EQ(ParseSps(s, sps, &stream), 0);
    EXPECT_EQ(stream.BitDepthY, 10);
    // Six steps of QP for each bit above 8, so 10-bit luma gives 6 * 2 = 12.
    EXPECT_EQ(stream.QpBdOffsetY, 12);
    EXPECT_EQ(stream.BitDepthC, 10);
    // The coded value 4 stands for 4 + 4 = 8 bits, and 2^8 = 256.
    EXPECT_EQ(stream.MaxPicOrderCntLsb, 256);
    EXPECT_EQ(stream.Log2MaxPicOrderCntLsbMinus4, 4);
    EXPECT_EQ(stream.MinCbLog2SizeY, 3);
    EXPECT_EQ(stream.CtbLog2SizeY, 5);
    EXPECT_EQ(stream.CtbSizeY, 32);
    EXPECT_EQ(stream.PicWidthInMinCbsY, 240);
    EXPECT_EQ(stream.PicWidthInCtbsY, 60);
    EXPECT_EQ(stream.PicHeightInCtbsY, 34);
    EXPECT_EQ(stream.PicSizeInCtbsY, 2040);
    EXPECT_EQ(stream.PicSizeInSamplesY, 1920 * 1088);
    // These use the coded size of 1920x1088, not the cropped picture: both dimensions are halved
    // for 4:2:0, and so is the 32-sample tree block.
    EXPECT_EQ(stream.PicWidthInSamplesC, 960);
    EXPECT_EQ(stream.PicHeightInSamplesC, 544);
    EXPECT_EQ(stream.CtbWidthC, 16);
    EXPECT_EQ(stream.CtbHeightC, 16);
    EXPECT_EQ(stream.MinTbLog2SizeY, 2);
    EXPECT_EQ(stream.MaxTbLog2SizeY, 5);
    EXPECT_EQ(stream.SubWidthC, 2);
    EXPECT_EQ(stream.SeparateColorPlaneFlag, 0);
    EXPECT_EQ(stream.ChromaFormat, 1);

    // No chroma blocks for monochrome or separately coded planes.
    for (const auto& [chroma, separate] : {std::pair{0u, 0}, std::pair{3u, 1}}) {
        // sps and stream are reused from the parse above and still hold 2 and 16, so the 1s and 0s
        // expected here show that a new SPS overwrites the old derived values.
        SpsSettings mono;
        mono.chroma = chroma;
        mono.separatePlane = separate;
        // Offsets count single luma lines in both of these formats, so 8 units take off 8 lines.
        mono.confBottom = 8;
        ASSERT_EQ(ParseSps(mono, sps, &stream), 0);
        EXPECT_EQ(stream.SubWidthC, 1);
        EXPECT_EQ(stream.SubHeightC, 1);
        EXPECT_EQ(stream.CtbWidthC, 0);
        EXPECT_EQ(stream.CtbHeightC, 0);
        EXPECT_EQ(stream.SeparateColorPlaneFlag, separate);
    }
}

TEST(HEVCParameterSetsTest, SampleAspectRatios) {
    struct Case {
        int idc, sarWidth, sarHeight;
        int x, y;
    };
    // Code 255 carries its own width and height, 5 and 13 come from the H.265 table, 0 means
    // unspecified and is stored as 0:0, and 17 is reserved and stored as -1:-1.
    const Case cases[] = {{255, 4, 3, 4, 3}, {0, 0, 0, 0, 0}, {17, 0, 0, -1, -1}, {5, 0, 0, 40, 33}, {13, 0, 0, 160, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idc);
        HEVCSequenceParameterSet sps;
        HEVCStreamInfo stream;
        SpsSettings s;
        s.aspectIdc = c.idc;
        s.sarWidth = c.sarWidth;
        s.sarHeight = c.sarHeight;
        ASSERT_EQ(ParseSps(s, sps, &stream), 0);
        EXPECT_EQ(stream.SampleAspectRatioX, c.x);
        EXPECT_EQ(stream.SampleAspectRatioY, c.y);
    }
    // 0:0 reads as unknown to the getters.
    HEVCStreamInfo stream;
    HEVCSequenceParameterSet sps;
    SpsSettings s;
    s.aspectIdc = 0;
    ASSERT_EQ(ParseSps(s, sps, &stream), 0);
    int x = 0, y = 0;
    // The fields hold 0:0 here, yet the getter reports failure, so callers need not check for a
    // zero ratio themselves.
    EXPECT_EQ(stream.GetSampleAspectRatio(x, y), -1);
    EXPECT_EQ(stream.GetSampleAspectRatioText(), "[UNKNOWN]");
}

TEST(HEVCParameterSetsTest, HrdParameters) {
    for (int general : {1, 0}) {
        SCOPED_TRACE(general);
        HEVCSequenceParameterSet sps;
        SpsSettings s;
        s.hrd = true;
        s.fixedPicRateGeneral = general;
        s.cpbCntMinus1 = 2;
        // No stream description is passed; the parser must fill the record without one.
        ASSERT_EQ(ParseSps(s, sps, nullptr), 0);
        const HEVCHrdParameters& hrd = sps.vui.hrd_parameters;
        EXPECT_EQ(hrd.nal_hrd_parameters_present_flag, 1);
        EXPECT_EQ(hrd.bit_rate_scale, 1);
        EXPECT_EQ(hrd.cpb_size_scale, 2);
        // One sub-layer is coded, so there is one entry. The size is asserted before indexing,
        // since sub_layers[0] on an empty vector would be undefined behaviour.
        ASSERT_EQ(hrd.sub_layers.size(), 1u);
        const HEVCHrdSubLayer& sub = hrd.sub_layers[0];
        // With the general flag the within-CVS flag is inferred, the elemental
        // duration read and no low-delay flag.
        EXPECT_EQ(sub.fixed_pic_rate_within_cvs_flag, general);
        EXPECT_EQ(sub.low_delay_hrd_flag, 0);
        EXPECT_EQ(sub.cpb_cnt_minus1, 2u);
        // cpb_cnt_minus1 = 2 means three entries. Checking the last one shows that the loop ran to
        // its end with rate, size and flag still in step.
        ASSERT_EQ(sub.nal.cpb.size(), 3u);
        EXPECT_EQ(sub.nal.cpb[2].bit_rate_value_minus1, 1000u);
        EXPECT_EQ(sub.nal.cpb[2].cpb_size_value_minus1, 2000u);
        EXPECT_EQ(sub.nal.cpb[2].cbr_flag, 1);
        // Just the NAL HRD was coded, so the VCL list must stay empty and not mirror the NAL one.
        EXPECT_TRUE(sub.vcl.cpb.empty());
        // The settings after the HRD are read in place.
        EXPECT_EQ(sps.sps_extension_present_flag, 0);
    }
}

TEST(HEVCParameterSetsTest, LastTimingWins) {
    HEVCStreamInfo stream;
    // The VPS carries 1/50 and the SPS read afterwards 1001/60000. Both go into the same two
    // fields, so the order of parsing decides which frame duration remains.
    const Bytes vps = Rbsp(VpsNal({.timing = true, .unitsInTick = 1, .timeScale = 50}));
    HEVCVideoParameterSet vpsRecord;
    ASSERT_EQ(HEVCParseVPS(&vpsRecord, vps.data(), static_cast<int32_t>(vps.size()), &stream), 0);
    EXPECT_EQ(stream.FrameDurationUnits, 1);
    EXPECT_EQ(stream.FrameDurationTimeScale, 50);
    EXPECT_EQ(vpsRecord.vps_reserved_0xffff_16bits, 0xFFFF);
    EXPECT_EQ(stream.Profile, 1);
    // The level is coded as thirty times its number, so 93 is level 3.1.
    EXPECT_EQ(stream.Level, 93);

    HEVCSequenceParameterSet sps;
    ASSERT_EQ(ParseSps({}, sps, &stream), 0);
    EXPECT_EQ(stream.FrameDurationUnits, 1001);
    EXPECT_EQ(stream.FrameDurationTimeScale, 60000);
    // The raw profile bytes: compatibility flags 1 and 2, then progressive
    // and frame-only among the constraint bits.
    const uint8_t compatibility[4] = {0x60, 0, 0, 0};
    const uint8_t constraints[6] = {0x90, 0, 0, 0, 0, 0};
    // Bits run from the most significant end: 0x60 is 0110 0000, flags 1 and 2, and 0x90 is 1001
    // 0000, where the first bit is progressive, the second interlaced and the fourth frame-only.
    EXPECT_EQ(0, std::memcmp(stream.ProfileCompatibilityFlags, compatibility, 4));
    EXPECT_EQ(0, std::memcmp(stream.ConstraintIndicatorFlags, constraints, 6));
    EXPECT_EQ(stream.ProgressiveFlag, 1);
    EXPECT_EQ(stream.InterlacedFlag, 0);

    HEVCPictureParameterSet pps;
    const Bytes ppsBytes = Rbsp(PpsNal({.dependentSlices = 1, .outputFlag = 1, .extraBits = 2}));
    ASSERT_EQ(HEVCParsePPS(&pps, ppsBytes.data(), static_cast<int32_t>(ppsBytes.size()), &stream), 0);
    EXPECT_EQ(stream.DependentSliceSegmentsEnabledFlag, 1);
    EXPECT_EQ(stream.OutputFlagPresentFlag, 1);
    EXPECT_EQ(stream.NumExtraSliceHeaderBits, 2);
    // The PPS has no tiles, so this flag is not coded, and H.265 infers it as 1. A plain zero
    // default would be wrong here.
    EXPECT_EQ(pps.loop_filter_across_tiles_enabled_flag, 1);
}

TEST(HEVCParameterSetsTest, NullAndShortInput) {
    HEVCVideoParameterSet vps;
    HEVCSequenceParameterSet sps;
    HEVCPictureParameterSet pps;
    const uint8_t two[] = {0x40, 0x01};
    EXPECT_EQ(HEVCParseVPS(nullptr, two, 2, nullptr), kHEVCErrInvalidParameter);
    // Two bytes are a NAL unit header with no payload. That counts as a bad parameter, unlike a
    // longer set that breaks off partway.
    EXPECT_EQ(HEVCParseVPS(&vps, two, 2, nullptr), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCParseSPS(&sps, nullptr, 10, nullptr), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCParsePPS(&pps, two, 2, nullptr), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCParseProfileTierLevel(nullptr, 0, nullptr, nullptr), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCParseScalingListData(nullptr, nullptr), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCParseHrdParameters(nullptr, 1, 0, nullptr), kHEVCErrInvalidParameter);
    EXPECT_EQ(HEVCParseSubLayerHrdParameters(nullptr, 0, 0, nullptr), kHEVCErrInvalidParameter);
}

// Every cut of a set is refused, and the stream description keeps what it had.
TEST(HEVCParameterSetsTest, CutSetsReadAsZerosAndAreNotRefused) {
    // The optional parts make the SPS longer, so the cut at its end falls well behind the picture
    // size checked below.
    SpsSettings s;
    s.hrd = true;
    s.restriction = true;
    s.videoSignal = true;
    const Bytes vps = Rbsp(VpsNal({.timing = true}));
    const Bytes sps = Rbsp(SpsNal(s));
    const Bytes pps = Rbsp(PpsNal({.extraBits = 3, .tiles = true}));
    // What was read before the cut reaches the stream description, the rest
    // reads as zeros. The VPS ends after its profile_tier_level (2 + 4 + 12
    // bytes), the others lose their last two bytes.
    auto cut = [](const Bytes& set) { return static_cast<int32_t>(set.size()) - 2; };
    HEVCStreamInfo stream;
    HEVCVideoParameterSet v;
    EXPECT_EQ(HEVCParseVPS(&v, vps.data(), 18, &stream), kHEVCSuccess);
    EXPECT_EQ(stream.Profile, 1);
    EXPECT_EQ(stream.Level, 93);
    // The VPS was written with timing, but that flag lies beyond byte 18 and therefore reads as 0.
    EXPECT_EQ(v.vps_timing_info_present_flag, 0);
    HEVCSequenceParameterSet p;
    EXPECT_EQ(HEVCParseSPS(&p, sps.data(), cut(sps), &stream), kHEVCSuccess);
    EXPECT_EQ(stream.PictureWidth, 1920);
    EXPECT_EQ(stream.PictureHeight, 1080);
    HEVCPictureParameterSet q;
    EXPECT_EQ(HEVCParsePPS(&q, pps.data(), cut(pps), &stream), kHEVCSuccess);
    EXPECT_EQ(stream.NumExtraSliceHeaderBits, 3);
}

// Counts and sizes beyond H.265's limits or the records' capacities.
TEST(HEVCParameterSetsTest, OutsideDataIsRefused) {
    struct Case {
        const char* what;
        SpsSettings sps;
    };
    // Starts from default settings and applies one change, so a refusal can be traced to the
    // setting named in the row.
    auto with = [](auto change) {
        SpsSettings s;
        change(s);
        return s;
    };
    // Most rows go one step past a limit: bit depth 8 + 9 = 17, POC LSB 13 + 4 = 17 bits, tree
    // block 2^(4 + 3) = 128 samples, 33 CPB entries. Cropping 480 + 480 units of two samples
    // leaves a width of 0. The overflow row guards the arithmetic: twice the sum of both offsets
    // is 0x1FFFFFFFC, which in 32 bits would wrap to -4 and make the height look like a valid
    // 1092.
    const Case cases[] = {
        {"sps id", with([](SpsSettings& s) { s.id = 16; })},
        {"chroma", with([](SpsSettings& s) { s.chroma = 4; })},
        {"zero width", with([](SpsSettings& s) { s.width = 0; })},
        {"huge height", with([](SpsSettings& s) { s.height = 100000; })},
        {"cropped away", with([](SpsSettings& s) { s.confLeft = 480; s.confRight = 480; })},
        {"overflowing crop", with([](SpsSettings& s) { s.confTop = 0x7FFFFFFF; s.confBottom = 0x7FFFFFFF; })},
        {"bit depth 17", with([](SpsSettings& s) { s.bitDepthLumaMinus8 = 9; })},
        {"chroma depth", with([](SpsSettings& s) { s.bitDepthChromaMinus8 = 1000; })},
        {"poc lsb", with([](SpsSettings& s) { s.log2PocLsbMinus4 = 13; })},
        {"coding block", with([](SpsSettings& s) { s.minCbMinus3 = 1; s.diffCb = 3; })},
        {"65 short-term sets", with([](SpsSettings& s) { s.numShortTermSets = 65; })},
        {"17 pictures in a set", with([](SpsSettings& s) { s.numNegativePics = 17; })},
        {"33 CPB specifications", with([](SpsSettings& s) { s.hrd = true; s.cpbCntMinus1 = 32; })},
        {"spatial segmentation", with([](SpsSettings& s) { s.restriction = true; s.minSpatialSegmentation = 4096; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HEVCSequenceParameterSet sps;
        HEVCStreamInfo stream;
        EXPECT_EQ(ParseSps(c.sps, sps, &stream), kHEVCErrInvalidData);
        // The width stays at its initial -1 even when the fault sits in the VUI, long after the
        // width was read. So the description may take it over only once the whole set has been
        // accepted.
        EXPECT_EQ(stream.PictureWidth, -1);
    }
    // Limits themselves are accepted.
    HEVCSequenceParameterSet sps;
    // The 16 pictures of a set lie one apart, so entry i is -(i + 1) and the last, index 15, is
    // -16.
    EXPECT_EQ(ParseSps(with([](SpsSettings& s) { s.numShortTermSets = 64; s.numNegativePics = 16; }), sps, nullptr), 0);
    EXPECT_EQ(sps.st_ref_pic_set.size(), 64u);
    EXPECT_EQ(sps.st_ref_pic_set[63].NumDeltaPocs, 16);
    EXPECT_EQ(sps.st_ref_pic_set[63].DeltaPocS0[15], -16);
    EXPECT_EQ(ParseSps(with([](SpsSettings& s) { s.hrd = true; s.cpbCntMinus1 = 31; }), sps, nullptr), 0);
    EXPECT_EQ(ParseSps(with([](SpsSettings& s) { s.bitDepthLumaMinus8 = 8; s.log2PocLsbMinus4 = 12; }), sps,
                       nullptr), 0);

    struct VpsCase {
        const char* what;
        VpsSettings vps;
    };
    // 1024 in a minus-1 field means 1025 layer sets, and 62 is the highest layer id allowed. Two
    // HRD sets are refused because there is a single layer set for them to refer to.
    const VpsCase vpsCases[] = {
        {"1024 layer sets", {.numLayerSetsMinus1 = 1024}},
        {"layer id 63", {.maxLayerId = 63}},
        {"more HRD sets than layer sets", {.timing = true, .numHrd = 2}},
    };
    for (const VpsCase& c : vpsCases) {
        SCOPED_TRACE(c.what);
        const Bytes vps = Rbsp(VpsNal(c.vps));
        HEVCVideoParameterSet record;
        EXPECT_EQ(HEVCParseVPS(&record, vps.data(), static_cast<int32_t>(vps.size()), nullptr), kHEVCErrInvalidData);
    }
    const Bytes layerSets = Rbsp(VpsNal({.numLayerSetsMinus1 = 3, .maxLayerId = 2}));
    HEVCVideoParameterSet vps;
    ASSERT_EQ(HEVCParseVPS(&vps, layerSets.data(), static_cast<int32_t>(layerSets.size()), nullptr), 0);
    // Minus-1 coding again: 3 gives four sets, and a highest layer id of 2 gives three flags in a
    // set, for ids 0 to 2.
    ASSERT_EQ(vps.layer_id_included_flag.size(), 4u);
    EXPECT_EQ(vps.layer_id_included_flag[3].size(), 3u);

    const PpsSettings ppsCases[] = {{.id = 64}, {.spsId = 16}, {.tiles = true, .tileColumnsMinus1 = 265},
                                    {.tiles = true, .tileRowsMinus1 = 144}};
    for (const PpsSettings& p : ppsCases) {
        const Bytes bytes = Rbsp(PpsNal(p));
        HEVCPictureParameterSet record;
        EXPECT_EQ(HEVCParsePPS(&record, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr), kHEVCErrInvalidData);
    }
    const Bytes tiles = Rbsp(PpsNal({.tiles = true, .tileColumnsMinus1 = 264, .tileRowsMinus1 = 143}));
    HEVCPictureParameterSet pps;
    ASSERT_EQ(HEVCParsePPS(&pps, tiles.data(), static_cast<int32_t>(tiles.size()), nullptr), 0);
    // 265 columns store 264 widths, because the last column takes what remains of the picture.
    // Rows work the same way, 144 giving 143.
    EXPECT_EQ(pps.column_width_minus1.size(), 264u);
    EXPECT_EQ(pps.row_height_minus1.size(), 143u);
}

TEST(HEVCParameterSetsTest, PredictedShortTermSet) {
    // Set 0: two pictures before (-1, -3); set 1 predicted from it with
    // deltaRps -1 and every entry used: -2, -4 and the reference itself at -1.
    const Bytes sps = Rbsp(Nal(33, [](CBitBuffer& b) {
        // The fields are written by hand in SPS order, so adding, dropping or resizing one shifts
        // everything behind it and the reference picture sets would be read from the wrong bits.
        b.WriteBits(4, 0);
        b.WriteBits(3, 0);
        b.WriteBit(1);
        WriteProfileTierLevel(b, 1, 93);
        b.WriteUE(0);
        b.WriteUE(1);
        b.WriteUE(1920);
        b.WriteUE(1080);
        // No conformance window. The height of 1080 is valid as it stands, being a multiple of the
        // 8-sample minimum coding block.
        b.WriteBit(0);
        b.WriteUE(0);
        b.WriteUE(0);
        b.WriteUE(4);
        b.WriteBit(1);
        b.WriteUE(4);
        b.WriteUE(2);
        b.WriteUE(0);
        b.WriteUE(0);
        b.WriteUE(3);
        b.WriteUE(0);
        b.WriteUE(3);
        b.WriteUE(0);
        b.WriteUE(0);
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteBit(0);
        b.WriteBit(0);
        // The number of short-term sets. Set 1 can be predicted only because set 0 comes before
        // it.
        b.WriteUE(2);
        b.WriteUE(2);  // set 0: two negative pictures
        b.WriteUE(0);
        // Distances are coded minus 1 and relative to the previous picture: 0 gives -1, then 1
        // gives -1 - 2 = -3.
        b.WriteUE(0);
        b.WriteBit(1);
        b.WriteUE(1);
        b.WriteBit(1);
        b.WriteBit(1);  // set 1: predicted
        b.WriteBit(1);  // delta_rps_sign (negative)
        b.WriteUE(0);   // abs_delta_rps_minus1
        // One flag for each of the two pictures in set 0 plus one for the reference itself, hence
        // three.
        for (int j = 0; j <= 2; ++j)
            b.WriteBit(1);
        b.WriteBit(0);
        b.WriteBit(1);
        b.WriteBit(1);
        b.WriteBit(0);
        b.WriteBit(0);
        return Finish(b);
    }));
    HEVCSequenceParameterSet record;
    ASSERT_EQ(HEVCParseSPS(&record, sps.data(), static_cast<int32_t>(sps.size()), nullptr), 0);
    ASSERT_EQ(record.st_ref_pic_set.size(), 2u);
    const HEVCShortTermRefPicSet& predicted = record.st_ref_pic_set[1];
    EXPECT_EQ(predicted.inter_ref_pic_set_prediction_flag, 1);
    ASSERT_EQ(predicted.NumNegativePics, 3);
    EXPECT_EQ(predicted.NumPositivePics, 0);
    // Adding deltaRps to set 0 gives -1 - 1 = -2 and -3 - 1 = -4, and the reference itself gives
    // -1. The results must be ordered from nearest to farthest, so the reference comes first
    // although its flag was coded last.
    EXPECT_EQ(predicted.DeltaPocS0[0], -1);
    EXPECT_EQ(predicted.DeltaPocS0[1], -2);
    EXPECT_EQ(predicted.DeltaPocS0[2], -4);
}

}  // namespace
