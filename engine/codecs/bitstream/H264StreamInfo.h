#pragma once

#include <cstdint>

// The value record of one H.264 stream: parameter sets, the last slice
// headers, three SEI messages and what is derived from them. Members carry
// the syntax element names of ITU-T H.264. A plain record: zero-filled when
// made, copied by value.

// Flags of H264StreamInfo::nalTypesSeen.
enum H264NalSeenFlags : uint32_t {
    kH264SeenSPS = 1,
    kH264SeenSPSExtension = 2,
    kH264SeenPPS = 4,
    kH264SeenSlice = 8,
    kH264SeenAuxiliarySlice = 16,
    kH264SeenAUD = 32,
    kH264SeenBufferingPeriod = 64,
    kH264SeenPicTiming = 128,
    kH264SeenRecoveryPoint = 256,
};

struct H264HRDParameters {
    int32_t cpb_cnt_minus1 = 0;
    int32_t bit_rate_scale = 0;
    int32_t cpb_size_scale = 0;
    int32_t bit_rate_value_minus1[32] = {};
    int32_t cpb_size_value_minus1[32] = {};
    int32_t cbr_flag[32] = {};
    int32_t initial_cpb_removal_delay_length_minus1 = 0;
    int32_t cpb_removal_delay_length_minus1 = 0;
    int32_t dpb_output_delay_length_minus1 = 0;
    int32_t time_offset_length = 0;
};

struct H264VUIParameters {
    int32_t aspect_ratio_info_present_flag = 0;
    int32_t aspect_ratio_idc = 0;
    int32_t sar_width = 0;
    int32_t sar_height = 0;
    int32_t overscan_info_present_flag = 0;
    int32_t overscan_appropriate_flag = 0;
    int32_t video_signal_type_present_flag = 0;
    int32_t video_format = 0;
    int32_t video_full_range_flag = 0;
    int32_t colour_description_present_flag = 0;
    int32_t colour_primaries = 0;
    int32_t transfer_characteristics = 0;
    int32_t matrix_coefficients = 0;
    int32_t chroma_loc_info_present_flag = 0;
    int32_t chroma_sample_loc_type_top_field = 0;
    int32_t chroma_sample_loc_type_bottom_field = 0;
    int32_t timing_info_present_flag = 0;
    int32_t num_units_in_tick = 0;
    int32_t time_scale = 0;
    int32_t fixed_frame_rate_flag = 0;
    int32_t nal_hrd_parameters_present_flag = 0;
    H264HRDParameters nal_hrd;
    int32_t vcl_hrd_parameters_present_flag = 0;
    H264HRDParameters vcl_hrd;
    int32_t low_delay_hrd_flag = 0;
    int32_t pic_struct_present_flag = 0;
    int32_t bitstream_restriction_flag = 0;
    int32_t motion_vectors_over_pic_boundaries_flag = 0;
    int32_t max_bytes_per_pic_denom = 0;
    int32_t max_bits_per_mb_denom = 0;
    int32_t log2_max_mv_length_horizontal = 0;
    int32_t log2_max_mv_length_vertical = 0;
    int32_t max_num_reorder_frames = 0;
    int32_t max_dec_frame_buffering = 0;
};

// Scaling lists are stored in raster order.
struct H264ScalingLists {
    int32_t list4x4[6][16] = {};
    int32_t list8x8[6][64] = {};
};

struct H264SPS {
    int32_t profile_idc = 0;
    int32_t constraint_flags = 0;  // constraint_set0_flag..constraint_set5_flag and two reserved bits
    int32_t level_idc = 0;
    int32_t seq_parameter_set_id = 0;
    int32_t chroma_format_idc = 0;
    int32_t residual_colour_transform_flag = 0;
    int32_t separate_colour_plane_flag = 0;
    int32_t bit_depth_luma_minus8 = 0;
    int32_t bit_depth_chroma_minus8 = 0;
    int32_t qpprime_y_zero_transform_bypass_flag = 0;
    int32_t seq_scaling_matrix_present_flag = 0;
    int32_t seq_scaling_list_present_flag[12] = {};
    H264ScalingLists scaling;
    int32_t log2_max_frame_num_minus4 = 0;
    int32_t pic_order_cnt_type = 0;
    int32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    int32_t delta_pic_order_always_zero_flag = 0;
    int32_t offset_for_non_ref_pic = 0;
    int32_t offset_for_top_to_bottom_field = 0;
    int32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
    int32_t offset_for_ref_frame[256] = {};
    int32_t max_num_ref_frames = 0;
    int32_t gaps_in_frame_num_value_allowed_flag = 0;
    int32_t pic_width_in_mbs_minus1 = 0;
    int32_t pic_height_in_map_units_minus1 = 0;
    int32_t frame_mbs_only_flag = 0;
    int32_t mb_adaptive_frame_field_flag = 0;
    int32_t direct_8x8_inference_flag = 0;
    int32_t frame_cropping_flag = 0;
    int32_t frame_crop_left_offset = 0;
    int32_t frame_crop_right_offset = 0;
    int32_t frame_crop_top_offset = 0;
    int32_t frame_crop_bottom_offset = 0;
    int32_t vui_parameters_present_flag = 0;
    H264VUIParameters vui;
};

struct H264SPSExtension {
    int32_t seq_parameter_set_id = 0;
    int32_t aux_format_idc = 0;
    int32_t bit_depth_aux_minus8 = 0;
    int32_t alpha_incr_flag = 0;
    int32_t alpha_opaque_value = 0;
    int32_t alpha_transparent_value = 0;
    int32_t additional_extension_flag = 0;
};

