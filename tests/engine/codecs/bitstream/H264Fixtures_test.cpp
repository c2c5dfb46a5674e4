// The H.264 parser, writers and converters against real x264 streams and
// ffmpeg's own readings of them.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "engine/codecs/bitstream/H264AvcC.h"
#include "engine/codecs/bitstream/H264EmulationPrevention.h"
#include "engine/codecs/bitstream/H264NalConversion.h"
#include "engine/codecs/bitstream/H264NalScan.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264StreamQueries.h"
#include "engine/codecs/bitstream/H264Writer.h"
#include "portable-core/base/NoxSyncFrame.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

namespace {

using Bytes = CTestMediaTools::Bytes;
using TraceUnit = CTestMediaTools::TraceUnit;

// One row holds the values expected of one sample stream. The frame rate stays a fraction so it
// can be compared both as ffprobe's text, such as 60000/1001, and as a quotient. The field order
// uses ffprobe's own words, "progressive" or "tt".
struct Fixture {
    const char* name;
    int width;
    int height;
    int rateNum;
    int rateDen;
    const char* profile;
    int level;
    const char* fieldOrder;
};

// Each name serves twice: with ".264" or ".mp4" added it is the file to open, and at the end of
// the file it becomes the suffix of the test's name. It must therefore be unique and use only
// letters, digits and underscores, as GoogleTest demands.
const Fixture kFixtures[] = {
    {"h264_1080p5994_high", 1920, 1080, 60000, 1001, "High", 40, "progressive"},
    {"h264_720p50_baseline", 1280, 720, 50, 1, "Constrained Baseline", 32, "progressive"},
    {"h264_576i25_tff", 720, 576, 25, 1, "High", 30, "tt"},
};

// GoogleTest finds this by argument-dependent lookup and uses it when it prints a parameter.
// Without it, a failure would show the raw bytes of the struct.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

// The extension must bring its own dot, because it is appended to the name as it is.
std::string Path(const Fixture& f, const char* extension) {
    return CTestMediaTools::FixturePath(std::string(f.name) + extension);
}

// A start code and a short unit of type 12 (0x0C & 0x1F), which is filler data in H.264. Put
// behind a single unit, it gives that unit a following start code to end at, as it would have
// inside a longer stream.
const Bytes kTail = {0, 0, 0, 1, 0x0C, 0xFF, 0xFF, 0x80, 0, 0, 0, 0};

// The unit must come without a start code. The tail is for parsing a unit on its own. It has to
// stay off when units are joined into a stream, or every one of them would bring an extra filler
// unit with it.
Bytes WithStartCode(const Bytes& unit, bool tail) {
    Bytes out = {0, 0, 0, 1};
    out.insert(out.end(), unit.begin(), unit.end());
    if (tail)
        out.insert(out.end(), kTail.begin(), kTail.end());
    return out;
}

// The record is passed in by the caller and not cleared here, so parameter sets from earlier calls
// can serve later units. Tests that parse a whole stream require 0 back, while those that feed
// single units ignore the result and look at the record.
int ParseAll(const Bytes& data, H264StreamInfo& info) {
    return H264ParseAnnexB(data.data(), static_cast<int32_t>(data.size()), info);
}

// The names must be spelled as ffprobe spells them, since they are compared with its "profile"
// text. Profile 66 needs the constraint bit 0x40 as well: with it set the answer is "Constrained
// Baseline", otherwise "Baseline".
std::string ProfileName(const H264SPS& sps) {
    switch (sps.profile_idc) {
        case 66: return (sps.constraint_flags & 0x40) ? "Constrained Baseline" : "Baseline";
        case 77: return "Main";
        case 100: return "High";
        default: return "?";
    }
}

// Goes from the strongest evidence to the weakest: an SPS that allows frames only settles it, then
// the picture timing message, then the last slice header.
std::string FieldOrder(const H264StreamInfo& info) {
    if (info.sps.frame_mbs_only_flag)
        return "progressive";
    // pic_struct counts only once a picture timing message has been seen. Values 3 and 5 show the
    // top field first, 4 and 6 the bottom field first, and 5 and 6 also repeat the first field.
    if (info.nalTypesSeen & kH264SeenPicTiming) {
        if (info.picTiming.pic_struct == 3 || info.picTiming.pic_struct == 5)
            return "tt";
        if (info.picTiming.pic_struct == 4 || info.picTiming.pic_struct == 6)
            return "bb";
    }
    // Reached without a timing message, or with a pic_struct outside 3 to 6. The && binds before
    // the ?:, so only a slice that is both a field and a bottom one gives "bb", and a slice coded
    // as a frame gives "tt".
    return info.slice.field_pic_flag && info.slice.bottom_field_flag ? "bb" : "tt";
}

using FieldList = std::vector<std::pair<const char*, int64_t>>;

// Pairs the names that ffmpeg's header trace prints with the parser's values. The text is a lookup
// key, so it follows the trace even where the member differs: gaps_in_frame_num_allowed_flag reads
// gaps_in_frame_num_value_allowed_flag. A key the trace does not know is passed over without a
// failure, so check the spelling when adding one.
FieldList SpsFields(const H264SPS& s) {
    const H264VUIParameters& v = s.vui;
    return {{"profile_idc", s.profile_idc},
            {"level_idc", s.level_idc},
            {"seq_parameter_set_id", s.seq_parameter_set_id},
            {"chroma_format_idc", s.chroma_format_idc},
            {"bit_depth_luma_minus8", s.bit_depth_luma_minus8},
            {"bit_depth_chroma_minus8", s.bit_depth_chroma_minus8},
            {"qpprime_y_zero_transform_bypass_flag", s.qpprime_y_zero_transform_bypass_flag},
            {"seq_scaling_matrix_present_flag", s.seq_scaling_matrix_present_flag},
            {"log2_max_frame_num_minus4", s.log2_max_frame_num_minus4},
            {"pic_order_cnt_type", s.pic_order_cnt_type},
            {"log2_max_pic_order_cnt_lsb_minus4", s.log2_max_pic_order_cnt_lsb_minus4},
            {"max_num_ref_frames", s.max_num_ref_frames},
            {"gaps_in_frame_num_allowed_flag", s.gaps_in_frame_num_value_allowed_flag},
            {"pic_width_in_mbs_minus1", s.pic_width_in_mbs_minus1},
            {"pic_height_in_map_units_minus1", s.pic_height_in_map_units_minus1},
            {"frame_mbs_only_flag", s.frame_mbs_only_flag},
            {"mb_adaptive_frame_field_flag", s.mb_adaptive_frame_field_flag},
            {"direct_8x8_inference_flag", s.direct_8x8_inference_flag},
            {"frame_cropping_flag", s.frame_cropping_flag},
            {"frame_crop_left_offset", s.frame_crop_left_offset},
            {"frame_crop_right_offset", s.frame_crop_right_offset},
            {"frame_crop_top_offset", s.frame_crop_top_offset},
            {"frame_crop_bottom_offset", s.frame_crop_bottom_offset},
            {"vui_parameters_present_flag", s.vui_parameters_present_flag},
            {"aspect_ratio_info_present_flag", v.aspect_ratio_info_present_flag},
            {"aspect_ratio_idc", v.aspect_ratio_idc},
            {"sar_width", v.sar_width},
            {"sar_height", v.sar_height},
            {"overscan_info_present_flag", v.overscan_info_present_flag},
            {"video_signal_type_present_flag", v.video_signal_type_present_flag},
            {"video_format", v.video_format},
            {"video_full_range_flag", v.video_full_range_flag},
            {"colour_description_present_flag", v.colour_description_present_flag},
            {"chroma_loc_info_present_flag", v.chroma_loc_info_present_flag},
            {"timing_info_present_flag", v.timing_info_present_flag},
            {"num_units_in_tick", v.num_units_in_tick},
            {"time_scale", v.time_scale},
            {"fixed_frame_rate_flag", v.fixed_frame_rate_flag},
            {"nal_hrd_parameters_present_flag", v.nal_hrd_parameters_present_flag},
            {"vcl_hrd_parameters_present_flag", v.vcl_hrd_parameters_present_flag},
            {"pic_struct_present_flag", v.pic_struct_present_flag},
            {"bitstream_restriction_flag", v.bitstream_restriction_flag},
            {"motion_vectors_over_pic_boundaries_flag", v.motion_vectors_over_pic_boundaries_flag},
            {"max_bytes_per_pic_denom", v.max_bytes_per_pic_denom},
            {"max_bits_per_mb_denom", v.max_bits_per_mb_denom},
            {"log2_max_mv_length_horizontal", v.log2_max_mv_length_horizontal},
            {"log2_max_mv_length_vertical", v.log2_max_mv_length_vertical},
            {"max_num_reorder_frames", v.max_num_reorder_frames},
            {"max_dec_frame_buffering", v.max_dec_frame_buffering}};
}

// The last three entries belong to the optional end of a PPS. Where the trace does not print them,
// ExpectTraceFields leaves them out, so the same list fits short and long sets.
FieldList PpsFields(const H264PPS& p) {
    return {{"pic_parameter_set_id", p.pic_parameter_set_id},
            {"seq_parameter_set_id", p.seq_parameter_set_id},
            {"entropy_coding_mode_flag", p.entropy_coding_mode_flag},
            {"bottom_field_pic_order_in_frame_present_flag", p.bottom_field_pic_order_in_frame_present_flag},
            {"num_slice_groups_minus1", p.num_slice_groups_minus1},
            {"num_ref_idx_l0_default_active_minus1", p.num_ref_idx_l0_default_active_minus1},
            {"num_ref_idx_l1_default_active_minus1", p.num_ref_idx_l1_default_active_minus1},
            {"weighted_pred_flag", p.weighted_pred_flag},
            {"weighted_bipred_idc", p.weighted_bipred_idc},
            {"pic_init_qp_minus26", p.pic_init_qp_minus26},
            {"pic_init_qs_minus26", p.pic_init_qs_minus26},
            {"chroma_qp_index_offset", p.chroma_qp_index_offset},
            {"deblocking_filter_control_present_flag", p.deblocking_filter_control_present_flag},
            {"constrained_intra_pred_flag", p.constrained_intra_pred_flag},
            {"redundant_pic_cnt_present_flag", p.redundant_pic_cnt_present_flag},
            {"transform_8x8_mode_flag", p.transform_8x8_mode_flag},
            {"pic_scaling_matrix_present_flag", p.pic_scaling_matrix_present_flag},
            {"second_chroma_qp_index_offset", p.second_chroma_qp_index_offset}};
}

FieldList SliceFields(const H264SliceHeader& s) {
    // The record splits the coded slice type into a base type and a flag that says all slices of
    // the picture share it. The trace prints the coded number, so it is put together again: a
    // coded 7 is held as 2 with the flag set, and 2 + 5 * 1 gives 7.
    return {{"first_mb_in_slice", s.first_mb_in_slice},
            {"slice_type", s.slice_type + 5 * s.slice_type_all_same},
            {"pic_parameter_set_id", s.pic_parameter_set_id},
            {"frame_num", s.frame_num},
            {"field_pic_flag", s.field_pic_flag},
            {"bottom_field_flag", s.bottom_field_flag},
            {"idr_pic_id", s.idr_pic_id},
            {"pic_order_cnt_lsb", s.pic_order_cnt_lsb},
            {"delta_pic_order_cnt_bottom", s.delta_pic_order_cnt_bottom},
            {"redundant_pic_cnt", s.redundant_pic_cnt},
            {"direct_spatial_mv_pred_flag", s.direct_spatial_mv_pred_flag}};
}

// Compares every listed field that the trace prints; returns how many.
int ExpectTraceFields(const TraceUnit& unit, const FieldList& ours, const std::string& where) {
    int compared = 0;
    for (const auto& [name, value] : ours) {
        // Many elements are coded only under a condition, such as the cropping offsets or the VUI,
        // and then the trace has no line for them. There is nothing to hold the parser's value
        // against, so they are not counted either.
        if (!unit.Has(name))
            continue;
        EXPECT_EQ(unit.Get(name), value) << where << " " << name;
        // Counts comparisons made, whether or not they matched. Callers add these up to prove that
        // something was really compared.
        ++compared;
    }
    return compared;
}

// Maps the unit type to the heading that the trace gives such a unit. Types 1 and 5 share one
// heading because IDR and other slices use the same header syntax.
const char* TraceKind(int nalType) {
    switch (nalType) {
        case 1: case 5: return "Slice Header";
        case 6: return "Supplemental Enhancement Information";
        case 7: return "Sequence Parameter Set";
        case 8: return "Picture Parameter Set";
        case 9: return "Access Unit Delimiter";
        default: return "";
    }
}

// Carries no state of its own. Each TEST_P below runs once for every row of kFixtures, which it
// gets from GetParam().
class H264FixtureTest : public ::testing::TestWithParam<Fixture> {};

// Checks three sources against each other: the parser's record, ffprobe's reading of the same file
// and the fixture table. Agreement with the table keeps a changed sample file from going
// unnoticed.
TEST_P(H264FixtureTest, StreamPropertiesEqualFFprobe) {
    const Fixture& f = GetParam();
    const Bytes data = CTestMediaTools::ReadFile(Path(f, ".264"));
    H264StreamInfo info;
    // An ASSERT, because every comparison below reads the record that this call fills.
    ASSERT_EQ(ParseAll(data, info), 0);
    const auto probe = CTestMediaTools::Probe("-show_streams", Path(f, ".264"));
    const auto& stream = probe["streams"][0];
    EXPECT_EQ(info.width, stream["width"].get<int>());
    EXPECT_EQ(info.height, stream["height"].get<int>());
    EXPECT_EQ(info.width, f.width);
    EXPECT_EQ(info.height, f.height);
    EXPECT_EQ(ProfileName(info.sps), stream["profile"].get<std::string>());
    EXPECT_EQ(info.sps.level_idc, stream["level"].get<int>());
    EXPECT_EQ(FieldOrder(info), stream["field_order"].get<std::string>());
    EXPECT_EQ(FieldOrder(info), f.fieldOrder);
    // The rate is compared as text, so the table has to hold the fraction in the form ffprobe
    // prints, such as 50/1 and not 100/2.
    const std::string rate = stream["r_frame_rate"];
    EXPECT_EQ(rate, std::to_string(f.rateNum) + "/" + std::to_string(f.rateDen));
    // frameDuration counts ticks of a 90 kHz clock: 25 frames a second give 3600, and 60000/1001
    // gives 1501.5. The half tick matters, since a duration cut to 1501 would give about 59.96
    // instead of 59.94 and miss the tolerance.
    EXPECT_NEAR(90000.0 / info.frameDuration, static_cast<double>(f.rateNum) / f.rateDen, 1e-9);
}

// Walks the stream's units and the trace side by side, the i-th with the i-th, and compares each
// parsed header with what ffmpeg read. The pairing is by position alone, hence the check that both
// lists are equally long.
TEST_P(H264FixtureTest, SyntaxElementsEqualTraceHeaders) {
    const Fixture& f = GetParam();
    const Bytes data = CTestMediaTools::ReadFile(Path(f, ".264"));
    const std::vector<Bytes> units = CTestMediaTools::SplitAnnexB(data);
    const std::vector<TraceUnit> trace = CTestMediaTools::TraceHeaders(Path(f, ".264"));
    ASSERT_EQ(units.size(), trace.size());

    // The record takes the units one at a time, so that after each one its
    // last slice header is that unit's.
    H264StreamInfo info;
    // Totals by kind of unit. A missing key starts at 0, so a kind that never occurs fails its
    // minimum at the end.
    std::map<std::string, int> compared;
    for (size_t i = 0; i < units.size(); ++i) {
        // The low five bits of the first byte are the unit type: 0x65 & 0x1F is 5, an IDR slice.
        const int type = units[i][0] & 0x1F;
        const std::string where = std::string(f.name) + " unit " + std::to_string(i);
        // Confirms the pairing before any field is compared. If the two lists ever drifted apart,
        // the later mismatches would say nothing about the parser.
        ASSERT_EQ(trace[i].kind, TraceKind(type)) << where;
        // The same record is used for the whole walk, since a slice header can only be read with
        // the SPS and PPS that came before it.
        ParseAll(WithStartCode(units[i], true), info);
        if (type == 7) {
            compared["SPS"] += ExpectTraceFields(trace[i], SpsFields(info.sps), where);
        } else if (type == 8) {
            // The set is looked up by its id among the valid entries, so nothing here depends on
            // which slot the parser put it in.
            const int64_t id = trace[i].Get("pic_parameter_set_id");
            for (const H264PPS& pps : info.pps)
                if (pps.valid && pps.pic_parameter_set_id == id)
                    compared["PPS"] += ExpectTraceFields(trace[i], PpsFields(pps), where);
        } else if (type == 1 || type == 5) {
            ASSERT_TRUE(info.nalTypesSeen & kH264SeenSlice) << where;
            compared["slice"] += ExpectTraceFields(trace[i], SliceFields(info.slice), where);
            // Compares the whole header byte, so the reference bits above the type are checked
            // too.
            EXPECT_EQ(info.lastSliceNalHeader, units[i][0]) << where;
            EXPECT_EQ(info.idrFlag, type == 5 ? 1 : 0) << where;
        } else if (type == 6 && trace[i].Has("pic_struct")) {
            // Only SEI units whose trace shows a pic_struct get here. Other SEI units have had
            // their kind checked and nothing more.
            ASSERT_TRUE(info.nalTypesSeen & kH264SeenPicTiming) << where;
            EXPECT_EQ(info.picTiming.pic_struct, trace[i].Get("pic_struct")) << where;
            ++compared["SEI"];
        }
    }
    // These minimums keep the test from passing on empty comparisons, since ExpectTraceFields
    // skips names it cannot find. They are sums over all units of the stream, not counts for one
    // unit.
    EXPECT_GT(compared["SPS"], 20);
    EXPECT_GT(compared["PPS"], 10);
    EXPECT_GT(compared["slice"], 10);
}

// Replaces each SPS and PPS with one written from the parsed record and copies the other units
// unchanged. The result is judged three ways: parsed back, decoded by ffmpeg, and traced field by
// field against the original.
TEST_P(H264FixtureTest, RewrittenParameterSetsParseBackEqualAndDecodeCleanly) {
    const Fixture& f = GetParam();
    const Bytes data = CTestMediaTools::ReadFile(Path(f, ".264"));
    Bytes rewritten;
    H264StreamInfo info;
    for (const Bytes& unit : CTestMediaTools::SplitAnnexB(data)) {
        const int type = unit[0] & 0x1F;
        Bytes out = unit;
        if (type == 7 || type == 8) {
            // Parsing comes right before writing, so the record holds this very set when the
            // writer reads it.
            ParseAll(WithStartCode(unit, true), info);
            ASSERT_TRUE(info.nalTypesSeen & (type == 7 ? kH264SeenSPS : kH264SeenPPS));
            uint8_t rbsp[1024] = {};
            CBitBuffer bits(rbsp, 0, sizeof rbsp);
            const int32_t n = type == 7 ? H264WriteSPS(bits, info) : H264WritePPS(bits, info, 0);
            ASSERT_GT(n, 0);
            // The writer works on a fixed 1024-byte buffer. An overrun would mean the bytes
            // checked below are incomplete.
            ASSERT_FALSE(bits.HasOverrun());
            // The writers produce only the payload, so the header byte is taken over from the
            // original unit and the payload goes in behind it.
            out.assign(1, unit[0]);
            // Room must exist before the payload is written through out.data(). Emulation
            // prevention adds at most one byte for every two, so 100 bytes can grow to 150, and
            // twice the length is enough.
            out.resize(1 + static_cast<size_t>(n) * 2);
            // The argument is worked out first, which fills the buffer, and only then does resize
            // cut it to the header byte plus the length returned.
            out.resize(1 + static_cast<size_t>(InsertEmulationPreventionBytes(rbsp, out.data() + 1, n)));
            // Parsed back, the set is the same.
            H264StreamInfo again = info;
            // The second record starts as a copy of the first, so a PPS is parsed with its SPS
            // already known.
            ParseAll(WithStartCode(out, true), again);
            // Comparing the bytes of the whole struct also covers members that the field lists
            // above leave out, such as the scaling lists.
            if (type == 7)
                EXPECT_EQ(std::memcmp(&again.sps, &info.sps, sizeof info.sps), 0) << f.name;
            else
                EXPECT_EQ(std::memcmp(&again.pps[0], &info.pps[0], sizeof info.pps[0]), 0) << f.name;
        }
        // No tail here. The number of units has to stay that of the original, because the two
        // traces are matched by position further down.
        const Bytes coded = WithStartCode(out, false);
        rewritten.insert(rewritten.end(), coded.begin(), coded.end());
    }
    CTestTemporaryFolder folder("bitstream");
    const std::string path = folder.Path("rewritten.264");
    CTestMediaTools::WriteFile(path, rewritten);
    // The slices are the original ones but now depend on the rewritten sets, so a set that changed
    // its meaning can show up as a decoding error.
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path, "h264"), "");
    const auto original = CTestMediaTools::TraceHeaders(Path(f, ".264"));
    const auto reread = CTestMediaTools::TraceHeaders(path);
    ASSERT_EQ(original.size(), reread.size());
    for (size_t i = 0; i < original.size(); ++i) {
        // Only the parameter sets were rewritten, so only they need comparing. The other units
        // were copied byte for byte.
        if (original[i].kind != "Sequence Parameter Set" && original[i].kind != "Picture Parameter Set")
            continue;
        // The fallback of -12345 makes a field that is gone from the new trace fail, unless its
        // value happened to be that number.
        for (const auto& [name, value] : original[i].fields)
            EXPECT_EQ(reread[i].Get(name, -12345), value) << f.name << " unit " << i << " " << name;
    }
}

