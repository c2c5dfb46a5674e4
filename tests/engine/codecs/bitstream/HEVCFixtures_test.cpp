// The HEVC analyser against real x265 streams and ffmpeg's own readings of
// them: ffprobe's streams and frames, the trace_headers syntax trace, the hvcC
// record ffmpeg writes into MP4, and its decoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "engine/codecs/bitstream/HEVCDecoderConfigurationRecord.h"
#include "engine/codecs/bitstream/HEVCDump.h"
#include "engine/codecs/bitstream/HEVCEmulationPrevention.h"
#include "engine/codecs/bitstream/HEVCNames.h"
#include "engine/codecs/bitstream/HEVCNalUnit.h"
#include "engine/codecs/bitstream/HEVCSliceAndSeiParser.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "portable-core/base/NoxSyncFrame.h"
#include "tests/engine/codecs/bitstream/HEVCDumpCapture.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

namespace {

using Bytes = CTestMediaTools::Bytes;
using TraceUnit = CTestMediaTools::TraceUnit;

// One stream under test, stored as name.265 and name.mp4. The other members are stated by hand, so
// the tests have an expectation that depends on neither ffprobe nor the analyser.
struct Fixture {
    const char* name;
    int width;
    int height;
    int bitDepth;
    const char* chroma;
    int keyFrames;
};

// A row added here runs through all five parameterised tests below. These assume 8 or 10 bits,
// 4:2:0 or 4:2:2, progressive video, parameter sets with id 0 and at least eight slices. The test
// of the picture counters also knows by name which stream has access unit delimiters.
const Fixture kFixtures[] = {
    {"hevc_1080p5994_main", 1920, 1080, 8, "4:2:0", 3},
    {"hevc_1080p5994_main10_pq", 1920, 1080, 10, "4:2:0", 1},
    {"hevc_480p2997_window", 854, 480, 8, "4:2:0", 1},
    {"hevc_360p50_422", 640, 360, 8, "4:2:2", 1},
};

// gtest finds this overload through the namespace of Fixture and prints the name in its messages;
// without it, it would show the raw bytes of the struct.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

std::string Path(const Fixture& f, const char* extension) {
    return CTestMediaTools::FixturePath(std::string(f.name) + extension);
}

// Adds to what the record already holds and does not reset it, so a test can pass a whole file at
// once or one access unit after another.
int ParseAll(HEVCStreamInfo& info, const Bytes& data) {
    return info.ParseAnnexB(data.data(), static_cast<int32_t>(data.size()));
}

// Reads ffprobe's rationals: "60000/1001" becomes 59.94, and a text without a slash is taken as a
// plain number. A "0/0" turns into NaN, which fails a comparison with EXPECT_NEAR. Text that does
// not start with a number makes std::stod throw.
double Fraction(const std::string& text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::stod(text);
    return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

// ffprobe's colour names as the codes of H.265 Table E.3 to E.5.
int ColourCode(const std::string& name) {
    // One map serves primaries, transfer and matrix, as a name that occurs in more than one of
    // them has the same code there, like bt709 with 1. "unknown" maps to -1, the value the record
    // keeps for a colour that was not set.
    static const std::map<std::string, int> codes = {
        {"unknown", -1}, {"bt709", 1},  {"bt470bg", 5}, {"smpte170m", 6}, {"bt2020", 9},
        {"bt2020nc", 9}, {"smpte2084", 16}, {"arib-std-b67", 18}};
    const auto it = codes.find(name);
    // A name missing from the map gives -100, which matches neither a real code nor the unset -1.
    // A new colour in a fixture thus fails the test until it is added.
    return it == codes.end() ? -100 : it->second;
}

// ffprobe's profile names as general_profile_idc.
int ProfileCode(const std::string& name) {
    // Only the profiles of the fixtures are listed. Another name gives -100 and fails the
    // comparison, as with the colours.
    if (name == "Main")
        return 1;
    if (name == "Main 10")
        return 2;
    if (name == "Rext")
        return 4;
    return -100;
}

// The frames in decoding order.
nlohmann::json FramesInDecodingOrder(const std::string& path) {
    // ffprobe lists frames in the order they are shown, which differs from the order in the file
    // once there are B pictures. Sorting by packet position restores the file order.
    nlohmann::json frames = CTestMediaTools::Probe("-show_frames", path)["frames"];
    std::vector<nlohmann::json> list(frames.begin(), frames.end());
    std::sort(list.begin(), list.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        // The positions arrive as text and have to be compared as numbers: as strings, "1000"
        // would sort before "999".
        return std::stoul(a["pkt_pos"].get<std::string>()) < std::stoul(b["pkt_pos"].get<std::string>());
    });
    // The parentheses matter: with braces, nlohmann would take the list as the single element of a
    // new array.
    return nlohmann::json(list);
}

using FieldList = std::vector<std::pair<std::string, int64_t>>;

// Appends the part that VPS and SPS have in common, under the names the trace prints. The names
// must match the trace to the letter, because ExpectTraceFields skips a name it does not find
// without any failure.
void AddProfileTierLevel(FieldList& fields, const HEVCProfileTierLevel& p) {
    fields.insert(fields.end(), {{"general_profile_space", p.general_profile_space},
                                 {"general_tier_flag", p.general_tier_flag},
                                 {"general_profile_idc", p.general_profile_idc},
                                 {"general_progressive_source_flag", p.general_progressive_source_flag},
                                 {"general_interlaced_source_flag", p.general_interlaced_source_flag},
                                 {"general_non_packed_constraint_flag", p.general_non_packed_constraint_flag},
                                 {"general_frame_only_constraint_flag", p.general_frame_only_constraint_flag},
                                 {"general_level_idc", p.general_level_idc}});
    // The trace numbers the 32 compatibility flags one by one, so each becomes an entry of its
    // own, [0] to [31].
    for (int j = 0; j < 32; ++j)
        fields.emplace_back("general_profile_compatibility_flag[" + std::to_string(j) + "]",
                            p.general_profile_compatibility_flag[j]);
}

// Pairs the names of the trace with the parsed values. Of the arrays with one value per sub-layer
// only entry 0 is listed, so a stream with more sub-layers would have the rest unchecked.
FieldList VpsFields(const HEVCVideoParameterSet& v) {
    FieldList fields = {{"vps_video_parameter_set_id", v.vps_video_parameter_set_id},
                        {"vps_base_layer_internal_flag", v.vps_base_layer_internal_flag},
                        {"vps_base_layer_available_flag", v.vps_base_layer_available_flag},
                        {"vps_max_layers_minus1", v.vps_max_layers_minus1},
                        {"vps_max_sub_layers_minus1", v.vps_max_sub_layers_minus1},
                        {"vps_temporal_id_nesting_flag", v.vps_temporal_id_nesting_flag},
                        {"vps_reserved_0xffff_16bits", v.vps_reserved_0xffff_16bits},
                        {"vps_sub_layer_ordering_info_present_flag", v.vps_sub_layer_ordering_info_present_flag},
                        {"vps_max_dec_pic_buffering_minus1[0]", v.vps_max_dec_pic_buffering_minus1[0]},
                        {"vps_max_num_reorder_pics[0]", v.vps_max_num_reorder_pics[0]},
                        {"vps_max_latency_increase_plus1[0]", v.vps_max_latency_increase_plus1[0]},
                        {"vps_max_layer_id", v.vps_max_layer_id},
                        {"vps_num_layer_sets_minus1", v.vps_num_layer_sets_minus1},
                        {"vps_timing_info_present_flag", v.vps_timing_info_present_flag},
                        {"vps_extension_flag", v.vps_extension_flag}};
    AddProfileTierLevel(fields, v.profile_tier_level);
    return fields;
}

FieldList SpsFields(const HEVCSequenceParameterSet& s) {
    // The VUI values are listed whether or not the stream has a VUI. Where it has none, the trace
    // prints no such names and the entries drop out of the comparison. The same goes for a field
    // that depends on a flag, such as the window offsets.
    const HEVCVuiParameters& v = s.vui;
    FieldList fields = {
        {"sps_video_parameter_set_id", s.sps_video_parameter_set_id},
        {"sps_max_sub_layers_minus1", s.sps_max_sub_layers_minus1},
        {"sps_temporal_id_nesting_flag", s.sps_temporal_id_nesting_flag},
        {"sps_seq_parameter_set_id", s.sps_seq_parameter_set_id},
        {"chroma_format_idc", s.chroma_format_idc},
        {"pic_width_in_luma_samples", s.pic_width_in_luma_samples},
        {"pic_height_in_luma_samples", s.pic_height_in_luma_samples},
        {"conformance_window_flag", s.conformance_window_flag},
        {"conf_win_left_offset", s.conf_win_left_offset},
        {"conf_win_right_offset", s.conf_win_right_offset},
        {"conf_win_top_offset", s.conf_win_top_offset},
        {"conf_win_bottom_offset", s.conf_win_bottom_offset},
        {"bit_depth_luma_minus8", s.bit_depth_luma_minus8},
        {"bit_depth_chroma_minus8", s.bit_depth_chroma_minus8},
        {"log2_max_pic_order_cnt_lsb_minus4", s.log2_max_pic_order_cnt_lsb_minus4},
        {"sps_sub_layer_ordering_info_present_flag", s.sps_sub_layer_ordering_info_present_flag},
        {"sps_max_dec_pic_buffering_minus1[0]", s.sps_max_dec_pic_buffering_minus1[0]},
        {"sps_max_num_reorder_pics[0]", s.sps_max_num_reorder_pics[0]},
        {"sps_max_latency_increase_plus1[0]", s.sps_max_latency_increase_plus1[0]},
        {"log2_min_luma_coding_block_size_minus3", s.log2_min_luma_coding_block_size_minus3},
        {"log2_diff_max_min_luma_coding_block_size", s.log2_diff_max_min_luma_coding_block_size},
        {"log2_min_luma_transform_block_size_minus2", s.log2_min_luma_transform_block_size_minus2},
        {"log2_diff_max_min_luma_transform_block_size", s.log2_diff_max_min_luma_transform_block_size},
        {"max_transform_hierarchy_depth_inter", s.max_transform_hierarchy_depth_inter},
        {"max_transform_hierarchy_depth_intra", s.max_transform_hierarchy_depth_intra},
        {"scaling_list_enabled_flag", s.scaling_list_enabled_flag},
        {"amp_enabled_flag", s.amp_enabled_flag},
        {"sample_adaptive_offset_enabled_flag", s.sample_adaptive_offset_enabled_flag},
        {"pcm_enabled_flag", s.pcm_enabled_flag},
        {"num_short_term_ref_pic_sets", s.num_short_term_ref_pic_sets},
        {"long_term_ref_pics_present_flag", s.long_term_ref_pics_present_flag},
        {"sps_temporal_mvp_enabled_flag", s.sps_temporal_mvp_enabled_flag},
        {"strong_intra_smoothing_enabled_flag", s.strong_intra_smoothing_enabled_flag},
        {"vui_parameters_present_flag", s.vui_parameters_present_flag},
        {"aspect_ratio_info_present_flag", v.aspect_ratio_info_present_flag},
        {"aspect_ratio_idc", v.aspect_ratio_idc},
        {"overscan_info_present_flag", v.overscan_info_present_flag},
        {"video_signal_type_present_flag", v.video_signal_type_present_flag},
        {"video_format", v.video_format},
        {"video_full_range_flag", v.video_full_range_flag},
        {"colour_description_present_flag", v.colour_description_present_flag},
        {"colour_primaries", v.colour_primaries},
        {"transfer_characteristics", v.transfer_characteristics},
        {"matrix_coefficients", v.matrix_coeffs},
        {"chroma_loc_info_present_flag", v.chroma_loc_info_present_flag},
        {"chroma_sample_loc_type_top_field", v.chroma_sample_loc_type_top_field},
        {"neutral_chroma_indication_flag", v.neutral_chroma_indication_flag},
        {"field_seq_flag", v.field_seq_flag},
        {"frame_field_info_present_flag", v.frame_field_info_present_flag},
        {"default_display_window_flag", v.default_display_window_flag},
        {"vui_timing_info_present_flag", v.vui_timing_info_present_flag},
        {"vui_num_units_in_tick", v.vui_num_units_in_tick},
        {"vui_time_scale", v.vui_time_scale},
        {"vui_poc_proportional_to_timing_flag", v.vui_poc_proportional_to_timing_flag},
        {"vui_hrd_parameters_present_flag", v.vui_hrd_parameters_present_flag},
        {"bitstream_restriction_flag", v.bitstream_restriction_flag},
        {"sps_extension_present_flag", s.sps_extension_present_flag},
        {"sps_range_extension_flag", s.sps_range_extension_flag},
        {"sps_multilayer_extension_flag", s.sps_multilayer_extension_flag},
        {"sps_3d_extension_flag", s.sps_3d_extension_flag},
        {"sps_scc_extension_flag", s.sps_scc_extension_flag},
        {"sps_extension_4bits", s.sps_extension_4bits}};
    AddProfileTierLevel(fields, s.profile_tier_level);
    return fields;
}

// Fields that depend on another flag, such as diff_cu_qp_delta_depth, are listed without a
// condition too, since the trace decides which of them are compared.
FieldList PpsFields(const HEVCPictureParameterSet& p) {
    return {{"pps_pic_parameter_set_id", p.pps_pic_parameter_set_id},
            {"pps_seq_parameter_set_id", p.pps_seq_parameter_set_id},
            {"dependent_slice_segments_enabled_flag", p.dependent_slice_segments_enabled_flag},
            {"output_flag_present_flag", p.output_flag_present_flag},
            {"num_extra_slice_header_bits", p.num_extra_slice_header_bits},
            {"sign_data_hiding_enabled_flag", p.sign_data_hiding_enabled_flag},
            {"cabac_init_present_flag", p.cabac_init_present_flag},
            {"num_ref_idx_l0_default_active_minus1", p.num_ref_idx_l0_default_active_minus1},
            {"num_ref_idx_l1_default_active_minus1", p.num_ref_idx_l1_default_active_minus1},
            {"init_qp_minus26", p.init_qp_minus26},
            {"constrained_intra_pred_flag", p.constrained_intra_pred_flag},
            {"transform_skip_enabled_flag", p.transform_skip_enabled_flag},
            {"cu_qp_delta_enabled_flag", p.cu_qp_delta_enabled_flag},
            {"diff_cu_qp_delta_depth", p.diff_cu_qp_delta_depth},
            {"pps_cb_qp_offset", p.pps_cb_qp_offset},
            {"pps_cr_qp_offset", p.pps_cr_qp_offset},
            {"pps_slice_chroma_qp_offsets_present_flag", p.pps_slice_chroma_qp_offsets_present_flag},
            {"weighted_pred_flag", p.weighted_pred_flag},
            {"weighted_bipred_flag", p.weighted_bipred_flag},
            {"transquant_bypass_enabled_flag", p.transquant_bypass_enabled_flag},
            {"tiles_enabled_flag", p.tiles_enabled_flag},
            {"entropy_coding_sync_enabled_flag", p.entropy_coding_sync_enabled_flag},
            {"pps_loop_filter_across_slices_enabled_flag", p.pps_loop_filter_across_slices_enabled_flag},
            {"deblocking_filter_control_present_flag", p.deblocking_filter_control_present_flag},
            {"pps_scaling_list_data_present_flag", p.pps_scaling_list_data_present_flag},
            {"lists_modification_present_flag", p.lists_modification_present_flag},
            {"log2_parallel_merge_level_minus2", p.log2_parallel_merge_level_minus2},
            {"slice_segment_header_extension_present_flag", p.slice_segment_header_extension_present_flag},
            {"pps_extension_present_flag", p.pps_extension_present_flag}};
}

FieldList SliceFields(const HEVCSliceSegmentHeader& h) {
    FieldList fields = {{"first_slice_segment_in_pic_flag", h.first_slice_segment_in_pic_flag},
                        {"slice_pic_parameter_set_id", h.slice_pic_parameter_set_id},
                        {"dependent_slice_segment_flag", h.dependent_slice_segment_flag},
                        {"slice_segment_address", h.slice_segment_address},
                        {"slice_type", h.slice_type},
                        {"pic_output_flag", h.pic_output_flag},
                        {"colour_plane_id", h.colour_plane_id},
                        {"slice_pic_order_cnt_lsb", h.slice_pic_order_cnt_lsb}};
    // Only IRAP slices carry this flag in the bitstream, so it is listed for them alone.
    if (HEVCIsIrapNalType(h.header.nal_unit_type))
        fields.emplace_back("no_output_of_prior_pics_flag", h.no_output_of_prior_pics_flag);
    return fields;
}

// Compares every listed field that the trace prints; returns how many.
int ExpectTraceFields(const TraceUnit& unit, const FieldList& ours, const std::string& where) {
    // The count is what keeps the skipping below honest. A list whose names no longer match the
    // trace would pass without comparing anything, so the callers add the counts up and demand a
    // minimum.
    int compared = 0;
    for (const auto& [name, value] : ours) {
        if (!unit.Has(name))
            continue;
        EXPECT_EQ(unit.Get(name), value) << where << " " << name;
        ++compared;
    }
    return compared;
}

// Gives the heading that the trace prints for a unit type. Types below 32 are the slice range and
// share one heading, whatever kind of picture they belong to.
const char* TraceKind(int type) {
    if (type < 32)
        return "Slice Segment Header";
    switch (type) {
        case 32: return "Video Parameter Set";
        case 33: return "Sequence Parameter Set";
        case 34: return "Picture Parameter Set";
        case 35: return "Access Unit Delimiter";
        case 39: return "Prefix Supplemental Enhancement Information";
        case 40: return "Suffix Supplemental Enhancement Information";
        default: return "";
    }
}

// The RBSP of a NAL unit (header kept).
Bytes Rbsp(const Bytes& unit) {
    // Works on a copy, so the caller's unit keeps its original bytes. The two header bytes are
    // left out of the conversion and source and target are the same memory, which works because
    // the result is never longer than the input. The unit must have at least those two bytes.
    Bytes out = unit;
    const int32_t n =
        HEVCRemoveEmulationPrevention(out.data() + 2, out.data() + 2, static_cast<int32_t>(out.size()) - 2);
    // The returned length does not include the header, hence the 2. A unit of 20 bytes with one
    // inserted 03 has 18 bytes after the header, 17 when converted, and ends up with 19.
    out.resize(static_cast<size_t>(n) + 2);
    return out;
}

using FormatList = std::vector<std::pair<const char*, int64_t>>;

// Lists the values that describe the format and leaves out counters and GOP state, which a record
// loaded from hvcC cannot share with one that has parsed pictures. The order and length are the
// same for any input, so two lists can be compared index by index.
FormatList FormatValues(const HEVCStreamFormat& f) {
    FormatList values = {{"FrameDurationUnits", f.FrameDurationUnits},
                         {"FrameDurationTimeScale", f.FrameDurationTimeScale},
                         {"ChromaFormat", f.ChromaFormat},
                         {"PictureWidth", f.PictureWidth},
                         {"PictureHeight", f.PictureHeight},
                         {"BitDepthY", f.BitDepthY},
                         {"BitDepthC", f.BitDepthC},
                         {"MaxPicOrderCntLsb", f.MaxPicOrderCntLsb},
                         {"CtbSizeY", f.CtbSizeY},
                         {"PicSizeInCtbsY", f.PicSizeInCtbsY},
                         {"NumExtraSliceHeaderBits", f.NumExtraSliceHeaderBits},
                         {"Profile", f.Profile},
                         {"Tier", f.Tier},
                         {"Level", f.Level},
                         {"ProgressiveFlag", f.ProgressiveFlag},
                         {"SampleAspectRatioX", f.SampleAspectRatioX},
                         {"SampleAspectRatioY", f.SampleAspectRatioY},
                         {"VideoFullRange", f.VideoFullRange},
                         {"ColorPrimaries", f.ColorPrimaries},
                         {"TransferCharacteristics", f.TransferCharacteristics},
                         {"RGBMatrixCoefficients", f.RGBMatrixCoefficients},
                         {"MinSpatialSegmentation", f.MinSpatialSegmentation}};
    // The entries of an array share one label, so a failure names the array but not the index.
    for (int i = 0; i < 4; ++i)
        values.emplace_back("ProfileCompatibilityFlags", f.ProfileCompatibilityFlags[i]);
    for (int i = 0; i < 6; ++i)
        values.emplace_back("ConstraintIndicatorFlags", f.ConstraintIndicatorFlags[i]);
    return values;
}

class HEVCFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(HEVCFixtureTest, StreamPropertiesEqualFFprobe) {
    const Fixture& f = GetParam();
    HEVCStreamInfo info;
    // The whole file is parsed before anything is compared, so the values are those left after the
    // last unit.
    ASSERT_EQ(ParseAll(info, CTestMediaTools::ReadFile(Path(f, ".265"))), 0);
    const auto stream = CTestMediaTools::Probe("-show_streams", Path(f, ".265"))["streams"][0];

