/*
 * Holds the data that parsing a VPS, SPS or PPS leaves behind, with no logic of its own beyond
 * zero default values. Coded elements sit beside their present flags and gating values, so a 0 may
 * mean either a coded zero or an element that was not sent. The sets refer to each other by
 * number: a PPS names its SPS and an SPS names its VPS, and no record holds a pointer to another.
 * Profile, scaling-list and HRD records are shared building blocks nested in the larger sets. The
 * SPS and the short-term reference sets also carry derived values, computed from the coded ones,
 * which must be kept in step with them.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "engine/codecs/bitstream/HEVCNalUnit.h"

// The records of HEVC video, sequence and picture parameter sets (ITU-T H.265
// 7.3.2 and 7.3.3, E.2). Members carry the syntax element names; a record is
// zero before parsing, so an element the bitstream does not carry reads 0
// unless H.265 infers another value. Lists are sized to the counts the
// bitstream gives, so a record costs what its set carries.

struct HEVCSubLayerProfileTierLevel {
    uint8_t sub_layer_profile_present_flag = 0;
    uint8_t sub_layer_level_present_flag = 0;
    uint8_t sub_layer_profile_space = 0;
    uint8_t sub_layer_tier_flag = 0;
    uint8_t sub_layer_profile_idc = 0;
    // Indexed by profile number, so entry 2 set means the sub-layer also conforms to profile 2,
    // whatever sub_layer_profile_idc says.
    uint8_t sub_layer_profile_compatibility_flag[32] = {};
    uint8_t sub_layer_progressive_source_flag = 0;
    uint8_t sub_layer_interlaced_source_flag = 0;
    uint8_t sub_layer_non_packed_constraint_flag = 0;
    uint8_t sub_layer_frame_only_constraint_flag = 0;
    uint8_t sub_layer_level_idc = 0;
};

// The general values also describe the highest sub-layer, which is why the sub-layer entries stop
// one short: with maxNumSubLayersMinus1 = 2, entries 0 and 1 are used.
struct HEVCProfileTierLevel {
    uint8_t general_profile_space = 0;
    uint8_t general_tier_flag = 0;
    uint8_t general_profile_idc = 0;
    uint8_t general_profile_compatibility_flag[32] = {};
    uint8_t general_progressive_source_flag = 0;
    uint8_t general_interlaced_source_flag = 0;
    uint8_t general_non_packed_constraint_flag = 0;
    uint8_t general_frame_only_constraint_flag = 0;
    // Thirty times the level number: 93 is level 3.1, 120 is level 4.
    uint8_t general_level_idc = 0;
    // Entries 0 .. maxNumSubLayersMinus1 - 1.
    HEVCSubLayerProfileTierLevel sub_layers[8];
};

// scaling_list_data (7.3.4). The coefficient lists hold what was coded, in
// coding order; a list predicted from another is left empty.
struct HEVCScalingList {
    // Indexed [size id][matrix id], size ids 0 to 3 being 4x4 to 32x32. The sense is easy to
    // invert: 0 means the list is predicted or default, 1 means its coefficients are coded.
    uint8_t scaling_list_pred_mode_flag[4][6] = {};
    // Distance back to the reference matrix when the mode flag is 0; a distance of 0 selects the
    // default list. For size id 1, matrix 4 with delta 1 copies matrix 3.
    uint32_t scaling_list_pred_matrix_id_delta[4][6] = {};
    // For size ids 2 and 3.
    int scaling_list_dc_coef_minus8[2][6] = {};
    // One slot for an element the syntax repeats per coefficient, so it cannot represent a whole
    // list; use ScalingList for that.
    int scaling_list_delta_coef = 0;
    // A coded list has 16 entries for size id 0 and 64 for the others, the larger blocks being
    // upsampled from 8x8. Check for empty before indexing.
    std::vector<int> ScalingList[4][6];
};

// One CPB specification of sub_layer_hrd_parameters (E.2.3).
struct HEVCCpbSpecification {
    // The rate is (value + 1) << (6 + bit_rate_scale) bits per second: 15624 with scale 0 gives
    // 15625 * 64 = 1000000. The scale lives in HEVCHrdParameters.
    uint32_t bit_rate_value_minus1 = 0;
    // The size is (value + 1) << (4 + cpb_size_scale) bits, a different base shift from the rate.
    uint32_t cpb_size_value_minus1 = 0;
    // This and the next value are coded only with sub_pic_hrd_params_present_flag set.
    uint32_t cpb_size_du_value_minus1 = 0;
    uint32_t bit_rate_du_value_minus1 = 0;
    uint8_t cbr_flag = 0;
};

struct HEVCSubLayerHrdParameters {
    // cpb_cnt_minus1 + 1 entries.
    std::vector<HEVCCpbSpecification> cpb;
};

struct HEVCHrdSubLayer {
    int fixed_pic_rate_general_flag = 0;
    // H.265 infers 1 here when fixed_pic_rate_general_flag is 1, so a plain zero default would be
    // wrong in that case.
    int fixed_pic_rate_within_cvs_flag = 0;
    uint32_t elemental_duration_in_tc_minus1 = 0;
    int low_delay_hrd_flag = 0;
    // Not coded when low_delay_hrd_flag is 1; the 0 then still stands for one CPB specification.
    uint32_t cpb_cnt_minus1 = 0;
    HEVCSubLayerHrdParameters nal;
    HEVCSubLayerHrdParameters vcl;
};

// hrd_parameters (E.2.2).
struct HEVCHrdParameters {
    int nal_hrd_parameters_present_flag = 0;
    int vcl_hrd_parameters_present_flag = 0;
    int sub_pic_hrd_params_present_flag = 0;
    int tick_divisor_minus2 = 0;
    int du_cpb_removal_delay_increment_length_minus1 = 0;
    int sub_pic_cpb_params_in_pic_timing_sei_flag = 0;
    int dpb_output_delay_du_length_minus1 = 0;
    int bit_rate_scale = 0;
    int cpb_size_scale = 0;
    int cpb_size_du_scale = 0;
    // Lengths in bits, less one, of delay fields in SEI messages: 23 means 24-bit fields. A wrong
    // length misplaces the fields that follow.
    int initial_cpb_removal_delay_length_minus1 = 0;
    int au_cpb_removal_delay_length_minus1 = 0;
    int dpb_output_delay_length_minus1 = 0;
    // maxNumSubLayersMinus1 + 1 entries.
    std::vector<HEVCHrdSubLayer> sub_layers;
};

// st_ref_pic_set (7.3.7) with the derived lists of 7.4.8.
struct HEVCShortTermRefPicSet {
    // Chooses between two codings: 1 derives the set from an earlier one through the delta and
    // flag arrays, 0 lists the pictures explicitly. The derived lists below describe the result
    // either way.
    int inter_ref_pic_set_prediction_flag = 0;
    int delta_idx_minus1 = 0;
    int delta_rps_sign = 0;
    // The POC shift is (1 - 2 * delta_rps_sign) * (abs_delta_rps_minus1 + 1): sign 1 and value 2
    // give -3.
    uint32_t abs_delta_rps_minus1 = 0;
    // For a predicted set: one entry per picture of the reference set, plus one.
    uint8_t used_by_curr_pic_flag[17] = {};
    // Coded only where used_by_curr_pic_flag is 0, and inferred as 1 otherwise; leaving it 0 would
    // drop pictures from the derived set.
    uint8_t use_delta_flag[17] = {};
    uint32_t num_negative_pics = 0;
    uint32_t num_positive_pics = 0;
    // Each value is a gap from the previous entry, not from the current picture: 0 then 1 gives
    // DeltaPocS0 of -1 then -3.
    uint32_t delta_poc_s0_minus1[16] = {};
    uint8_t used_by_curr_pic_s0_flag[16] = {};
    uint32_t delta_poc_s1_minus1[16] = {};
    uint8_t used_by_curr_pic_s1_flag[16] = {};

    int NumNegativePics = 0;
    int NumPositivePics = 0;
    // The sum of the negative and positive counts; it sizes the flag loop of a set predicted from
    // this one, which runs over NumDeltaPocs + 1 entries.
    int NumDeltaPocs = 0;
    int DeltaPocS0[16] = {};
    int DeltaPocS1[16] = {};
    // A 0 keeps the picture in the buffer for later pictures without letting the current one
    // reference it.
    uint8_t UsedByCurrPicS0[16] = {};
    uint8_t UsedByCurrPicS1[16] = {};
};

struct HEVCVideoParameterSet {
    HEVCNalUnitHeader header;
    int vps_video_parameter_set_id = 0;
    int vps_base_layer_internal_flag = 0;
    int vps_base_layer_available_flag = 0;
    int vps_max_layers_minus1 = 0;
    int vps_max_sub_layers_minus1 = 0;
    int vps_temporal_id_nesting_flag = 0;
    int vps_reserved_0xffff_16bits = 0;
    HEVCProfileTierLevel profile_tier_level;
    // When 0, the three arrays below are coded once, for the highest sub-layer, and H.265 infers
    // the same values for the lower ones.
    int vps_sub_layer_ordering_info_present_flag = 0;
    uint32_t vps_max_dec_pic_buffering_minus1[8] = {};
    uint32_t vps_max_num_reorder_pics[8] = {};
    // 0 means no latency limit. Otherwise the limit is reorder pictures + value - 1: 2 and 4 give
    // 5 pictures.
    uint32_t vps_max_latency_increase_plus1[8] = {};
    int vps_max_layer_id = 0;
    int vps_num_layer_sets_minus1 = 0;
    // [layer set i][layer id j] for i = 1 .. vps_num_layer_sets_minus1 (entry
    // 0 stays empty), j = 0 .. vps_max_layer_id.
    std::vector<std::vector<uint8_t>> layer_id_included_flag;
    int vps_timing_info_present_flag = 0;
    uint32_t vps_num_units_in_tick = 0;
    // Ticks per second times units: 1001 units at a scale of 60000 make a tick of 1001/60000 s.
    uint32_t vps_time_scale = 0;
    int vps_poc_proportional_to_timing_flag = 0;
    uint32_t vps_num_ticks_poc_diff_one_minus1 = 0;
    uint32_t vps_num_hrd_parameters = 0;
    // vps_num_hrd_parameters entries each.
    std::vector<uint16_t> hrd_layer_set_idx;
    // Tells whether the matching HRD entry codes its common part. Entry 0 is not coded and is
    // inferred as 1, as it has no predecessor to inherit from.
    std::vector<uint8_t> cprms_present_flag;
    std::vector<HEVCHrdParameters> hrd_parameters;
    int vps_extension_flag = 0;
};

struct HEVCVuiParameters {
    int aspect_ratio_info_present_flag = 0;
    int aspect_ratio_idc = 0;
    // Width and height are coded only when aspect_ratio_idc is 255; other values select a
    // predefined ratio.
    int sar_width = 0;
    int sar_height = 0;
    int overscan_info_present_flag = 0;
    int overscan_appropriate_flag = 0;
    int video_signal_type_present_flag = 0;
    int video_format = 0;
    int video_full_range_flag = 0;
    int colour_description_present_flag = 0;
    // For these three codes 2 means unspecified, and H.265 infers it when they are absent, so 0
    // must not be read as unspecified.
    int colour_primaries = 0;
    int transfer_characteristics = 0;
    int matrix_coeffs = 0;
    int chroma_loc_info_present_flag = 0;
    uint32_t chroma_sample_loc_type_top_field = 0;
    uint32_t chroma_sample_loc_type_bottom_field = 0;
    int neutral_chroma_indication_flag = 0;
    int field_seq_flag = 0;
    int frame_field_info_present_flag = 0;
    int default_display_window_flag = 0;
    // Counted in chroma units, like the conformance window offsets: multiply by SubWidthC or
    // SubHeightC for luma samples.
    uint32_t def_disp_win_left_offset = 0;
    uint32_t def_disp_win_right_offset = 0;
    uint32_t def_disp_win_top_offset = 0;
    uint32_t def_disp_win_bottom_offset = 0;
    int vui_timing_info_present_flag = 0;
    uint32_t vui_num_units_in_tick = 0;
    uint32_t vui_time_scale = 0;
    int vui_poc_proportional_to_timing_flag = 0;
    uint32_t vui_num_ticks_poc_diff_one_minus1 = 0;
    int vui_hrd_parameters_present_flag = 0;
    HEVCHrdParameters hrd_parameters;
    int bitstream_restriction_flag = 0;
    int tiles_fixed_structure_flag = 0;
    int motion_vectors_over_pic_boundaries_flag = 0;
    int restricted_ref_pic_lists_flag = 0;
    uint32_t min_spatial_segmentation_idc = 0;
    uint32_t max_bytes_per_pic_denom = 0;
    uint32_t max_bits_per_min_cu_denom = 0;
    uint32_t log2_max_mv_length_horizontal = 0;
    uint32_t log2_max_mv_length_vertical = 0;
};

struct HEVCSequenceParameterSet {
    HEVCNalUnitHeader header;
    int sps_video_parameter_set_id = 0;
    int sps_max_sub_layers_minus1 = 0;
    int sps_temporal_id_nesting_flag = 0;
    HEVCProfileTierLevel profile_tier_level;
    int sps_seq_parameter_set_id = 0;
    int chroma_format_idc = 0;
    int separate_colour_plane_flag = 0;
    int pic_width_in_luma_samples = 0;
    int pic_height_in_luma_samples = 0;
    int conformance_window_flag = 0;
    // Offsets are in chroma units. A 4:2:0 picture coded 1088 high with bottom offset 4 loses 4 *
    // 2 rows and shows 1080.
    uint32_t conf_win_left_offset = 0;
    uint32_t conf_win_right_offset = 0;
    uint32_t conf_win_top_offset = 0;
    uint32_t conf_win_bottom_offset = 0;
    int bit_depth_luma_minus8 = 0;
    int bit_depth_chroma_minus8 = 0;
    int log2_max_pic_order_cnt_lsb_minus4 = 0;
    int sps_sub_layer_ordering_info_present_flag = 0;
    uint32_t sps_max_dec_pic_buffering_minus1[7] = {};
    uint32_t sps_max_num_reorder_pics[7] = {};
    uint32_t sps_max_latency_increase_plus1[7] = {};
    int log2_min_luma_coding_block_size_minus3 = 0;
    int log2_diff_max_min_luma_coding_block_size = 0;
    int log2_min_luma_transform_block_size_minus2 = 0;
    int log2_diff_max_min_luma_transform_block_size = 0;
    uint32_t max_transform_hierarchy_depth_inter = 0;
    uint32_t max_transform_hierarchy_depth_intra = 0;
    // Enabled without list data in the SPS or PPS means the default lists apply, not flat scaling.
    int scaling_list_enabled_flag = 0;
    int sps_scaling_list_data_present_flag = 0;
    // One entry when the SPS carries scaling_list_data, else none.
    std::vector<HEVCScalingList> scaling_list_data;
    int amp_enabled_flag = 0;
    int sample_adaptive_offset_enabled_flag = 0;
    int pcm_enabled_flag = 0;
    int pcm_sample_bit_depth_luma_minus1 = 0;
    int pcm_sample_bit_depth_chroma_minus1 = 0;
    uint32_t log2_min_pcm_luma_coding_block_size_minus3 = 0;
    uint32_t log2_diff_max_min_pcm_luma_coding_block_size = 0;
    int pcm_loop_filter_disabled_flag = 0;
    // A slice may select one of these by index or code its own set, so order matters, also because
    // a set can be predicted from the one before it.
    uint32_t num_short_term_ref_pic_sets = 0;
    // num_short_term_ref_pic_sets entries.
    std::vector<HEVCShortTermRefPicSet> st_ref_pic_set;
    int long_term_ref_pics_present_flag = 0;
    uint32_t num_long_term_ref_pics_sps = 0;
    uint32_t lt_ref_pic_poc_lsb_sps[32] = {};
    uint8_t used_by_curr_pic_lt_sps_flag[32] = {};
    int sps_temporal_mvp_enabled_flag = 0;
    int strong_intra_smoothing_enabled_flag = 0;
    int vui_parameters_present_flag = 0;
    HEVCVuiParameters vui;
    int sps_extension_present_flag = 0;
    int sps_range_extension_flag = 0;
    int sps_multilayer_extension_flag = 0;
    int sps_3d_extension_flag = 0;
    int sps_scc_extension_flag = 0;
    int sps_extension_4bits = 0;

    // Derived variables.
    int SubWidthC = 0;
    int SubHeightC = 0;
    int BitDepthY = 0;
    // Six per extra bit of depth: 10-bit luma gives 12.
    int QpBdOffsetY = 0;
    int BitDepthC = 0;
    int QpBdOffsetC = 0;
    // 1 << (log2_max_pic_order_cnt_lsb_minus4 + 4); the limit of 12 caps it at 65536.
    int MaxPicOrderCntLsb = 0;
    int MinCbLog2SizeY = 0;
    // Minimum log2 size plus the coded difference: 0 + 3 + 3 = 6, giving 64-sample CTBs.
    int CtbLog2SizeY = 0;
    int MinCbSizeY = 0;
    int CtbSizeY = 0;
    int PicWidthInMinCbsY = 0;
    int PicWidthInCtbsY = 0;
    int PicHeightInMinCbsY = 0;
    // Rounded up so a partial last row counts: 1080 / 64 gives 17. Rounding down would lose the
    // bottom CTBs.
    int PicHeightInCtbsY = 0;
    int PicSizeInMinCbsY = 0;
    int PicSizeInCtbsY = 0;
    int PicSizeInSamplesY = 0;
    int PicWidthInSamplesC = 0;
    int PicHeightInSamplesC = 0;
    // H.265 sets both chroma CTB sizes to 0 for monochrome or separately coded planes, so guard
    // divisions by them.
    int CtbWidthC = 0;
    int CtbHeightC = 0;
    int MinTbLog2SizeY = 0;
    int MaxTbLog2SizeY = 0;
};

struct HEVCPictureParameterSet {
    HEVCNalUnitHeader header;
    int pps_pic_parameter_set_id = 0;
    int pps_seq_parameter_set_id = 0;
    int dependent_slice_segments_enabled_flag = 0;
    int output_flag_present_flag = 0;
    int num_extra_slice_header_bits = 0;
    int sign_data_hiding_enabled_flag = 0;
    int cabac_init_present_flag = 0;
    uint32_t num_ref_idx_l0_default_active_minus1 = 0;
    uint32_t num_ref_idx_l1_default_active_minus1 = 0;
    // Signed: the slice QP starts from 26 plus this, and high bit depths permit values below -26.
    int init_qp_minus26 = 0;
    int constrained_intra_pred_flag = 0;
    int transform_skip_enabled_flag = 0;
    int cu_qp_delta_enabled_flag = 0;
    // Subtracted from CtbLog2SizeY to get the quantization group size: 6 - 2 gives 16 samples, so
    // interpreting it needs the SPS.
    uint32_t diff_cu_qp_delta_depth = 0;
    int pps_cb_qp_offset = 0;
    int pps_cr_qp_offset = 0;
    int pps_slice_chroma_qp_offsets_present_flag = 0;
    int weighted_pred_flag = 0;
    int weighted_bipred_flag = 0;
    int transquant_bypass_enabled_flag = 0;
    int tiles_enabled_flag = 0;
    int entropy_coding_sync_enabled_flag = 0;
    uint32_t num_tile_columns_minus1 = 0;
    uint32_t num_tile_rows_minus1 = 0;
    int uniform_spacing_flag = 0;
    // num_tile_columns_minus1 and num_tile_rows_minus1 entries when the
    // spacing is not uniform.
    std::vector<uint32_t> column_width_minus1;
    // Heights in CTBs, less one. The last row is not coded and takes the remainder: in a picture
    // 17 CTBs high, coded values 5 and 5 give rows of 6, 6 and 5.
    std::vector<uint32_t> row_height_minus1;
    int loop_filter_across_tiles_enabled_flag = 0;
    int pps_loop_filter_across_slices_enabled_flag = 0;
    int deblocking_filter_control_present_flag = 0;
    int deblocking_filter_override_enabled_flag = 0;
    int pps_deblocking_filter_disabled_flag = 0;
    // Half the real offset, signed; double it before use, as with the tc offset.
    int pps_beta_offset_div2 = 0;
    int pps_tc_offset_div2 = 0;
    // When 1, the PPS lists take precedence over those of the SPS.
    int pps_scaling_list_data_present_flag = 0;
    // One entry when the PPS carries scaling_list_data, else none.
    std::vector<HEVCScalingList> scaling_list_data;
    int lists_modification_present_flag = 0;
    uint32_t log2_parallel_merge_level_minus2 = 0;
    int slice_segment_header_extension_present_flag = 0;
    int pps_extension_present_flag = 0;
    int pps_range_extension_flag = 0;
    int pps_multilayer_extension_flag = 0;
    int pps_3d_extension_flag = 0;
    int pps_scc_extension_flag = 0;
    int pps_extension_4bits = 0;
};
