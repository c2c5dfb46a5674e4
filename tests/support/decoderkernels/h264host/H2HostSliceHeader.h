#pragma once

#include <cstdint>
#include <vector>

// A slice header: every syntax element, the reference list modifications,
// the prediction weights and the reference marking operations, with the
// values the standard infers for those that are absent.
struct H2HostSliceHeader {
    struct Modification {
        uint32_t modification_of_pic_nums_idc = 3;
        uint32_t abs_diff_pic_num_minus1 = 0;  // idc 0, 1
        uint32_t long_term_pic_num = 0;        // idc 2
    };
    struct Weight {
        bool luma_weight_flag = false;
        int32_t luma_weight = 0;  // 2^luma_log2_weight_denom when not coded
        int32_t luma_offset = 0;
        bool chroma_weight_flag = false;
        int32_t chroma_weight[2] = {};
        int32_t chroma_offset[2] = {};
    };
    struct Marking {
        uint32_t memory_management_control_operation = 0;
        uint32_t difference_of_pic_nums_minus1 = 0;  // 1, 3
        uint32_t long_term_pic_num = 0;              // 2
        uint32_t long_term_frame_idx = 0;            // 3, 6
        uint32_t max_long_term_frame_idx_plus1 = 0;  // 4
    };

    uint32_t nal_ref_idc = 0;
    uint32_t nal_unit_type = 1;
    uint32_t first_mb_in_slice = 0;
    uint32_t slice_type = 0;
    uint32_t pic_parameter_set_id = 0;
    uint32_t colour_plane_id = 0;
    uint32_t frame_num = 0;
    bool field_pic_flag = false;
    bool bottom_field_flag = false;
    uint32_t idr_pic_id = 0;
    uint32_t pic_order_cnt_lsb = 0;
    int32_t delta_pic_order_cnt_bottom = 0;
    int32_t delta_pic_order_cnt[2] = {};
    uint32_t redundant_pic_cnt = 0;
    bool direct_spatial_mv_pred_flag = false;
    bool num_ref_idx_active_override_flag = false;
    uint32_t num_ref_idx_l0_active_minus1 = 0;  // the picture parameter set's default when not coded
    uint32_t num_ref_idx_l1_active_minus1 = 0;
    bool ref_pic_list_modification_flag[2] = {};
    std::vector<Modification> modifications[2];  // the terminating idc 3 included
    bool has_pred_weight_table = false;
    uint32_t luma_log2_weight_denom = 0;
    uint32_t chroma_log2_weight_denom = 0;
    std::vector<Weight> weights[2];  // num_ref_idx_lX_active_minus1 + 1 entries
    bool no_output_of_prior_pics_flag = false;
    bool long_term_reference_flag = false;
    bool adaptive_ref_pic_marking_mode_flag = false;
    std::vector<Marking> markings;  // the terminating operation 0 included
    uint32_t cabac_init_idc = 0;
    int32_t slice_qp_delta = 0;
    bool sp_for_switch_flag = false;
    int32_t slice_qs_delta = 0;
    uint32_t disable_deblocking_filter_idc = 0;
    int32_t slice_alpha_c0_offset_div2 = 0;
    int32_t slice_beta_offset_div2 = 0;
    uint32_t slice_group_change_cycle = 0;

    // Where slice_data() starts, in bits from the NAL header's first bit; for
    // CABAC at the first cabac_alignment_one_bit.
    uint32_t headerBits = 0;

    bool IsIdr() const { return nal_unit_type == 5; }
    uint32_t SliceKind() const { return slice_type % 5; }  // 0 P, 1 B, 2 I, 3 SP, 4 SI
    bool IsP() const { return SliceKind() == 0 || SliceKind() == 3; }
    bool IsB() const { return SliceKind() == 1; }
    bool IsI() const { return SliceKind() == 2 || SliceKind() == 4; }
};