// Takes the parameter sets through the avcC record, the form in which an MP4 file stores them, and
// back. The second record starts out fresh, so what it holds can only have come from those bytes.
TEST_P(H264FixtureTest, AvcCRecordRoundTrips) {
    const Fixture& f = GetParam();
    const Bytes data = CTestMediaTools::ReadFile(Path(f, ".264"));
    H264StreamInfo info;
    ASSERT_EQ(ParseAll(data, info), 0);
    uint8_t avcC[1024];
    const int32_t n = H264WriteAvcC(info, avcC, sizeof avcC);
    ASSERT_GT(n, 0);
    H264StreamInfo back;
    ASSERT_EQ(H264ParseAvcC(avcC, n, back), 0);
    EXPECT_EQ(std::memcmp(&back.sps, &info.sps, sizeof info.sps), 0);
    EXPECT_EQ(std::memcmp(&back.pps[0], &info.pps[0], sizeof info.pps[0]), 0);
    // Width and frame duration are derived from the SPS, not stored in the avcC record, so this
    // shows that the avcC parser works them out as well.
    EXPECT_EQ(back.width, info.width);
    EXPECT_EQ(back.frameDuration, info.frameDuration);

    // The record built from the raw units at the start of the stream holds
    // the same sets.
    uint8_t raw[1024];
    // This route starts from the stream's bytes and not from a parsed record, so it does not
    // depend on the writer tested above.
    const int32_t m = H264BuildAvcCFromAnnexB(data.data(), static_cast<int32_t>(data.size()), raw, sizeof raw);
    ASSERT_GT(m, 0);
    H264StreamInfo fromRaw;
    ASSERT_EQ(H264ParseAvcC(raw, m, fromRaw), 0);
    EXPECT_EQ(std::memcmp(&fromRaw.sps, &info.sps, sizeof info.sps), 0);
}