    EXPECT_EQ(info.PictureWidth, stream["width"].get<int>());
    EXPECT_EQ(info.PictureHeight, stream["height"].get<int>());
    EXPECT_EQ(info.GetResolutionText(), std::to_string(f.width) + "x" + std::to_string(f.height));
    const double rate = Fraction(stream["r_frame_rate"]);
    double ours = 0;
    ASSERT_EQ(info.GetFrameRate(ours), 0);
    // Both sides come from the same fraction, so only the rounding of the division is allowed for.
    EXPECT_NEAR(ours, rate, 1e-9);
    char text[32];
    // Builds the expected text. A rate within 0.01 of a whole number has no decimals, so 50 prints
    // as "50". 59.94 is 0.06 away from 60 and 29.97 is 0.03 away from 30, so both keep two.
    std::snprintf(text, sizeof text, std::fabs(rate - std::round(rate)) < 0.01 ? "%.0f" : "%.2f", rate);
    EXPECT_EQ(info.GetFrameRateText(), text);
    EXPECT_EQ(info.Profile, ProfileCode(stream["profile"]));
    EXPECT_EQ(info.Level, stream["level"].get<int>());

    // Bit depth and chroma format from the pixel format ("yuv420p10le", "yuvj420p").
    const std::string pixelFormat = stream["pix_fmt"];
    // The bit depth is compared twice, with ffprobe's pixel format and with the table at the top,
    // so a fixture replaced by a different encode is noticed as well.
    EXPECT_EQ(info.BitDepthY, pixelFormat.find("p10") != std::string::npos ? 10 : 8);
    EXPECT_EQ(info.BitDepthY, f.bitDepth);
    EXPECT_EQ(info.BitDepthC, info.BitDepthY);
    const char* chroma = pixelFormat.find("422") != std::string::npos ? "4:2:2" : "4:2:0";
    EXPECT_EQ(info.GetChromaFormatText(), chroma);
    EXPECT_EQ(info.GetChromaFormatText(), f.chroma);

