/*
 * Turns the bits of one NAL unit into a filled parameter set or slice header, reading syntax
 * elements in stream order because the presence, width or range of later ones depends on earlier
 * ones. The Parse methods wrap a private Read method in Run, which makes a damage exception a
 * result, so the Read methods carry no error codes. Sets that parse well go into two maps by id. A
 * picture parameter set is read against its stored sequence set, and a slice header against both,
 * so units must arrive in that order.
 */
#include "tests/support/decoderkernels/h264host/CH2HostHeaderParser.h"

#include "tests/support/decoderkernels/h264host/CH2HostRbspReader.h"
#include "tests/support/decoderkernels/h264host/CH2HostScalingMatrices.h"

#include <algorithm>
#include <climits>

namespace {

using Reader = CH2HostRbspReader;

// The largest value an Exp-Golomb ue(v) element can take, 2^32 - 2. It is the bound for elements
// that get no tighter limit at this point.
constexpr uint32_t kMaxUe = 0xFFFFFFFEu;
// The largest picture the host accepts, in macroblocks or map units a side.
constexpr uint32_t kMaxMbsASide = 1024;
// Bounds the reference, reorder and buffering counts, and through them the length of the marking
// list in a slice header.
constexpr uint32_t kMaxDpbFrames = 16;

// Calls parse and turns the damage exception into a Damaged result with its message. Other
// exceptions pass through to the caller. A normal return gives the default result, which the Parse
// methods test with IsOk.
template <typename Parse>
H2HostResult Run(Parse&& parse)
{
    // The Read methods run on after reader.Fail as if it never returns, for example by using a set
    // just found to be null, so this is where a failed check ends up.
    try {
        parse();
    } catch (const H2HostDamagedError& error) {
        return H2HostResult::Damaged(error.what());
    }
    return {};
}

}  // namespace

// Returns null for an unknown id. The pointer leads into the map: it stays valid when other ids
// are added, but adding a set with the same id overwrites what it points to.
const H2HostSps* CH2HostHeaderParser::Sps(uint32_t id) const
{
    const auto found = mSps.find(id);
    return found == mSps.end() ? nullptr : &found->second;
}

// Works as Sps does, null and lifetime included.
const H2HostPps* CH2HostHeaderParser::Pps(uint32_t id) const
{
    const auto found = mPps.find(id);
    return found == mPps.end() ? nullptr : &found->second;
}

// Counts up to the smallest number of bits whose power of two, times changeRate, reaches size plus
// rate; multiplying out avoids a fraction. With 99 map units and a rate of 10, 8 * 10 is below 109
// and 16 * 10 is not, so the result is 4. changeRate must be at least 1 for the loop to end.
int CH2HostHeaderParser::SliceGroupChangeCycleBits(uint32_t picSizeInMapUnits, uint32_t changeRate)
{
    // Ceil(Log2(PicSizeInMapUnits / SliceGroupChangeRate + 1)), the division exact.
    int bits = 0;
    // The 64-bit operands keep the shifted product and the sum from wrapping.
    while ((uint64_t(1) << bits) * changeRate < uint64_t(picSizeInMapUnits) + changeRate)
        ++bits;
    return bits;
}

// Reads the one header byte that starts each unit: 1 + 2 + 5 bits. The callers check the type
// themselves, since each accepts different ones.
void CH2HostHeaderParser::ReadNalHeader(CH2HostRbspReader& reader, uint32_t* refIdc, uint32_t* type)
{
    reader.Fixed(1, 0, "forbidden_zero_bit");
    *refIdc = reader.U(2, "nal_ref_idc");
    *type = reader.U(5, "nal_unit_type");
}

// Reads the deltas of one list and leaves turning them into list entries to DecodeDeltas. The
// running scale is tracked here just to know where the coded list stops. The raw deltas are kept
// beside the decoded list.
void CH2HostHeaderParser::ReadScalingList(CH2HostRbspReader& reader, int size, std::vector<int32_t>& deltas,
                                          uint8_t* list, bool& useDefault)
{
    deltas.clear();
    // Prediction starts at 8, so a first delta of -8 gives a next scale of 0 at once.
    int scale = 8;
    for (int j = 0; j < size; ++j) {
        const int32_t delta = reader.Se(Reader::Indexed("delta_scale", j), -128, 127);
        deltas.push_back(delta);
        // Adding 256 keeps the sum from going negative before the remainder: scale 8 with delta
        // -10 gives 254, not -2.
        scale = (scale + delta + 256) % 256;
        // After a next scale of 0 the stream holds no more deltas for this list. Reading on would
        // take bits that belong to the next element.
        if (scale == 0)
            break;
    }
    // A first next scale of 0 means the default list, which the caller copies in.
    useDefault = !CH2HostScalingMatrices::DecodeDeltas(deltas, std::span<uint8_t>(list, size_t(size)));
}