// Converts the MP4 file's samples here and compares the units with those of ffmpeg's own
// h264_mp4toannexb filter. Both dumps copy the coded video without encoding it again.
TEST_P(H264FixtureTest, LengthPrefixedSamplesGiveTheUnitsOfMp4ToAnnexB) {
    const Fixture& f = GetParam();
    CTestTemporaryFolder folder("bitstream");
    const std::string samplesPath = folder.Path("samples.bin");
    const std::string annexBPath = folder.Path("annexb.bin");
    int status = 0;
    const std::string mp4 = Path(f, ".mp4");
    CTestMediaTools::Run("ffmpeg -v error -i '" + mp4 + "' -map 0:v -c copy -f data '" + samplesPath + "'", status);
    ASSERT_EQ(status, 0);
    CTestMediaTools::Run(
        "ffmpeg -v error -i '" + mp4 + "' -map 0:v -c copy -bsf:v h264_mp4toannexb -f data '" + annexBPath + "'", status);
    ASSERT_EQ(status, 0);
    const Bytes samples = CTestMediaTools::ReadFile(samplesPath);
    // The dump is one run of samples with nothing to mark where each ends. The packet sizes supply
    // the borders, and they must come in the order in which the samples were written.
    const auto packets = CTestMediaTools::Probe("-select_streams v -show_entries packet=size", mp4)["packets"];

    Bytes converted;
    size_t offset = 0;
    for (const auto& packet : packets) {
        // ffprobe writes this size as a JSON string, so it has to be converted, unlike key_frame
        // further down, which is a number.
        const size_t size = std::stoul(packet["size"].get<std::string>());
        ASSERT_LE(offset + size, samples.size());
        Bytes sample(samples.begin() + static_cast<std::ptrdiff_t>(offset),
                     samples.begin() + static_cast<std::ptrdiff_t>(offset + size));
        // Source and target are the same buffer. A four-byte length gives way to a four-byte start
        // code, so the size stays the same and the return value equals it.
        ASSERT_EQ(LengthPrefixedToAnnexB(sample.data(), sample.data(), static_cast<int32_t>(size)),
                  static_cast<int32_t>(size));
        // The x264 banner sits in the first sample, behind its length prefix.
        if (offset == 0) {
            int32_t textLength = 0;
            // The search gets a new copy from the dump, because the prefixes in the converted
            // sample are already gone.
            const Bytes original(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(size));
            const char* text =
                H264FindX264Banner(original.data(), static_cast<int32_t>(size), true, 4, textLength);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text, 4), "x264");
        }
        converted.insert(converted.end(), sample.begin(), sample.end());
        offset += size;
    }
    // The packets must use up the dump exactly. Bytes left over would mean that part of the stream
    // was never converted.
    EXPECT_EQ(offset, samples.size());
    // Units are compared, not raw bytes, so a start code of three bytes on one side and four on
    // the other makes no difference.
    EXPECT_EQ(CTestMediaTools::SplitAnnexB(converted),
              CTestMediaTools::SplitAnnexB(CTestMediaTools::ReadFile(annexBPath)));
}