    // Colours and range; an absent range flag is limited (H.265 infers 0).
    // ffprobe leaves unknown colours out.
    const std::string transfer = stream.value("color_transfer", "unknown");
    // A colour that ffprobe leaves out falls back to "unknown" and so to -1, which demands that
    // the record has not invented a value.
    EXPECT_EQ(info.ColorPrimaries, ColourCode(stream.value("color_primaries", "unknown")));
    EXPECT_EQ(info.TransferCharacteristics, ColourCode(transfer));
    EXPECT_EQ(info.RGBMatrixCoefficients, ColourCode(stream.value("color_space", "unknown")));
    EXPECT_EQ(info.VideoFullRange == 1 ? "pc" : "tv", stream["color_range"].get<std::string>());
    const bool hdr = transfer == "smpte2084" || transfer == "arib-std-b67";
    // The state is 0 for the PQ and HLG transfers, 1 for another known transfer and 2 when the
    // transfer is not known.
    EXPECT_EQ(info.GetHDRState(), hdr ? 0 : (info.TransferCharacteristics == -1 ? 2 : 1));
    EXPECT_EQ(info.GetSampleAspectRatioText(), stream["sample_aspect_ratio"].get<std::string>());
    EXPECT_EQ(info.GetDisplayAspectRatioText(), stream["display_aspect_ratio"].get<std::string>());
    EXPECT_EQ(info.GetScanTypeText(), "p");