// Reads one set of buffer parameters, for the NAL or the VCL variant alike. The three vectors run
// in parallel, with cpb_cnt_minus1 + 1 entries each, at most 32.
void CH2HostHeaderParser::ReadHrd(CH2HostRbspReader& reader, H2HostHrdParameters& hrd)
{
    hrd.cpb_cnt_minus1 = reader.Ue("cpb_cnt_minus1", 0, 31);
    hrd.bit_rate_scale = reader.U(4, "bit_rate_scale");
    hrd.cpb_size_scale = reader.U(4, "cpb_size_scale");
    // Emptied first because the loop appends; a structure used before would otherwise keep its old
    // entries in front.
    hrd.bit_rate_value_minus1.clear();
    hrd.cpb_size_value_minus1.clear();
    hrd.cbr_flag.clear();
    for (uint32_t i = 0; i <= hrd.cpb_cnt_minus1; ++i) {
        hrd.bit_rate_value_minus1.push_back(reader.Ue(Reader::Indexed("bit_rate_value_minus1", int(i)), 0, kMaxUe));
        hrd.cpb_size_value_minus1.push_back(reader.Ue(Reader::Indexed("cpb_size_value_minus1", int(i)), 0, kMaxUe));
        hrd.cbr_flag.push_back(reader.U(1, Reader::Indexed("cbr_flag", int(i))));
    }
    hrd.initial_cpb_removal_delay_length_minus1 = reader.U(5, "initial_cpb_removal_delay_length_minus1");
    hrd.cpb_removal_delay_length_minus1 = reader.U(5, "cpb_removal_delay_length_minus1");
    hrd.dpb_output_delay_length_minus1 = reader.U(5, "dpb_output_delay_length_minus1");
    hrd.time_offset_length = reader.U(5, "time_offset_length");
}

// Reads the optional display and timing block. Resetting the structure first leaves the elements
// whose present flag is 0 at their defaults.
void CH2HostHeaderParser::ReadVui(CH2HostRbspReader& reader, H2HostVui& vui)
{
    vui = H2HostVui();
    vui.aspect_ratio_info_present_flag = reader.Flag("aspect_ratio_info_present_flag");
    if (vui.aspect_ratio_info_present_flag) {
        vui.aspect_ratio_idc = reader.U(8, "aspect_ratio_idc");
        // 255 is the extended value: the sample aspect ratio follows as an explicit width and
        // height instead of coming from the standard's table.
        if (vui.aspect_ratio_idc == 255) {
            vui.sar_width = reader.U(16, "sar_width");
            vui.sar_height = reader.U(16, "sar_height");
        }
    }
    vui.overscan_info_present_flag = reader.Flag("overscan_info_present_flag");
    if (vui.overscan_info_present_flag)
        vui.overscan_appropriate_flag = reader.Flag("overscan_appropriate_flag");
    vui.video_signal_type_present_flag = reader.Flag("video_signal_type_present_flag");
    if (vui.video_signal_type_present_flag) {
        vui.video_format = reader.U(3, "video_format");
        vui.video_full_range_flag = reader.Flag("video_full_range_flag");
        vui.colour_description_present_flag = reader.Flag("colour_description_present_flag");
        if (vui.colour_description_present_flag) {
            vui.colour_primaries = reader.U(8, "colour_primaries");
            vui.transfer_characteristics = reader.U(8, "transfer_characteristics");
            vui.matrix_coefficients = reader.U(8, "matrix_coefficients");
        }
    }
    vui.chroma_loc_info_present_flag = reader.Flag("chroma_loc_info_present_flag");
    if (vui.chroma_loc_info_present_flag) {
        vui.chroma_sample_loc_type_top_field = reader.Ue("chroma_sample_loc_type_top_field", 0, 5);
        vui.chroma_sample_loc_type_bottom_field = reader.Ue("chroma_sample_loc_type_bottom_field", 0, 5);
    }
    vui.timing_info_present_flag = reader.Flag("timing_info_present_flag");
    if (vui.timing_info_present_flag) {
        // Zero is outside the range for both, as the tick length is the first divided by the
        // second and the picture rate is found from its inverse.
        vui.num_units_in_tick = reader.URange(32, "num_units_in_tick", 1, UINT32_MAX);
        vui.time_scale = reader.URange(32, "time_scale", 1, UINT32_MAX);
        vui.fixed_frame_rate_flag = reader.Flag("fixed_frame_rate_flag");
    }
    vui.nal_hrd_parameters_present_flag = reader.Flag("nal_hrd_parameters_present_flag");
    if (vui.nal_hrd_parameters_present_flag)
        ReadHrd(reader, vui.nal_hrd);
    vui.vcl_hrd_parameters_present_flag = reader.Flag("vcl_hrd_parameters_present_flag");
    if (vui.vcl_hrd_parameters_present_flag)
        ReadHrd(reader, vui.vcl_hrd);
    // One flag serves both buffer descriptions, so it is read once if either was present and after
    // both.
    if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag)
        vui.low_delay_hrd_flag = reader.Flag("low_delay_hrd_flag");
    vui.pic_struct_present_flag = reader.Flag("pic_struct_present_flag");
    vui.bitstream_restriction_flag = reader.Flag("bitstream_restriction_flag");
    if (vui.bitstream_restriction_flag) {
        vui.motion_vectors_over_pic_boundaries_flag = reader.Flag("motion_vectors_over_pic_boundaries_flag");
        vui.max_bytes_per_pic_denom = reader.Ue("max_bytes_per_pic_denom", 0, 16);
        vui.max_bits_per_mb_denom = reader.Ue("max_bits_per_mb_denom", 0, 16);
        vui.log2_max_mv_length_horizontal = reader.Ue("log2_max_mv_length_horizontal", 0, 16);
        vui.log2_max_mv_length_vertical = reader.Ue("log2_max_mv_length_vertical", 0, 16);
        vui.max_num_reorder_frames = reader.Ue("max_num_reorder_frames", 0, kMaxDpbFrames);
        vui.max_dec_frame_buffering = reader.Ue("max_dec_frame_buffering", 0, kMaxDpbFrames);
        // Each value is in range by itself at this point; this checks the pair, since pictures
        // waiting to be reordered have to fit in the buffer.
        if (vui.max_num_reorder_frames > vui.max_dec_frame_buffering)
            reader.Fail("max_num_reorder_frames exceeds max_dec_frame_buffering");
    }
}

