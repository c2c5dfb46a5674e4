#pragma once

#include "tests/support/decoderkernels/h264host/H2HostScalingMatrix.h"

#include <cstdint>
#include <vector>

// A picture parameter set: every syntax element, with the inferred values of
// those it leaves out.
struct H2HostPps {
    uint32_t pic_parameter_set_id = 0;
    uint32_t seq_parameter_set_id = 0;
    bool entropy_coding_mode_flag = false;
    bool bottom_field_pic_order_in_frame_present_flag = false;
    uint32_t num_slice_groups_minus1 = 0;
    uint32_t slice_group_map_type = 0;
    std::vector<uint32_t> run_length_minus1;  // type 0, one per slice group
    std::vector<uint32_t> top_left;           // type 2, one per slice group but the last
    std::vector<uint32_t> bottom_right;
    bool slice_group_change_direction_flag = false;  // types 3..5
    uint32_t slice_group_change_rate_minus1 = 0;
    uint32_t pic_size_in_map_units_minus1 = 0;  // type 6
    std::vector<uint32_t> slice_group_id;
    uint32_t num_ref_idx_l0_default_active_minus1 = 0;
    uint32_t num_ref_idx_l1_default_active_minus1 = 0;
    bool weighted_pred_flag = false;
    uint32_t weighted_bipred_idc = 0;
    int32_t pic_init_qp_minus26 = 0;
    int32_t pic_init_qs_minus26 = 0;
    int32_t chroma_qp_index_offset = 0;
    bool deblocking_filter_control_present_flag = false;
    bool constrained_intra_pred_flag = false;
    bool redundant_pic_cnt_present_flag = false;
    bool has_extension = false;  // transform_8x8_mode_flag and the rest are coded
    bool transform_8x8_mode_flag = false;
    bool pic_scaling_matrix_present_flag = false;
    H2HostScalingMatrix scaling;
    int32_t second_chroma_qp_index_offset = 0;  // chroma_qp_index_offset when not coded

    uint32_t SliceGroupChangeRate() const { return slice_group_change_rate_minus1 + 1; }
};