    // Mastering display and light levels as the frames carry them.
    const auto frame = CTestMediaTools::Probe("-show_frames -read_intervals %+#1", Path(f, ".265"))["frames"][0];
    bool mastering = false, light = false;
    for (const auto& side : frame.value("side_data_list", nlohmann::json::array())) {
        const std::string type = side["side_data_type"];
        if (type == "Mastering display metadata") {
            mastering = true;
            // The record stores the primaries in the order green, blue, red, while ffprobe names
            // them. The table ties index to name, as in index 0 to "green_x".
            const char* colours[3] = {"green", "blue", "red"};
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(info.DisplayPrimariesX[c], Fraction(side[std::string(colours[c]) + "_x"]), 1e-6);
                EXPECT_NEAR(info.DisplayPrimariesY[c], Fraction(side[std::string(colours[c]) + "_y"]), 1e-6);
            }
            EXPECT_NEAR(info.WhitePointX, Fraction(side["white_point_x"]), 1e-6);
            EXPECT_NEAR(info.WhitePointY, Fraction(side["white_point_y"]), 1e-6);
            // The tolerances lie far below one step of the coded values, which is 0.0001 for
            // luminance and 0.00002 for coordinates. An error of a single step would therefore
            // still fail.
            EXPECT_NEAR(info.MaxDisplayMasteringLuminance, Fraction(side["max_luminance"]), 1e-3);
            EXPECT_NEAR(info.MinDisplayMasteringLuminance, Fraction(side["min_luminance"]), 1e-7);
        } else if (type == "Content light level metadata") {
            light = true;
            EXPECT_EQ(info.maxCLL, side["max_content"].get<int>());
            EXPECT_EQ(info.maxFALL, side["max_average"].get<int>());
        }
    }
    // Checks the opposite direction as well: if ffprobe shows no such side data, the record must
    // still hold its unset -1.
    EXPECT_EQ(mastering, info.MaxDisplayMasteringLuminance != -1.0f);
    EXPECT_EQ(light, info.maxCLL != -1);
    // Among the fixtures, mastering data goes together with an HDR transfer. An HDR stream without
    // it would need this line changed.
    EXPECT_EQ(mastering, hdr);
}