// Reads a whole sequence parameter set, from the header byte to the trailing bits. It needs no
// stored state, hence static, and storing the result is left to ParseSps.
void CH2HostHeaderParser::ReadSps(CH2HostRbspReader& reader, H2HostSps& sps)
{
    uint32_t refIdc = 0;
    uint32_t type = 0;
    ReadNalHeader(reader, &refIdc, &type);
    if (type != 7)
        reader.Fail("not a sequence parameter set");
    // Elements that this profile or these flags leave out keep the values set here.
    sps = H2HostSps();
    sps.profile_idc = reader.U(8, "profile_idc");
    for (int i = 0; i < 6; ++i)
        sps.constraint_set_flags[i] = reader.Flag("constraint_set" + std::to_string(i) + "_flag");
    // Read to move past the bits; the value is dropped and not checked.
    reader.U(2, "reserved_zero_2bits");
    sps.level_idc = reader.U(8, "level_idc");
    sps.seq_parameter_set_id = reader.Ue("seq_parameter_set_id", 0, 31);
    // Just the profiles named by HasChromaInfo code the chroma format, bit depths and scaling
    // lists. For the others the next element is log2_max_frame_num_minus4, so a wrong answer here
    // would shift the rest of the parse.
    if (H2HostSps::HasChromaInfo(sps.profile_idc)) {
        sps.chroma_format_idc = reader.Ue("chroma_format_idc", 0, 3);
        if (sps.chroma_format_idc == 3)
            sps.separate_colour_plane_flag = reader.Flag("separate_colour_plane_flag");
        sps.bit_depth_luma_minus8 = reader.Ue("bit_depth_luma_minus8", 0, 6);
        sps.bit_depth_chroma_minus8 = reader.Ue("bit_depth_chroma_minus8", 0, 6);
        sps.qpprime_y_zero_transform_bypass_flag = reader.Flag("qpprime_y_zero_transform_bypass_flag");
        sps.seq_scaling_matrix_present_flag = reader.Flag("seq_scaling_matrix_present_flag");
        if (sps.seq_scaling_matrix_present_flag) {
            // Six 4x4 lists come first, then two 8x8 lists, or six for 4:4:4, where Cb and Cr have
            // 8x8 lists of their own.
            const int lists = sps.chroma_format_idc != 3 ? 8 : 12;
            for (int i = 0; i < lists; ++i) {
                sps.scaling.present[i] = reader.Flag(Reader::Indexed("seq_scaling_list_present_flag", i));
                // An absent list is just marked as such. The fall-back to another list is not
                // applied here.
                if (!sps.scaling.present[i])
                    continue;
                // Indexes 0 to 5 are the 4x4 lists and 6 to 11 the 8x8 ones, so i = 7 is
                // list8x8[1] with 64 entries.
                uint8_t* list = i < 6 ? sps.scaling.list4x4[i] : sps.scaling.list8x8[i - 6];
                ReadScalingList(reader, i < 6 ? 16 : 64, sps.scaling.deltaScale[i], list, sps.scaling.useDefault[i]);
                if (sps.scaling.useDefault[i])
                    std::copy_n(CH2HostScalingMatrices::DefaultList(i).data(), i < 6 ? 16 : 64, list);
            }
        }
    }
    sps.log2_max_frame_num_minus4 = reader.Ue("log2_max_frame_num_minus4", 0, 12);
    // Type 0 sends order count bits in each slice, type 1 describes a repeating cycle of offsets
    // here, and type 2 needs nothing more because output order follows decoding order.
    sps.pic_order_cnt_type = reader.Ue("pic_order_cnt_type", 0, 2);
    if (sps.pic_order_cnt_type == 0) {
        sps.log2_max_pic_order_cnt_lsb_minus4 = reader.Ue("log2_max_pic_order_cnt_lsb_minus4", 0, 12);
    } else if (sps.pic_order_cnt_type == 1) {
        sps.delta_pic_order_always_zero_flag = reader.Flag("delta_pic_order_always_zero_flag");
        // The signed Exp-Golomb range is symmetric, so INT32_MIN itself cannot be coded and the
        // lower bound is one above it.
        sps.offset_for_non_ref_pic = reader.Se("offset_for_non_ref_pic", INT32_MIN + 1, INT32_MAX);
        sps.offset_for_top_to_bottom_field = reader.Se("offset_for_top_to_bottom_field", INT32_MIN + 1, INT32_MAX);
        const uint32_t cycle = reader.Ue("num_ref_frames_in_pic_order_cnt_cycle", 0, 255);
        for (uint32_t i = 0; i < cycle; ++i)
            sps.offset_for_ref_frame.push_back(
                reader.Se(Reader::Indexed("offset_for_ref_frame", int(i)), INT32_MIN + 1, INT32_MAX));
    }
    sps.max_num_ref_frames = reader.Ue("max_num_ref_frames", 0, kMaxDpbFrames);
    sps.gaps_in_frame_num_allowed_flag = reader.Flag("gaps_in_frame_num_allowed_flag");
    // The limits keep width times height in map units at or below 1024 * 1024, so the map unit
    // counts used for picture parameter sets fit easily in 32 bits.
    sps.pic_width_in_mbs_minus1 = reader.Ue("pic_width_in_mbs_minus1", 0, kMaxMbsASide - 1);
    sps.pic_height_in_map_units_minus1 = reader.Ue("pic_height_in_map_units_minus1", 0, kMaxMbsASide - 1);
    sps.frame_mbs_only_flag = reader.Flag("frame_mbs_only_flag");
    // Switching between frame and field macroblocks makes sense only where fields are possible, so
    // the flag is absent from frame-only streams.
    if (!sps.frame_mbs_only_flag)
        sps.mb_adaptive_frame_field_flag = reader.Flag("mb_adaptive_frame_field_flag");
    sps.direct_8x8_inference_flag = reader.Flag("direct_8x8_inference_flag");
    // H.264 requires 8x8 inference for direct prediction as soon as field coding is possible.
    if (!sps.frame_mbs_only_flag && !sps.direct_8x8_inference_flag)
        reader.Fail("direct_8x8_inference_flag is 0 while frame_mbs_only_flag is 0");
    sps.frame_cropping_flag = reader.Flag("frame_cropping_flag");
    if (sps.frame_cropping_flag) {
        sps.frame_crop_left_offset = reader.Ue("frame_crop_left_offset", 0, kMaxUe);
        sps.frame_crop_right_offset = reader.Ue("frame_crop_right_offset", 0, kMaxUe);
        sps.frame_crop_top_offset = reader.Ue("frame_crop_top_offset", 0, kMaxUe);
        sps.frame_crop_bottom_offset = reader.Ue("frame_crop_bottom_offset", 0, kMaxUe);
        // Crop offsets count in chroma sample steps: two columns for 4:2:0 and 4:2:2, two rows for
        // 4:2:0, and twice the rows if fields are possible. A frame-only 4:2:0 picture 1088 rows
        // high with a bottom offset of 4 loses 2 * 4 = 8 rows and shows 1080.
        const uint64_t chroma = sps.ChromaArrayType();
        const uint64_t unitX = chroma == 0 ? 1 : (chroma == 3 ? 1 : 2);
        const uint64_t unitY = (chroma == 0 ? 1 : (chroma == 1 ? 2 : 1)) * (sps.frame_mbs_only_flag ? 1 : 2);
        // The sums are made in 64 bits, since two offsets near 2^32 would wrap and pass as small.
        // Equality fails too, because it leaves no column or row to show.
        if (unitX * (uint64_t(sps.frame_crop_left_offset) + sps.frame_crop_right_offset) >=
                16u * uint64_t(sps.PicWidthInMbs()) ||
            unitY * (uint64_t(sps.frame_crop_top_offset) + sps.frame_crop_bottom_offset) >=
                16u * uint64_t(sps.FrameHeightInMbs()))
            reader.Fail("the cropping window is empty");
    }
    sps.vui_parameters_present_flag = reader.Flag("vui_parameters_present_flag");
    if (sps.vui_parameters_present_flag)
        ReadVui(reader, sps.vui);
    // Checks the end of the unit, so elements read out of step tend to show up here at the latest.
    reader.TrailingBits();
}

