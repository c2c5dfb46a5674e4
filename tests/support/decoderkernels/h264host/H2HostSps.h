/*
 * Holds the syntax elements of one sequence parameter set and derives the picture sizes in
 * macroblocks, the frame_num modulus and the chroma array type from them. The methods compute from
 * the fields at each call and store nothing, so they are right once the fields they read are
 * filled in. The single decoder takes width, frame height and MaxFrameNum from here for each
 * picture.
 */
#pragma once

#include "tests/support/decoderkernels/h264host/H2HostScalingMatrix.h"
#include "tests/support/decoderkernels/h264host/H2HostVui.h"

#include <cstdint>
#include <vector>

// A sequence parameter set: every syntax element (the standard's names and
// inferred defaults) and the sizes that follow from them.
struct H2HostSps {
    uint32_t profile_idc = 0;
    bool constraint_set_flags[6] = {};
    uint32_t level_idc = 0;
    uint32_t seq_parameter_set_id = 0;
    // 1 is 4:2:0, which holds for the profiles HasChromaInfo refuses.
    uint32_t chroma_format_idc = 1;
    bool separate_colour_plane_flag = false;
    uint32_t bit_depth_luma_minus8 = 0;
    uint32_t bit_depth_chroma_minus8 = 0;
    bool qpprime_y_zero_transform_bypass_flag = false;
    bool seq_scaling_matrix_present_flag = false;
    H2HostScalingMatrix scaling;
    uint32_t log2_max_frame_num_minus4 = 0;
    uint32_t pic_order_cnt_type = 0;
    uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    bool delta_pic_order_always_zero_flag = false;
    int32_t offset_for_non_ref_pic = 0;
    int32_t offset_for_top_to_bottom_field = 0;
    std::vector<int32_t> offset_for_ref_frame;  // num_ref_frames_in_pic_order_cnt_cycle entries
    uint32_t max_num_ref_frames = 0;
    bool gaps_in_frame_num_allowed_flag = false;
    uint32_t pic_width_in_mbs_minus1 = 0;
    // Counts map unit rows: one macroblock row each when frame_mbs_only_flag is set, otherwise
    // two.
    uint32_t pic_height_in_map_units_minus1 = 0;
    bool frame_mbs_only_flag = true;
    bool mb_adaptive_frame_field_flag = false;
    bool direct_8x8_inference_flag = false;
    bool frame_cropping_flag = false;
    uint32_t frame_crop_left_offset = 0;
    uint32_t frame_crop_right_offset = 0;
    uint32_t frame_crop_top_offset = 0;
    uint32_t frame_crop_bottom_offset = 0;
    bool vui_parameters_present_flag = false;
    H2HostVui vui;

    // The profiles whose sets carry chroma_format_idc and the rest.
    static bool HasChromaInfo(uint32_t profile)
    {
        switch (profile) {
        case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138:
        case 139: case 134: case 135:
            return true;
        default:
            return false;
        }
    }
    int PicWidthInMbs() const { return int(pic_width_in_mbs_minus1) + 1; }
    int PicHeightInMapUnits() const { return int(pic_height_in_map_units_minus1) + 1; }
    int PicSizeInMapUnits() const { return PicWidthInMbs() * PicHeightInMapUnits(); }
    // With frame_mbs_only_flag 0, a coded height of 33 gives 34 map unit rows and 68 macroblock
    // rows, 34 for each field.
    int FrameHeightInMbs() const { return (frame_mbs_only_flag ? 1 : 2) * PicHeightInMapUnits(); }
    // frame_num wraps at this value: log2_max_frame_num_minus4 0 gives 16.
    uint32_t MaxFrameNum() const { return 1u << (log2_max_frame_num_minus4 + 4); }
    // Separately coded planes are each decoded like monochrome, hence 0 even when
    // chroma_format_idc is 3.
    uint32_t ChromaArrayType() const { return separate_colour_plane_flag ? 0 : chroma_format_idc; }
};