// Not parameterised, since the full sentence is spelled out for one stream. It ties together size,
// rate, scan type, depth, range, chroma format and colours.
TEST(HEVCFixtureDescriptionTest, PqStream) {
    HEVCStreamInfo info;
    ASSERT_EQ(ParseAll(info, CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("hevc_1080p5994_main10_pq.265"))),
              0);
    EXPECT_EQ(info.GetDescription(), "HEVC 1920x1080 at 59.94p 10bit (limited range) 4:2:0 (BT2020 PQ)");
}

TEST_P(HEVCFixtureTest, SyntaxElementsEqualTraceHeaders) {
    const Fixture& f = GetParam();
    const Bytes data = CTestMediaTools::ReadFile(Path(f, ".265"));
    const std::vector<Bytes> units = CTestMediaTools::SplitAnnexB(data);
    const std::vector<TraceUnit> trace = CTestMediaTools::TraceHeaders(Path(f, ".265"));
    // The loop pairs units and trace by index, so unequal counts must end the test before trace[i]
    // runs past the end.
    ASSERT_EQ(units.size(), trace.size());

    HEVCStreamInfo info;
    std::map<std::string, int> compared;
    for (size_t i = 0; i < units.size(); ++i) {
        const int type = HEVCGetNalUnitType(units[i].data(), static_cast<int32_t>(units[i].size()));
        const std::string where = std::string(f.name) + " unit " + std::to_string(i);
        // Stops at the first unit whose kind differs, because from there on the two lists would be
        // out of step and the field errors would mislead.
        ASSERT_EQ(trace[i].kind, TraceKind(type)) << where;
        const Bytes rbsp = Rbsp(units[i]);
        if (type < 32) {
            // The header as the analyser reads it before the unit is applied.
            HEVCSliceSegmentHeader header;
            ASSERT_EQ(HEVCParseSliceSegmentHeader(&header, rbsp.data(), static_cast<int32_t>(rbsp.size()), nullptr,
                                                  nullptr, &info),
                      0)
                << where;
            // Slice fields are compared before the unit is applied and parameter sets after it:
            // the slice comes from a separate parse, the sets are read out of the record that
            // ParseNalUnit fills.
            compared["slice"] += ExpectTraceFields(trace[i], SliceFields(header), where);
        }
        ASSERT_EQ(info.ParseNalUnit(rbsp.data(), static_cast<int32_t>(rbsp.size())), 0) << where;
        EXPECT_EQ(info.LastNalUnitType, type);
        if (type == 32) {
            // Read back directly after the unit, while record 0 still reflects it and not a later
            // set with the same id.
            compared["VPS"] += ExpectTraceFields(trace[i], VpsFields(info.VpsRecords.at(0)), where);
        } else if (type == 33) {
            compared["SPS"] += ExpectTraceFields(trace[i], SpsFields(info.SpsRecords.at(0)), where);
        } else if (type == 34) {
            compared["PPS"] += ExpectTraceFields(trace[i], PpsFields(info.PpsRecords.at(0)), where);
        } else if (type == 35) {
            EXPECT_EQ(info.AudPicType, trace[i].Get("pic_type")) << where;
        } else if (type == 39) {
            // The trace gives the last byte of the payload type. For types below 255 that byte is
            // the whole type, so 137 can be looked up as it is. Only the presence of the record is
            // checked, not its content.
            const auto payloadType = static_cast<uint32_t>(trace[i].Get("last_payload_type_byte"));
            EXPECT_EQ(info.PrefixSeiRecords.count(payloadType), 1u) << where;
        }
    }
    // Guards against lists that silently stop matching. For a single VPS the profile, tier and
    // level part accounts for 8 + 32 = 40 entries, so more than 40 demands that fields of the VPS
    // itself were compared too. The slice minimum amounts to three fields for eight slices.
    EXPECT_GT(compared["VPS"], 40);
    EXPECT_GT(compared["SPS"], 80);
    EXPECT_GT(compared["PPS"], 25);
    EXPECT_GE(compared["slice"], 8 * 3);
}