TEST_P(H264FixtureTest, SyncFramesAreExactlyFFprobesKeyFrames) {
    const Fixture& f = GetParam();
    // Has to come before the IsSyncFrame call below, which goes by codec type and depends on the
    // tests installed here.
    InstallBitstreamSyncFrameTests();
    const Bytes data = CTestMediaTools::ReadFile(Path(f, ".264"));
    const auto frames =
        CTestMediaTools::Probe("-show_entries frame=key_frame,pkt_pos,pkt_size", Path(f, ".264"))["frames"];
    ASSERT_FALSE(frames.empty());
    int keyFrames = 0;
    for (const auto& frame : frames) {
        // The position is an offset into the raw .264 file, so together with the size it marks the
        // frame directly in the data read above.
        const size_t pos = std::stoul(frame["pkt_pos"].get<std::string>());
        const size_t size = std::stoul(frame["pkt_size"].get<std::string>());
        ASSERT_LE(pos + size, data.size());
        const bool key = frame["key_frame"].get<int>() == 1;
        keyFrames += key;
        // Compared for frames of both kinds, so a delta frame taken for a key frame fails just as
        // a missed key frame does.
        EXPECT_EQ(H264IsSyncFrame(data.data() + pos, static_cast<int32_t>(size)), key) << f.name << " at " << pos;
        EXPECT_EQ(IsSyncFrame(kNoxCodecTypeH264, data.data() + pos, size), key) << f.name << " at " << pos;
    }
    // At least two, so that a key frame later in the stream is covered and not only the one it
    // starts with.
    EXPECT_GE(keyFrames, 2);
}

TEST_P(H264FixtureTest, X264BannerIsFound) {
    const Fixture& f = GetParam();
    const Bytes data = CTestMediaTools::ReadFile(Path(f, ".264"));
    int32_t textLength = 0;
    // The false says that the data has start codes, so the prefix size of 0 has no part to play.
    const char* text = H264FindX264Banner(data.data(), static_cast<int32_t>(data.size()), false, 0, textLength);
    ASSERT_NE(text, nullptr);
    // The text is taken by count, as the function hands back a pointer into the stream and a
    // separate length.
    EXPECT_EQ(std::string(text, 11), "x264 - core");
    EXPECT_GT(textLength, 100);
}

// Builds the test names from the fixture names, so a failure shows which stream it was and one
// stream can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Fixtures, H264FixtureTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