struct H264PPS {
    int32_t valid = 0;
    int32_t pic_parameter_set_id = 0;
    int32_t seq_parameter_set_id = 0;
    int32_t entropy_coding_mode_flag = 0;
    int32_t bottom_field_pic_order_in_frame_present_flag = 0;
    int32_t num_slice_groups_minus1 = 0;
    int32_t slice_group_map_type = 0;
    int32_t run_length_minus1[8] = {};
    int32_t top_left[8] = {};
    int32_t bottom_right[8] = {};
    int32_t slice_group_change_direction_flag = 0;
    int32_t slice_group_change_rate_minus1 = 0;
    int32_t pic_size_in_map_units_minus1 = 0;
    int32_t num_ref_idx_l0_default_active_minus1 = 0;
    int32_t num_ref_idx_l1_default_active_minus1 = 0;
    int32_t weighted_pred_flag = 0;
    int32_t weighted_bipred_idc = 0;
    int32_t pic_init_qp_minus26 = 0;
    int32_t pic_init_qs_minus26 = 0;
    int32_t chroma_qp_index_offset = 0;
    int32_t deblocking_filter_control_present_flag = 0;
    int32_t constrained_intra_pred_flag = 0;
    int32_t redundant_pic_cnt_present_flag = 0;
    int32_t transform_8x8_mode_flag = 0;
    int32_t pic_scaling_matrix_present_flag = 0;
    int32_t pic_scaling_list_present_flag[12] = {};
    H264ScalingLists scaling;
    int32_t second_chroma_qp_index_offset = 0;
};

struct H264SliceHeader {
    int32_t first_mb_in_slice = 0;
    int32_t slice_type = 0;       // 0 to 4
    int32_t slice_type_all_same = 0;  // the coded slice_type was 5 to 9
    int32_t pic_parameter_set_id = 0;
    int32_t colour_plane_id = 0;
    int32_t frame_num = 0;
    int32_t field_pic_flag = 0;
    int32_t bottom_field_flag = 0;
    int32_t idr_pic_id = 0;
    int32_t pic_order_cnt_lsb = 0;
    int32_t delta_pic_order_cnt_bottom = 0;
    int32_t delta_pic_order_cnt[2] = {};
    int32_t redundant_pic_cnt = 0;
    int32_t direct_spatial_mv_pred_flag = 0;
};

struct H264BufferingPeriod {
    int32_t seq_parameter_set_id = 0;
    int32_t nal_initial_cpb_removal_delay[32] = {};
    int32_t nal_initial_cpb_removal_delay_offset[32] = {};
    int32_t vcl_initial_cpb_removal_delay[32] = {};
    int32_t vcl_initial_cpb_removal_delay_offset[32] = {};
};

struct H264ClockTimestamp {
    int32_t clock_timestamp_flag = 0;
    int32_t ct_type = 0;
    int32_t nuit_field_based_flag = 0;
    int32_t counting_type = 0;
    int32_t full_timestamp_flag = 0;
    int32_t discontinuity_flag = 0;
    int32_t cnt_dropped_flag = 0;
    int32_t n_frames = 0;
    int32_t seconds_flag = 0;
    int32_t seconds_value = 0;
    int32_t minutes_flag = 0;
    int32_t minutes_value = 0;
    int32_t hours_flag = 0;
    int32_t hours_value = 0;
    int32_t time_offset = 0;
};

struct H264PicTiming {
    int32_t cpb_removal_delay = 0;
    int32_t dpb_output_delay = 0;
    int32_t pic_struct = 0;
    H264ClockTimestamp clock[3];
};

struct H264RecoveryPoint {
    int32_t recovery_frame_cnt = 0;
    int32_t exact_match_flag = 0;
    int32_t broken_link_flag = 0;
    int32_t changing_slice_group_idc = 0;
};

// Running picture-order state, restarted at each IDR.
struct H264PictureOrderState {
    double accumulatedDuration = 0;  // 90 kHz ticks
    int32_t lastPictureOrderCount = 0;
    int32_t oddCountSeen = 0;
    int32_t picturesCounted = 0;
    int32_t prevPicOrderCntLsb = 0;
    int32_t prevPicOrderCntMsb = 0;
    int32_t prevFrameNum = 0;
    int32_t prevFrameNumOffset = 0;
    int32_t lastStructure = 0;  // 1 top field, 2 bottom field, 3 frame or pair; 0 none yet
    int32_t largestPictureOrderCount = 0;
    int32_t intraPictureOrderCount = 0;
};

struct H264StreamInfo {
    uint32_t nalTypesSeen = 0;
    int32_t lastSliceNalHeader = 0;
    int32_t idrFlag = 0;
    int32_t primary_pic_type = 0;
    uint64_t seiPayloadTypesSeen = 0;
    H264SPS sps;
    H264SPSExtension spsExtension;
    H264PPS pps[8];
    H264SliceHeader slice;
    H264SliceHeader auxiliarySlice;
    H264BufferingPeriod bufferingPeriod;
    H264PicTiming picTiming;
    H264RecoveryPoint recoveryPoint;
    int32_t width = 0;
    int32_t height = 0;
    double sampleAspect = 0;   // the height of a sample over its width
    double frameDuration = 0;  // 90 kHz ticks
    H264PictureOrderState poc;
};

// The record holds an SPS and a PPS.
bool IsValid(const H264StreamInfo& info);