TEST_P(HEVCFixtureTest, PicturesFollowFFprobe) {
    const Fixture& f = GetParam();
    InstallBitstreamSyncFrameTests();
    const Bytes data = CTestMediaTools::ReadFile(Path(f, ".265"));
    // The access units below come in file order, so the frames have to be brought into the same
    // order before they are paired.
    const auto frames = FramesInDecodingOrder(Path(f, ".265"));
    const auto units = CTestMediaTools::SplitHevcAccessUnits(data);
    ASSERT_EQ(units.size(), frames.size());

    HEVCStreamInfo info;
    std::string ours, expected;
    std::map<char, int> counts;
    std::vector<int> pocs;
    int highest = -1;
    int keyFrames = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        const auto& frame = frames[i];
        const std::string where = std::string(f.name) + " picture " + std::to_string(i);
        // ffprobe points at the three bytes 00 00 01 of a later unit's start code.
        const size_t position = std::stoul(frame["pkt_pos"].get<std::string>());
        ASSERT_TRUE(position == units[i].offset || position == units[i].offset + 1) << where;
        const Bytes& au = units[i].bytes;
        // One record takes in all the access units in turn. The picture order count, the picture
        // index and the GOP strings depend on this running state.
        ASSERT_EQ(ParseAll(info, au), 0) << where;

        const bool key = frame["key_frame"].get<int>() == 1;
        keyFrames += key;
        // The search for an IRAP unit and the general sync frame test look at the bytes alone,
        // without the record. Both have to agree with ffprobe's key flag, also on the pictures
        // that are not key frames.
        EXPECT_EQ(HEVCContainsIrap(au.data(), static_cast<int32_t>(au.size())), key) << where;
        EXPECT_EQ(IsSyncFrame(kNoxCodecTypeHEVC, au.data(), au.size()), key) << where;
        const std::string type = frame["pict_type"];
        expected += key ? 'K' : type[0];
        // A key picture is written as K in the sequence but counted under its own type I. That is
        // why IPictures is compared with counts['I'] below and includes the IRAP pictures.
        ++counts[type[0]];
        // Relies on the access unit ending in a slice: LastNalUnitType is the type of the last
        // unit parsed, so a suffix message after the slice would hide the key picture here.
        ours += HEVCIsIrapNalType(info.LastNalUnitType) ? 'K' : HEVCGetSliceTypeChar(info.GetPictureSliceTypeValue());

        int poc = -1;
        ASSERT_EQ(info.GetPicOrderCnt(poc), 0) << where;
        // Across IDR pictures the count keeps rising.
        if (key) {
            // A key picture must lie above everything decoded so far. The start value of -1 lets
            // the first picture pass with a count of 0.
            EXPECT_GT(poc, highest) << where;
        }
        highest = std::max(highest, poc);
        pocs.push_back(poc);
        int index = -1;
        EXPECT_EQ(info.GetPictureIndex(index), 0);
        // The index counts from 0 in decoding order, unlike the picture order count, which follows
        // the display order.
        EXPECT_EQ(index, static_cast<int>(i));
    }
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(keyFrames, f.keyFrames);
    EXPECT_EQ(info.IPictures, counts['I']);
    EXPECT_EQ(info.PPictures, counts['P']);
    EXPECT_EQ(info.BPictures, counts['B']);
    EXPECT_EQ(info.IrapPictures, keyFrames);
    EXPECT_EQ(info.PictureCount, static_cast<int64_t>(frames.size()));
    // The GOP strings are the tail of the same sequence.
    const size_t lastI = expected.find_last_of("IK");
    EXPECT_EQ(info.CurrentGopStructure, expected.substr(lastI));
    // A finished GOP needs a second key picture. With two of them lastI is at least 1, so the
    // search from lastI - 1 stays in range and finds an earlier start. In "KPBBKPB" it finds 0,
    // and the finished GOP is "KPBB".
    if (keyFrames > 1) {
        const size_t previous = expected.find_last_of("IK", lastI - 1);
        EXPECT_EQ(info.GopStructure, expected.substr(previous, lastI - previous));
    }
    std::sort(pocs.begin(), pocs.end());
    // After sorting, equal counts stand next to each other, so finding no equal neighbours means
    // that no count occurs twice.
    EXPECT_EQ(std::adjacent_find(pocs.begin(), pocs.end()), pocs.end()) << "picture order counts repeat";
    // With delimiters the access-unit counters count per unit.
    EXPECT_EQ(info.PicturesInAccessUnit, std::string(f.name) == "hevc_1080p5994_main" ? 1 : -1);
}