// Reads a picture parameter set. It is not static because the ranges of the slice group, QP and
// scaling list elements come from the stored sequence set, which therefore has to be parsed or
// added first.
void CH2HostHeaderParser::ReadPps(CH2HostRbspReader& reader, H2HostPps& pps) const
{
    uint32_t refIdc = 0;
    uint32_t type = 0;
    ReadNalHeader(reader, &refIdc, &type);
    if (type != 8)
        reader.Fail("not a picture parameter set");
    pps = H2HostPps();
    pps.pic_parameter_set_id = reader.Ue("pic_parameter_set_id", 0, 255);
    pps.seq_parameter_set_id = reader.Ue("seq_parameter_set_id", 0, 31);
    const H2HostSps* sps = Sps(pps.seq_parameter_set_id);
    // Must come before the next use of sps, which has no null check of its own.
    if (sps == nullptr)
        reader.Fail("the sequence parameter set " + std::to_string(pps.seq_parameter_set_id) + " is missing");
    const uint32_t mapUnits = uint32_t(sps->PicSizeInMapUnits());
    pps.entropy_coding_mode_flag = reader.Flag("entropy_coding_mode_flag");
    pps.bottom_field_pic_order_in_frame_present_flag = reader.Flag("bottom_field_pic_order_in_frame_present_flag");
    pps.num_slice_groups_minus1 = reader.Ue("num_slice_groups_minus1", 0, 7);
    // With a single slice group there is no map to describe and the map type is not coded. Map
    // type 1 has no further elements, so it matches no branch below.
    if (pps.num_slice_groups_minus1 > 0) {
        pps.slice_group_map_type = reader.Ue("slice_group_map_type", 0, 6);
        if (pps.slice_group_map_type == 0) {
            // One run for each group, the last included, hence <= here.
            for (uint32_t i = 0; i <= pps.num_slice_groups_minus1; ++i)
                pps.run_length_minus1.push_back(
                    reader.Ue(Reader::Indexed("run_length_minus1", int(i)), 0, mapUnits - 1));
        } else if (pps.slice_group_map_type == 2) {
            // One rectangle fewer than there are groups: the last group is the background that the
            // rectangles leave over.
            for (uint32_t i = 0; i < pps.num_slice_groups_minus1; ++i) {
                const uint32_t topLeft = reader.Ue(Reader::Indexed("top_left", int(i)), 0, mapUnits - 1);
                const uint32_t bottomRight = reader.Ue(Reader::Indexed("bottom_right", int(i)), 0, mapUnits - 1);
                const uint32_t width = uint32_t(sps->PicWidthInMbs());
                // The corners are raster addresses, so columns need a check of their own. At a
                // width of 11, corners 12 and 33 are in order as addresses but lie in columns 1
                // and 0, which is refused.
                if (topLeft > bottomRight || topLeft % width > bottomRight % width)
                    reader.Fail("slice group " + std::to_string(i) + " is not a rectangle");
                pps.top_left.push_back(topLeft);
                pps.bottom_right.push_back(bottomRight);
            }
        } else if (pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5) {
            pps.slice_group_change_direction_flag = reader.Flag("slice_group_change_direction_flag");
            pps.slice_group_change_rate_minus1 = reader.Ue("slice_group_change_rate_minus1", 0, mapUnits - 1);
        } else if (pps.slice_group_map_type == 6) {
            // The lower and upper bound are the same, so a size that differs from the sequence
            // set's is refused and the loop below can run over mapUnits.
            pps.pic_size_in_map_units_minus1 =
                reader.Ue("pic_size_in_map_units_minus1", mapUnits - 1, mapUnits - 1);
            // Finds Ceil(Log2(number of groups)). Five groups need 3 bits; these could also hold 5
            // to 7, which the range on slice_group_id refuses.
            int bits = 0;
            while ((1u << bits) < pps.num_slice_groups_minus1 + 1)
                ++bits;
            for (uint32_t i = 0; i < mapUnits; ++i)
                pps.slice_group_id.push_back(
                    reader.URange(bits, Reader::Indexed("slice_group_id", int(i)), 0, pps.num_slice_groups_minus1));
        }
    }
    // Up to 31 is accepted because field slices may use 32 references. Whether a default suits a
    // frame slice is decided in ReadSliceHeader, where the picture structure is known.
    pps.num_ref_idx_l0_default_active_minus1 = reader.Ue("num_ref_idx_l0_default_active_minus1", 0, 31);
    pps.num_ref_idx_l1_default_active_minus1 = reader.Ue("num_ref_idx_l1_default_active_minus1", 0, 31);
    pps.weighted_pred_flag = reader.Flag("weighted_pred_flag");
    pps.weighted_bipred_idc = reader.URange(2, "weighted_bipred_idc", 0, 2);
    // Each extra bit of luma depth extends the QP range downwards by 6. At 10 bits the offset is
    // 12 and pic_init_qp_minus26 may go from -38 to 25.
    const int32_t qpBdOffset = 6 * int32_t(sps->bit_depth_luma_minus8);
    pps.pic_init_qp_minus26 = reader.Se("pic_init_qp_minus26", -(26 + qpBdOffset), 25);
    pps.pic_init_qs_minus26 = reader.Se("pic_init_qs_minus26", -26, 25);
    pps.chroma_qp_index_offset = reader.Se("chroma_qp_index_offset", -12, 12);
    pps.deblocking_filter_control_present_flag = reader.Flag("deblocking_filter_control_present_flag");
    pps.constrained_intra_pred_flag = reader.Flag("constrained_intra_pred_flag");
    pps.redundant_pic_cnt_present_flag = reader.Flag("redundant_pic_cnt_present_flag");
    // Without the extension the second chroma component uses the offset of the first. This has to
    // stand before the test below, which may replace it.
    pps.second_chroma_qp_index_offset = pps.chroma_qp_index_offset;
    // No flag announces the extension; it is there if data remains before the trailing bits.
    if (reader.MoreRbspData()) {
        pps.has_extension = true;
        pps.transform_8x8_mode_flag = reader.Flag("transform_8x8_mode_flag");
        pps.pic_scaling_matrix_present_flag = reader.Flag("pic_scaling_matrix_present_flag");
        if (pps.pic_scaling_matrix_present_flag) {
            // The 8x8 lists are coded only if the 8x8 transform is on: 6 lists without it, 8 with
            // it, and 12 with it in 4:4:4.
            const int lists = 6 + (sps->chroma_format_idc != 3 ? 2 : 6) * (pps.transform_8x8_mode_flag ? 1 : 0);
            for (int i = 0; i < lists; ++i) {
                pps.scaling.present[i] = reader.Flag(Reader::Indexed("pic_scaling_list_present_flag", i));
                if (!pps.scaling.present[i])
                    continue;
                uint8_t* list = i < 6 ? pps.scaling.list4x4[i] : pps.scaling.list8x8[i - 6];
                ReadScalingList(reader, i < 6 ? 16 : 64, pps.scaling.deltaScale[i], list, pps.scaling.useDefault[i]);
                if (pps.scaling.useDefault[i])
                    std::copy_n(CH2HostScalingMatrices::DefaultList(i).data(), i < 6 ? 16 : 64, list);
            }
        }
        pps.second_chroma_qp_index_offset = reader.Se("second_chroma_qp_index_offset", -12, 12);
    }
    reader.TrailingBits();
}

