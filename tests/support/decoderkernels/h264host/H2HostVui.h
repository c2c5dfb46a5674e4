/*
 * Plain storage for the VUI syntax elements of a sequence parameter set. The flags that start as
 * false tell a coded value from a default: a field can hold its default either way.
 */
#pragma once

#include "tests/support/decoderkernels/h264host/H2HostHrdParameters.h"

#include <cstdint>

// vui_parameters() of a sequence parameter set.
struct H2HostVui {
    bool aspect_ratio_info_present_flag = false;
    uint32_t aspect_ratio_idc = 0;
    uint32_t sar_width = 0;
    uint32_t sar_height = 0;
    bool overscan_info_present_flag = false;
    bool overscan_appropriate_flag = false;
    bool video_signal_type_present_flag = false;
    // 5 means an unspecified video format.
    uint32_t video_format = 5;
    bool video_full_range_flag = false;
    bool colour_description_present_flag = false;
    // In this and the next two fields 2 means unspecified.
    uint32_t colour_primaries = 2;
    uint32_t transfer_characteristics = 2;
    uint32_t matrix_coefficients = 2;
    bool chroma_loc_info_present_flag = false;
    uint32_t chroma_sample_loc_type_top_field = 0;
    uint32_t chroma_sample_loc_type_bottom_field = 0;
    bool timing_info_present_flag = false;
    uint32_t num_units_in_tick = 0;
    uint32_t time_scale = 0;
    bool fixed_frame_rate_flag = false;
    bool nal_hrd_parameters_present_flag = false;
    H2HostHrdParameters nal_hrd;
    bool vcl_hrd_parameters_present_flag = false;
    H2HostHrdParameters vcl_hrd;
    bool low_delay_hrd_flag = false;
    bool pic_struct_present_flag = false;
    bool bitstream_restriction_flag = false;
    // True lets motion vectors point outside the picture.
    bool motion_vectors_over_pic_boundaries_flag = true;
    uint32_t max_bytes_per_pic_denom = 2;
    uint32_t max_bits_per_mb_denom = 1;
    // Log2 of the vector range in quarter samples: 15 allows -32768 to 32767.
    uint32_t log2_max_mv_length_horizontal = 15;
    uint32_t log2_max_mv_length_vertical = 15;
    // 16 frames is the most a decoded picture buffer holds, so this default and the next restrict
    // nothing.
    uint32_t max_num_reorder_frames = 16;
    uint32_t max_dec_frame_buffering = 16;
};