TEST_P(HEVCFixtureTest, HvcCRecordsOfFFmpegAndOurs) {
    const Fixture& f = GetParam();
    const Bytes mp4 = CTestMediaTools::ReadFile(Path(f, ".mp4"));
    const Bytes theirs = CTestMediaTools::FindBox(mp4, "hvcC");
    // The fixed part of an hvcC record, up to and including the number of arrays, takes 23 bytes.
    // More than that means at least some array data follows.
    ASSERT_GT(theirs.size(), 23u);
    const auto stream = CTestMediaTools::Probe("-show_streams", Path(f, ".mp4"))["streams"][0];

    // ffmpeg's record gives ffprobe's size and frame duration.
    HEVCStreamInfo loaded;
    ASSERT_EQ(loaded.LoadHvcC(theirs.data(), static_cast<int32_t>(theirs.size())), 0);
    EXPECT_EQ(loaded.PictureWidth, stream["width"].get<int>());
    EXPECT_EQ(loaded.PictureHeight, stream["height"].get<int>());
    int ticks = 0;
    ASSERT_EQ(loaded.QueryFrameDuration90kHz(ticks), 0);
    // The duration in 90 kHz ticks is cut, not rounded: 90000 / 59.94 is 1501.5 and gives 1501,
    // and 50 frames a second give exactly 1800.
    EXPECT_EQ(ticks, static_cast<int>(90000 / Fraction(stream["r_frame_rate"])));
    EXPECT_TRUE(loaded.IsMetadataComplete());

    // Ours from the stream agrees with ffmpeg's where both say the same thing.
    const Bytes raw = CTestMediaTools::ReadFile(Path(f, ".265"));
    HEVCStreamInfo info;
    ASSERT_EQ(ParseAll(info, raw), 0);
    std::vector<uint8_t> record(4096);
    // The return value is the number of bytes written, and the buffer is cut to it. Without the
    // resize the comparison with the rebuilt record further down would include the unused rest of
    // the 4096 bytes.
    const int length = info.WriteHvcC(record.data(), static_cast<int32_t>(record.size()));
    ASSERT_GT(length, 23);
    record.resize(static_cast<size_t>(length));
    HEVCDecoderConfigurationRecord a, b;
    ASSERT_EQ(HEVCParseHvcCRecord(&a, record.data(), length, nullptr), 0);
    ASSERT_EQ(HEVCParseHvcCRecord(&b, theirs.data(), static_cast<int32_t>(theirs.size()), nullptr), 0);
    EXPECT_EQ(a.general_profile_space, b.general_profile_space);
    EXPECT_EQ(a.general_tier_flag, b.general_tier_flag);
    EXPECT_EQ(a.general_profile_idc, b.general_profile_idc);
    // These flags are kept as raw bytes, 4 for compatibility and 6 for the constraints, and are
    // compared as a block.
    EXPECT_EQ(0, std::memcmp(a.general_profile_compatibility_flags, b.general_profile_compatibility_flags, 4));
    EXPECT_EQ(0, std::memcmp(a.general_constraint_indicator_flags, b.general_constraint_indicator_flags, 6));
    EXPECT_EQ(a.general_level_idc, b.general_level_idc);
    EXPECT_EQ(a.chroma_format_idc, b.chroma_format_idc);
    EXPECT_EQ(a.bit_depth_luma_minus8, b.bit_depth_luma_minus8);
    EXPECT_EQ(a.bit_depth_chroma_minus8, b.bit_depth_chroma_minus8);

    // Ours loads back to the same format.
    HEVCStreamInfo back;
    ASSERT_EQ(back.LoadHvcC(record.data(), length), 0);
    const FormatList expected = FormatValues(info);
    const FormatList got = FormatValues(back);
    // Compares by position, which FormatValues allows by its fixed order.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i].second, expected[i].second) << expected[i].first;
    std::vector<uint8_t> again;
    ASSERT_EQ(back.BuildHvcC(again), 0);
    // Building again from the loaded record must give the same bytes, which also covers the parts
    // that FormatValues does not list.
    EXPECT_EQ(again, record);

    // Its Annex B form in place of the stream's own parameter sets decodes
    // without a word from ffmpeg.
    std::vector<uint8_t> sets;
    ASSERT_EQ(back.HvcCToAnnexB(sets), 0);
    Bytes rebuilt(sets.begin(), sets.end());
    int removed = 0;
    for (const Bytes& unit : CTestMediaTools::SplitAnnexB(raw)) {
        const int type = HEVCGetNalUnitType(unit.data(), static_cast<int32_t>(unit.size()));
        // Types 32 to 34 are VPS, SPS and PPS. Repeats later in the stream are dropped as well, so
        // the decoder depends entirely on the sets written from the record.
        if (type >= 32 && type <= 34) {
            ++removed;
            continue;
        }
        // The split units carry no start code, so each gets a four-byte one back; without it the
        // decoder could not tell where a unit begins.
        rebuilt.insert(rebuilt.end(), {0, 0, 0, 1});
        rebuilt.insert(rebuilt.end(), unit.begin(), unit.end());
    }
    // Makes sure there was something to replace, at least one of each kind in a usual stream. With
    // nothing removed, the decode would prove nothing about our sets.
    EXPECT_GE(removed, 3);
    CTestTemporaryFolder folder("hevc");
    const std::string path = folder.Path("rebuilt.265");
    CTestMediaTools::WriteFile(path, rebuilt);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path, "hevc"), "");
    const auto decoded = CTestMediaTools::Probe("-count_frames -show_entries stream=nb_read_frames", path);
    // A raw stream stores no frame count, so ffprobe decodes and counts the frames. The result
    // must equal the count stored in the MP4 file, which shows that no picture was lost.
    EXPECT_EQ(decoded["streams"][0]["nb_read_frames"], stream["nb_frames"]);
}