// Reads a slice header up to the slice data. The picture set named in the header, and the sequence
// set named by that one, decide which elements follow. Both are looked up at the time of the call,
// so they are the latest stored under their ids.
void CH2HostHeaderParser::ReadSliceHeader(CH2HostRbspReader& reader, H2HostSliceHeader& h) const
{
    h = H2HostSliceHeader();
    ReadNalHeader(reader, &h.nal_ref_idc, &h.nal_unit_type);
    if (h.nal_unit_type != 1 && h.nal_unit_type != 5)
        reader.Fail("not a slice of a coded picture");
    h.first_mb_in_slice = reader.Ue("first_mb_in_slice", 0, kMaxUe);
    // Values 5 to 9 name the same kinds as 0 to 4 and add that the other slices of the picture are
    // of that kind too.
    h.slice_type = reader.Ue("slice_type", 0, 9);
    if (h.IsIdr() && !h.IsI())
        reader.Fail("an IDR picture with a P or B slice");
    h.pic_parameter_set_id = reader.Ue("pic_parameter_set_id", 0, 255);
    const H2HostPps* pps = Pps(h.pic_parameter_set_id);
    if (pps == nullptr)
        reader.Fail("the picture parameter set " + std::to_string(h.pic_parameter_set_id) + " is missing");
    const H2HostSps* sps = Sps(pps->seq_parameter_set_id);
    if (sps == nullptr)
        reader.Fail("the sequence parameter set " + std::to_string(pps->seq_parameter_set_id) + " is missing");

    if (sps->separate_colour_plane_flag)
        h.colour_plane_id = reader.URange(2, "colour_plane_id", 0, 2);
    // The width comes from the sequence set: log2_max_frame_num_minus4 of 0 means 4 bits, 12 means
    // 16. A header read against the wrong set goes out of step from here on.
    h.frame_num = reader.U(int(sps->log2_max_frame_num_minus4) + 4, "frame_num");
    if (!sps->frame_mbs_only_flag) {
        h.field_pic_flag = reader.Flag("field_pic_flag");
        if (h.field_pic_flag)
            h.bottom_field_flag = reader.Flag("bottom_field_flag");
    }
    if (h.IsIdr())
        h.idr_pic_id = reader.Ue("idr_pic_id", 0, 65535);
    if (sps->pic_order_cnt_type == 0) {
        h.pic_order_cnt_lsb = reader.U(int(sps->log2_max_pic_order_cnt_lsb_minus4) + 4, "pic_order_cnt_lsb");
        // The bottom field's difference is coded for frames alone; a field slice has just its own
        // order count.
        if (pps->bottom_field_pic_order_in_frame_present_flag && !h.field_pic_flag)
            h.delta_pic_order_cnt_bottom = reader.Se("delta_pic_order_cnt_bottom", INT32_MIN + 1, INT32_MAX);
    }
    if (sps->pic_order_cnt_type == 1 && !sps->delta_pic_order_always_zero_flag) {
        h.delta_pic_order_cnt[0] = reader.Se("delta_pic_order_cnt[0]", INT32_MIN + 1, INT32_MAX);
        if (pps->bottom_field_pic_order_in_frame_present_flag && !h.field_pic_flag)
            h.delta_pic_order_cnt[1] = reader.Se("delta_pic_order_cnt[1]", INT32_MIN + 1, INT32_MAX);
    }
    if (pps->redundant_pic_cnt_present_flag)
        h.redundant_pic_cnt = reader.Ue("redundant_pic_cnt", 0, 127);
    if (h.IsB())
        h.direct_spatial_mv_pred_flag = reader.Flag("direct_spatial_mv_pred_flag");

    // The defaults are taken over first, so the counts hold usable values whether or not the
    // override follows.
    h.num_ref_idx_l0_active_minus1 = pps->num_ref_idx_l0_default_active_minus1;
    h.num_ref_idx_l1_active_minus1 = pps->num_ref_idx_l1_default_active_minus1;
    // A frame slice can address 16 entries and a field slice 32, as each frame gives two fields.
    const uint32_t maxRefIdx = h.field_pic_flag ? 31 : 15;
    if (h.IsP() || h.IsB()) {
        h.num_ref_idx_active_override_flag = reader.Flag("num_ref_idx_active_override_flag");
        if (h.num_ref_idx_active_override_flag) {
            h.num_ref_idx_l0_active_minus1 = reader.Ue("num_ref_idx_l0_active_minus1", 0, maxRefIdx);
            if (h.IsB())
                h.num_ref_idx_l1_active_minus1 = reader.Ue("num_ref_idx_l1_active_minus1", 0, maxRefIdx);
        }
        // Catches defaults that came unchecked from the picture set: a default of 20 without an
        // override passes in a field slice and fails in a frame slice.
        if (h.num_ref_idx_l0_active_minus1 > maxRefIdx || (h.IsB() && h.num_ref_idx_l1_active_minus1 > maxRefIdx))
            reader.Fail("more active references than the picture structure allows");
    }

    // ref_pic_list_modification()
    const uint32_t maxPicNum = sps->MaxFrameNum() * (h.field_pic_flag ? 2 : 1);
    // The maximum with 1 keeps the upper bound below, maxLongTermPicNum - 1, from wrapping when
    // the sequence set allows no reference frames. With 4 frames in a field slice the limit is 8
    // and the largest number 7.
    const uint32_t maxLongTermPicNum = std::max<uint32_t>(1, sps->max_num_ref_frames) * (h.field_pic_flag ? 2 : 1);
    for (int list = 0; list < 2; ++list) {
        if (h.IsI() || (list == 1 && !h.IsB()))
            continue;
        const std::string suffix = list == 0 ? "_l0" : "_l1";
        h.ref_pic_list_modification_flag[list] = reader.Flag("ref_pic_list_modification_flag" + suffix);
        if (!h.ref_pic_list_modification_flag[list])
            continue;
        const uint32_t active = list == 0 ? h.num_ref_idx_l0_active_minus1 : h.num_ref_idx_l1_active_minus1;
        for (;;) {
            // active is a count minus one, so active + 1 modifications and the closing entry are
            // allowed. With one active reference the loop stops before it reads a third entry.
            if (h.modifications[list].size() > active + 1)
                reader.Fail("more reference list modifications than active references");
            H2HostSliceHeader::Modification m;
            m.modification_of_pic_nums_idc = reader.Ue("modification_of_pic_nums_idc", 0, 3);
            // 0 and 1 move a short-term picture by a difference down or up, 2 names a long-term
            // picture, and 3 ends the list without an operand.
            if (m.modification_of_pic_nums_idc <= 1)
                m.abs_diff_pic_num_minus1 = reader.Ue("abs_diff_pic_num_minus1", 0, maxPicNum - 1);
            else if (m.modification_of_pic_nums_idc == 2)
                m.long_term_pic_num = reader.Ue("long_term_pic_num", 0, maxLongTermPicNum - 1);
            // The closing 3 is stored as well, so the vector is one longer than the number of
            // modifications.
            h.modifications[list].push_back(m);
            if (m.modification_of_pic_nums_idc == 3)
                break;
        }
    }

    // pred_weight_table()
    h.has_pred_weight_table = (pps->weighted_pred_flag && h.IsP()) || (pps->weighted_bipred_idc == 1 && h.IsB());
    // Bi-prediction mode 2 derives its weights from picture distances and sends no table, which is
    // why B slices need exactly 1.
    if (h.has_pred_weight_table) {
        // Monochrome pictures and separately coded colour planes have no chroma weights in the
        // stream.
        const bool chroma = sps->ChromaArrayType() != 0;
        h.luma_log2_weight_denom = reader.Ue("luma_log2_weight_denom", 0, 7);
        if (chroma)
            h.chroma_log2_weight_denom = reader.Ue("chroma_log2_weight_denom", 0, 7);
        for (int list = 0; list < (h.IsB() ? 2 : 1); ++list) {
            const uint32_t count = (list == 0 ? h.num_ref_idx_l0_active_minus1 : h.num_ref_idx_l1_active_minus1) + 1;
            const std::string l = list == 0 ? "_l0" : "_l1";
            for (uint32_t i = 0; i < count; ++i) {
                H2HostSliceHeader::Weight w;
                // Without its flag a reference gets a weight of one: with a denominator of 5 that
                // is 1 << 5 = 32, with offset 0.
                w.luma_weight = 1 << h.luma_log2_weight_denom;
                w.chroma_weight[0] = w.chroma_weight[1] = 1 << h.chroma_log2_weight_denom;
                w.luma_weight_flag = reader.Flag(Reader::Indexed("luma_weight" + l + "_flag", int(i)));
                if (w.luma_weight_flag) {
                    w.luma_weight = reader.Se(Reader::Indexed("luma_weight" + l, int(i)), -128, 127);
                    w.luma_offset = reader.Se(Reader::Indexed("luma_offset" + l, int(i)), -128, 127);
                }
                if (chroma) {
                    w.chroma_weight_flag = reader.Flag(Reader::Indexed("chroma_weight" + l + "_flag", int(i)));
                    if (w.chroma_weight_flag) {
                        for (int j = 0; j < 2; ++j) {
                            w.chroma_weight[j] = reader.Se(Reader::Indexed("chroma_weight" + l, int(i), j), -128, 127);
                            w.chroma_offset[j] = reader.Se(Reader::Indexed("chroma_offset" + l, int(i), j), -128, 127);
                        }
                    }
                }
                // References without coded weights are stored too, so the position in the vector
                // equals the reference index.
                h.weights[list].push_back(w);
            }
        }
    }

    // dec_ref_pic_marking()
    if (h.nal_ref_idc != 0) {
        // An IDR picture clears the earlier references, so it has two flags in place of the list
        // of operations.
        if (h.IsIdr()) {
            h.no_output_of_prior_pics_flag = reader.Flag("no_output_of_prior_pics_flag");
            h.long_term_reference_flag = reader.Flag("long_term_reference_flag");
        } else {
            h.adaptive_ref_pic_marking_mode_flag = reader.Flag("adaptive_ref_pic_marking_mode_flag");
            if (h.adaptive_ref_pic_marking_mode_flag) {
                const uint32_t maxFrameIdx = std::max<uint32_t>(1, sps->max_num_ref_frames) - 1;
                for (;;) {
                    // Bounds the list where a damaged unit keeps giving operations without a
                    // closing 0; the check lets it grow to 35 entries.
                    if (h.markings.size() > 2 * kMaxDpbFrames + 2)
                        reader.Fail("too many memory management control operations");
                    H2HostSliceHeader::Marking m;
                    m.memory_management_control_operation = reader.Ue("memory_management_control_operation", 0, 6);
                    const uint32_t op = m.memory_management_control_operation;
                    // The operands depend on the operation, and operation 3 has two, a picture
                    // difference and then a frame index. The order of these tests is the order in
                    // the stream. Operations 0 and 5 have none.
                    if (op == 1 || op == 3)
                        m.difference_of_pic_nums_minus1 = reader.Ue("difference_of_pic_nums_minus1", 0, maxPicNum - 1);
                    if (op == 2)
                        m.long_term_pic_num = reader.Ue("long_term_pic_num", 0, maxLongTermPicNum - 1);
                    if (op == 3 || op == 6)
                        m.long_term_frame_idx = reader.Ue("long_term_frame_idx", 0, maxFrameIdx);
                    // The value is an index plus one, so 0 means that no long-term indexes are in
                    // use.
                    if (op == 4)
                        m.max_long_term_frame_idx_plus1 =
                            reader.Ue("max_long_term_frame_idx_plus1", 0, sps->max_num_ref_frames);
                    h.markings.push_back(m);
                    if (op == 0)
                        break;
                }
            }
        }
    }

    if (pps->entropy_coding_mode_flag && !h.IsI())
        h.cabac_init_idc = reader.Ue("cabac_init_idc", 0, 2);
    const int32_t qpBdOffset = 6 * int32_t(sps->bit_depth_luma_minus8);
    const int32_t initQp = 26 + pps->pic_init_qp_minus26;
    // The bounds keep the resulting QP between -qpBdOffset and 51. With 8-bit luma and
    // pic_init_qp_minus26 of 4, initQp is 30 and the delta may run from -30 to 21.
    h.slice_qp_delta = reader.Se("slice_qp_delta", -qpBdOffset - initQp, 51 - initQp);
    // Kinds 3 and 4 are SP and SI slices, which have a second quantiser. It has no bit depth
    // extension, so its range is 0 to 51.
    if (h.SliceKind() == 3 || h.SliceKind() == 4) {
        if (h.SliceKind() == 3)
            h.sp_for_switch_flag = reader.Flag("sp_for_switch_flag");
        const int32_t initQs = 26 + pps->pic_init_qs_minus26;
        h.slice_qs_delta = reader.Se("slice_qs_delta", -initQs, 51 - initQs);
    }
    if (pps->deblocking_filter_control_present_flag) {
        h.disable_deblocking_filter_idc = reader.Ue("disable_deblocking_filter_idc", 0, 2);
        // 1 switches the filter off, so its offsets are not sent; 0 and 2 both filter and need
        // them.
        if (h.disable_deblocking_filter_idc != 1) {
            h.slice_alpha_c0_offset_div2 = reader.Se("slice_alpha_c0_offset_div2", -6, 6);
            h.slice_beta_offset_div2 = reader.Se("slice_beta_offset_div2", -6, 6);
        }
    }
    if (pps->num_slice_groups_minus1 > 0 && pps->slice_group_map_type >= 3 && pps->slice_group_map_type <= 5) {
        const uint32_t size = uint32_t(sps->PicSizeInMapUnits());
        const uint32_t rate = pps->SliceGroupChangeRate();
        // The largest cycle is the size divided by the rate, rounded up. With 99 map units and a
        // rate of 10 it is 10, though the 4 bits could hold 15.
        h.slice_group_change_cycle = reader.URange(SliceGroupChangeCycleBits(size, rate), "slice_group_change_cycle",
                                                   0, (size + rate - 1) / rate);
    }
    // Taken before the alignment bits, and counted from the start of the unit with its header
    // byte. CAVLC data starts at this very bit; for CABAC a user of the value rounds up to the
    // next byte.
    h.headerBits = uint32_t(reader.Position());
    if (pps->entropy_coding_mode_flag) {
        // Traced as trace_headers does; a 0 among them is the kernel's to find.
        while (reader.Position() & 7)
            reader.U(1, "cabac_alignment_one_bit");
    }
}

// Parses into a local set, so a damaged unit changes neither the stored set nor *out.
H2HostResult CH2HostHeaderParser::ParseSps(std::span<const uint8_t> nal, H2HostSps* out,
                                           std::vector<H2HostTraceField>* trace)
{
    H2HostSps sps;
    CH2HostRbspReader reader(nal, trace);
    const H2HostResult result = Run([&] { ReadSps(reader, sps); });
    if (result.IsOk()) {
        AddSps(sps);
        if (out)
            *out = sps;
    }
    return result;
}

// Keeps the stored set and *out unchanged on failure, as ParseSps does. A missing sequence set
// also counts as a failure.
H2HostResult CH2HostHeaderParser::ParsePps(std::span<const uint8_t> nal, H2HostPps* out,
                                           std::vector<H2HostTraceField>* trace)
{
    H2HostPps pps;
    CH2HostRbspReader reader(nal, trace);
    const H2HostResult result = Run([&] { ReadPps(reader, pps); });
    if (result.IsOk()) {
        AddPps(pps);
        if (out)
            *out = pps;
    }
    return result;
}

// Stores nothing in the parser. The header is read straight into out, so after a failure out holds
// the elements read up to that point and should not be used.
H2HostResult CH2HostHeaderParser::ParseSliceHeader(std::span<const uint8_t> nal, H2HostSliceHeader& out,
                                                   std::vector<H2HostTraceField>* trace) const
{
    CH2HostRbspReader reader(nal, trace);
    return Run([&] { ReadSliceHeader(reader, out); });
}