TEST_P(HEVCFixtureTest, DumpsRunThroughTheStream) {
    const Fixture& f = GetParam();
    const Bytes data = CTestMediaTools::ReadFile(Path(f, ".265"));
    HEVCStreamInfo info;
    ASSERT_EQ(ParseAll(info, data), 0);
    HEVCDumpCapture capture;
    EXPECT_EQ(info.PrintSummary(0), 0);
    // A copy, not a reference, because the capture is cleared while the summary is still a
    // separate text.
    const std::string summary = capture.Text();
    EXPECT_NE(summary.find("Resolution:         " + std::to_string(f.width) + " x " + std::to_string(f.height) +
                           " pixels\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("Chroma Format:      " + std::string(f.chroma) + "\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Metadata:           complete (VPS, SPS, PPS)\n"), std::string::npos) << summary;
    capture.Clear();
    // Level 1 moves the report in by four spaces, which the two searches below include.
    EXPECT_EQ(info.Dump(1), 0);
    EXPECT_NE(capture.Text().find("    PictureWidth: " + std::to_string(f.width) + " pixels\n"), std::string::npos);
    EXPECT_NE(capture.Text().find("    Picture statistics:\n"), std::string::npos);

    // Every record the stream gives, and its hvcC record.
    capture.Clear();
    // A second record goes through the stream unit by unit, so that each slice header can be
    // parsed and dumped with exactly the parameter sets that precede it.
    HEVCStreamInfo walk;
    int slices = 0;
    for (const Bytes& unit : CTestMediaTools::SplitAnnexB(data)) {
        const Bytes rbsp = Rbsp(unit);
        const int type = HEVCGetNalUnitType(unit.data(), static_cast<int32_t>(unit.size()));
        if (type < 32) {
            HEVCSliceSegmentHeader header;
            ASSERT_EQ(HEVCParseSliceSegmentHeader(&header, rbsp.data(), static_cast<int32_t>(rbsp.size()), nullptr,
                                                  nullptr, &walk),
                      0);
            EXPECT_EQ(HEVCDumpSliceSegmentHeader(&header, 0), 0);
            ++slices;
        }
        walk.ParseNalUnit(rbsp.data(), static_cast<int32_t>(rbsp.size()));
    }
    EXPECT_EQ(HEVCDumpVPS(&walk.VpsRecords.at(0), 0), 0);
    EXPECT_EQ(HEVCDumpSPS(&walk.SpsRecords.at(0), 0), 0);
    EXPECT_EQ(HEVCDumpPPS(&walk.PpsRecords.at(0), 0), 0);
    // The SEI records are keyed by payload type, so this dumps one message for each type and not
    // every message of the stream.
    for (const auto& [type, sei] : walk.PrefixSeiRecords)
        EXPECT_EQ(HEVCDumpSEI(&sei, 0), 0);
    // A stream without delimiters leaves nothing to loop over, which is fine here.
    for (const auto& [key, aud] : walk.AudRecords)
        EXPECT_EQ(HEVCDumpAUD(&aud, 0), 0);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(walk.BuildHvcC(bytes), 0);
    HEVCDecoderConfigurationRecord record;
    ASSERT_EQ(HEVCParseHvcCRecord(&record, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr), 0);
    EXPECT_EQ(HEVCDumpHvcCRecord(&record, 0), 0);
    // A reference is enough this time, since the capture is neither cleared nor written to
    // afterwards.
    const std::string& text = capture.Text();
    EXPECT_NE(text.find("sps->pic_width_in_luma_samples: "), std::string::npos);
    EXPECT_NE(text.find("vcl->slice_type: "), std::string::npos);
    EXPECT_NE(text.find("sei->payloadType: 5 => SEI_USER_DATA_UNREGISTERED\n"), std::string::npos);
    // One array more than in a record built from parameter sets alone, which has three.
    EXPECT_NE(text.find("hvcc->numOfArrays: 4\n"), std::string::npos);
    EXPECT_GE(slices, 8);
}

// The name becomes the suffix of each test name, so it has to be unique and may hold only letters,
// digits and underscores. A dot or hyphen in a fixture name would be rejected by gtest.
INSTANTIATE_TEST_SUITE_P(Fixtures, HEVCFixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
