#include "engine/codecs/bitstream/H264Writer.h"

#include <algorithm>

#include "engine/codecs/bitstream/H264ParserInternal.h"

namespace {

void WriteTrailingBits(CBitBuffer& bits) {
    const int32_t used = bits.GetBitPos();
    bits.WriteBits(8 - used, 1u << (7 - used));
}

int32_t Finish(CBitBuffer& bits, int32_t start) {
    WriteTrailingBits(bits);
    return bits.GetBytePos() - start;
}

uint32_t UE(int32_t v) { return static_cast<uint32_t>(v); }

void WriteScalingList(CBitBuffer& bits, const int32_t* list, int size) {
    const uint8_t* scan = size == 16 ? kH264ZigZag4x4 : kH264ZigZag8x8;
    int32_t last = 8;
    int32_t next = 8;
    for (int j = 0; j < size && next != 0; ++j) {
        const int32_t entry = list[scan[j]];
        int32_t delta = entry - last;
        while (delta > 127)
            delta -= 256;
        while (delta < -128)
            delta += 256;
        bits.WriteSE(delta);
        next = entry;
        if (entry != 0)
            last = entry;
    }
}

void WriteScalingMatrix(CBitBuffer& bits, int count, const int32_t* presentFlags, const H264ScalingLists& lists) {
    for (int i = 0; i < count; ++i) {
        bits.WriteBit(presentFlags[i] ? 1 : 0);
        if (!presentFlags[i])
            continue;
        if (i < 6)
            WriteScalingList(bits, lists.list4x4[i], 16);
        else
            WriteScalingList(bits, lists.list8x8[i - 6], 64);
    }
}

void WriteHRD(CBitBuffer& bits, const H264HRDParameters& hrd) {
    bits.WriteUE(UE(hrd.cpb_cnt_minus1));
    bits.WriteBits(4, UE(hrd.bit_rate_scale));
    bits.WriteBits(4, UE(hrd.cpb_size_scale));
    // Entries past the 32 stored repeat entry 0; the walk ends when the
    // output is full.
    for (uint32_t i = 0; i <= UE(hrd.cpb_cnt_minus1) && !bits.HasOverrun(); ++i) {
        const uint32_t k = i < 32 ? i : 0;
        bits.WriteUE(UE(hrd.bit_rate_value_minus1[k]));
        bits.WriteUE(UE(hrd.cpb_size_value_minus1[k]));
        bits.WriteBit(UE(hrd.cbr_flag[k]));
    }
    bits.WriteBits(5, UE(hrd.initial_cpb_removal_delay_length_minus1));
    bits.WriteBits(5, UE(hrd.cpb_removal_delay_length_minus1));
    bits.WriteBits(5, UE(hrd.dpb_output_delay_length_minus1));
    bits.WriteBits(5, UE(hrd.time_offset_length));
}

void WriteVUI(CBitBuffer& bits, const H264VUIParameters& vui) {
    bits.WriteBit(UE(vui.aspect_ratio_info_present_flag));
    if (vui.aspect_ratio_info_present_flag) {
        bits.WriteBits(8, UE(vui.aspect_ratio_idc));
        if (vui.aspect_ratio_idc == 255) {
            bits.WriteBits(16, UE(vui.sar_width));
            bits.WriteBits(16, UE(vui.sar_height));
        }
    }
    bits.WriteBit(UE(vui.overscan_info_present_flag));
    if (vui.overscan_info_present_flag)
        bits.WriteBit(UE(vui.overscan_appropriate_flag));
    bits.WriteBit(UE(vui.video_signal_type_present_flag));
    if (vui.video_signal_type_present_flag) {
        bits.WriteBits(3, UE(vui.video_format));
        bits.WriteBit(UE(vui.video_full_range_flag));
        bits.WriteBit(UE(vui.colour_description_present_flag));
        if (vui.colour_description_present_flag) {
            bits.WriteBits(8, UE(vui.colour_primaries));
            bits.WriteBits(8, UE(vui.transfer_characteristics));
            bits.WriteBits(8, UE(vui.matrix_coefficients));
        }
    }
    bits.WriteBit(UE(vui.chroma_loc_info_present_flag));
    if (vui.chroma_loc_info_present_flag) {
        bits.WriteUE(UE(vui.chroma_sample_loc_type_top_field));
        bits.WriteUE(UE(vui.chroma_sample_loc_type_bottom_field));
    }
    bits.WriteBit(UE(vui.timing_info_present_flag));
    if (vui.timing_info_present_flag) {
        bits.WriteBits(32, UE(vui.num_units_in_tick));
        bits.WriteBits(32, UE(vui.time_scale));
        bits.WriteBit(UE(vui.fixed_frame_rate_flag));
    }
    bits.WriteBit(UE(vui.nal_hrd_parameters_present_flag));
    if (vui.nal_hrd_parameters_present_flag)
        WriteHRD(bits, vui.nal_hrd);
    bits.WriteBit(UE(vui.vcl_hrd_parameters_present_flag));
    if (vui.vcl_hrd_parameters_present_flag)
        WriteHRD(bits, vui.vcl_hrd);
    if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag)
        bits.WriteBit(UE(vui.low_delay_hrd_flag));
    bits.WriteBit(UE(vui.pic_struct_present_flag));
    bits.WriteBit(UE(vui.bitstream_restriction_flag));
    if (vui.bitstream_restriction_flag) {
        bits.WriteBit(UE(vui.motion_vectors_over_pic_boundaries_flag));
        bits.WriteUE(UE(vui.max_bytes_per_pic_denom));
        bits.WriteUE(UE(vui.max_bits_per_mb_denom));
        bits.WriteUE(UE(vui.log2_max_mv_length_horizontal));
        bits.WriteUE(UE(vui.log2_max_mv_length_vertical));
        bits.WriteUE(UE(vui.max_num_reorder_frames));
        bits.WriteUE(UE(vui.max_dec_frame_buffering));
    }
}

}  // namespace

int32_t H264WriteSPS(CBitBuffer& bits, const H264StreamInfo& info) {
    const int32_t start = bits.GetBytePos();
    const H264SPS& sps = info.sps;
    bits.WriteBits(8, UE(sps.profile_idc));
    bits.WriteBits(8, UE(sps.constraint_flags));
    bits.WriteBits(8, UE(sps.level_idc));
    bits.WriteUE(UE(sps.seq_parameter_set_id));
    if (H264IsHighProfile(sps.profile_idc)) {
        bits.WriteUE(UE(sps.chroma_format_idc));
        if (sps.chroma_format_idc == 3)
            bits.WriteBit(UE(sps.profile_idc == 144 ? sps.residual_colour_transform_flag : sps.separate_colour_plane_flag));
        bits.WriteUE(UE(sps.bit_depth_luma_minus8));
        bits.WriteUE(UE(sps.bit_depth_chroma_minus8));
        bits.WriteBit(UE(sps.qpprime_y_zero_transform_bypass_flag));
        bits.WriteBit(UE(sps.seq_scaling_matrix_present_flag));
        if (sps.seq_scaling_matrix_present_flag) {
            const int count = (sps.chroma_format_idc != 3 || sps.profile_idc == 144) ? 8 : 12;
            WriteScalingMatrix(bits, count, sps.seq_scaling_list_present_flag, sps.scaling);
        }
    }
    bits.WriteUE(UE(sps.log2_max_frame_num_minus4));
    bits.WriteUE(UE(sps.pic_order_cnt_type));
    if (sps.pic_order_cnt_type == 0) {
        bits.WriteUE(UE(sps.log2_max_pic_order_cnt_lsb_minus4));
    } else if (sps.pic_order_cnt_type == 1) {
        bits.WriteBit(UE(sps.delta_pic_order_always_zero_flag));
        bits.WriteSE(sps.offset_for_non_ref_pic);
        bits.WriteSE(sps.offset_for_top_to_bottom_field);
        bits.WriteUE(UE(sps.num_ref_frames_in_pic_order_cnt_cycle));
        for (uint32_t i = 0; i < UE(sps.num_ref_frames_in_pic_order_cnt_cycle) && !bits.HasOverrun(); ++i)
            bits.WriteSE(sps.offset_for_ref_frame[i < 256 ? i : 0]);
    }
    bits.WriteUE(UE(sps.max_num_ref_frames));
    bits.WriteBit(UE(sps.gaps_in_frame_num_value_allowed_flag));
    bits.WriteUE(UE(sps.pic_width_in_mbs_minus1));
    bits.WriteUE(UE(sps.pic_height_in_map_units_minus1));
    bits.WriteBit(UE(sps.frame_mbs_only_flag));
    if (!sps.frame_mbs_only_flag)
        bits.WriteBit(UE(sps.mb_adaptive_frame_field_flag));
    bits.WriteBit(UE(sps.direct_8x8_inference_flag));
    bits.WriteBit(UE(sps.frame_cropping_flag));
    if (sps.frame_cropping_flag) {
        bits.WriteUE(UE(sps.frame_crop_left_offset));
        bits.WriteUE(UE(sps.frame_crop_right_offset));
        bits.WriteUE(UE(sps.frame_crop_top_offset));
        bits.WriteUE(UE(sps.frame_crop_bottom_offset));
    }
    bits.WriteBit(UE(sps.vui_parameters_present_flag));
    if (sps.vui_parameters_present_flag)
        WriteVUI(bits, sps.vui);
    return Finish(bits, start);
}

int32_t H264WriteSPSExtension(CBitBuffer& bits, const H264StreamInfo& info) {
    const int32_t start = bits.GetBytePos();
    const bool present = (info.nalTypesSeen & kH264SeenSPSExtension) != 0;
    const H264SPSExtension& ext = info.spsExtension;
    bits.WriteUE(UE(present ? ext.seq_parameter_set_id : info.sps.seq_parameter_set_id));
    if (present) {
        bits.WriteUE(UE(ext.aux_format_idc));
        if (ext.aux_format_idc != 0) {
            const int32_t valueBits = std::clamp(ext.bit_depth_aux_minus8 + 9, 1, 32);
            bits.WriteUE(UE(ext.bit_depth_aux_minus8));
            bits.WriteBit(UE(ext.alpha_incr_flag));
            bits.WriteBits(valueBits, UE(ext.alpha_opaque_value));
            bits.WriteBits(valueBits, UE(ext.alpha_transparent_value));
        }
    } else {
        bits.WriteUE(0);
    }
    bits.WriteBit(0);  // additional_extension_flag
    return Finish(bits, start);
}

int32_t H264WritePPS(CBitBuffer& bits, const H264StreamInfo& info, int32_t index) {
    if (index < 0 || index > 7 || !info.pps[index].valid)
        index = 0;
    const int32_t start = bits.GetBytePos();
    const H264PPS& pps = info.pps[index];
    bits.WriteUE(UE(pps.pic_parameter_set_id));
    bits.WriteUE(UE(pps.seq_parameter_set_id));
    bits.WriteBit(UE(pps.entropy_coding_mode_flag));
    bits.WriteBit(UE(pps.bottom_field_pic_order_in_frame_present_flag));
    bits.WriteUE(UE(pps.num_slice_groups_minus1));
    if (pps.num_slice_groups_minus1 > 0) {
        bits.WriteUE(UE(pps.slice_group_map_type));
        const uint32_t groups = UE(pps.num_slice_groups_minus1);
        switch (pps.slice_group_map_type) {
            case 0:
                for (uint32_t i = 0; i <= groups && !bits.HasOverrun(); ++i)
                    bits.WriteUE(UE(pps.run_length_minus1[i < 8 ? i : 0]));
                break;
            case 2:
                for (uint32_t i = 0; i < groups && !bits.HasOverrun(); ++i) {
                    bits.WriteUE(UE(pps.top_left[i < 8 ? i : 0]));
                    bits.WriteUE(UE(pps.bottom_right[i < 8 ? i : 0]));
                }
                break;
            case 3: case 4: case 5:
                bits.WriteBit(UE(pps.slice_group_change_direction_flag));
                bits.WriteUE(UE(pps.slice_group_change_rate_minus1));
                break;
            case 6: {
                bits.WriteUE(UE(pps.pic_size_in_map_units_minus1));
                const int idBits = groups < 2 ? 1 : (groups < 4 ? 2 : 3);
                for (uint64_t i = 0; i <= UE(pps.pic_size_in_map_units_minus1) && !bits.HasOverrun(); ++i)
                    bits.WriteBits(idBits, 0);
                break;
            }
            default:
                break;
        }
    }
    bits.WriteUE(UE(pps.num_ref_idx_l0_default_active_minus1));
    bits.WriteUE(UE(pps.num_ref_idx_l1_default_active_minus1));
    bits.WriteBit(UE(pps.weighted_pred_flag));
    bits.WriteBits(2, UE(pps.weighted_bipred_idc));
    bits.WriteSE(pps.pic_init_qp_minus26);
    bits.WriteSE(pps.pic_init_qs_minus26);
    bits.WriteSE(pps.chroma_qp_index_offset);
    bits.WriteBit(UE(pps.deblocking_filter_control_present_flag));
    bits.WriteBit(UE(pps.constrained_intra_pred_flag));
    bits.WriteBit(UE(pps.redundant_pic_cnt_present_flag));
    if (H264IsHighProfile(info.sps.profile_idc) &&
        (pps.transform_8x8_mode_flag || pps.pic_scaling_matrix_present_flag ||
         pps.second_chroma_qp_index_offset != pps.chroma_qp_index_offset)) {
        bits.WriteBit(UE(pps.transform_8x8_mode_flag));
        bits.WriteBit(UE(pps.pic_scaling_matrix_present_flag));
        if (pps.pic_scaling_matrix_present_flag) {
            const int n = (info.sps.profile_idc == 144 || info.sps.chroma_format_idc != 3) ? 2 : 6;
            WriteScalingMatrix(bits, 6 + n * (pps.transform_8x8_mode_flag ? 1 : 0), pps.pic_scaling_list_present_flag,
                               pps.scaling);
        }
        bits.WriteSE(pps.second_chroma_qp_index_offset);
    }
    return Finish(bits, start);
}

int32_t H264WriteBufferingPeriodSEI(CBitBuffer& bits, const H264StreamInfo& info) {
    if (!(info.nalTypesSeen & kH264SeenSPS))
        return 0;
    const int32_t start = bits.GetBytePos();
    const H264VUIParameters& vui = info.sps.vui;
    const H264BufferingPeriod& period = info.bufferingPeriod;
    bits.WriteUE(UE(period.seq_parameter_set_id));
    auto writePairs = [&](const H264HRDParameters& hrd, const int32_t* delay, const int32_t* offset) {
        const int count = std::clamp(hrd.cpb_cnt_minus1, 0, 31) + 1;
        const int length = std::clamp(hrd.initial_cpb_removal_delay_length_minus1 + 1, 1, 32);
        for (int i = 0; i < count; ++i) {
            bits.WriteBits(length, UE(delay[i]));
            bits.WriteBits(length, UE(offset[i]));
        }
    };
    if (vui.nal_hrd_parameters_present_flag)
        writePairs(vui.nal_hrd, period.nal_initial_cpb_removal_delay, period.nal_initial_cpb_removal_delay_offset);
    if (vui.vcl_hrd_parameters_present_flag)
        writePairs(vui.vcl_hrd, period.vcl_initial_cpb_removal_delay, period.vcl_initial_cpb_removal_delay_offset);
    return Finish(bits, start);
}

int32_t H264WritePicTimingSEI(CBitBuffer& bits, const H264StreamInfo& info) {
    if (!(info.nalTypesSeen & kH264SeenSPS))
        return 0;
    static constexpr int kClockTimestampCount[9] = {1, 1, 1, 2, 2, 3, 3, 2, 3};
    const int32_t start = bits.GetBytePos();
    const H264VUIParameters& vui = info.sps.vui;
    const H264PicTiming& timing = info.picTiming;
    if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag) {
        const H264HRDParameters& hrd = vui.nal_hrd_parameters_present_flag ? vui.nal_hrd : vui.vcl_hrd;
        bits.WriteBits(std::clamp(hrd.cpb_removal_delay_length_minus1 + 1, 1, 32), UE(timing.cpb_removal_delay));
        bits.WriteBits(std::clamp(hrd.dpb_output_delay_length_minus1 + 1, 1, 32), UE(timing.dpb_output_delay));
    }
    if (vui.pic_struct_present_flag) {
        bits.WriteBits(4, UE(timing.pic_struct));
        const int ps = timing.pic_struct & 0xF;
        const int count = ps <= 8 ? kClockTimestampCount[ps] : 0;
        const int offsetLength = vui.nal_hrd_parameters_present_flag   ? vui.nal_hrd.time_offset_length
                                 : vui.vcl_hrd_parameters_present_flag ? vui.vcl_hrd.time_offset_length
                                                                       : 24;
        for (int i = 0; i < count; ++i) {
            const H264ClockTimestamp& ts = timing.clock[i];
            bits.WriteBit(UE(ts.clock_timestamp_flag));
            if (!ts.clock_timestamp_flag)
                continue;
            bits.WriteBits(2, UE(ts.ct_type));
            bits.WriteBit(UE(ts.nuit_field_based_flag));
            bits.WriteBits(5, UE(ts.counting_type));
            bits.WriteBit(UE(ts.full_timestamp_flag));
            bits.WriteBit(UE(ts.discontinuity_flag));
            bits.WriteBit(UE(ts.cnt_dropped_flag));
            bits.WriteBits(8, UE(ts.n_frames));
            if (ts.full_timestamp_flag) {
                bits.WriteBits(6, UE(ts.seconds_value));
                bits.WriteBits(6, UE(ts.minutes_value));
                bits.WriteBits(5, UE(ts.hours_value));
            } else {
                bits.WriteBit(UE(ts.seconds_flag));
                if (ts.seconds_flag) {
                    bits.WriteBits(6, UE(ts.seconds_value));
                    bits.WriteBit(UE(ts.minutes_flag));
                    if (ts.minutes_flag) {
                        bits.WriteBits(6, UE(ts.minutes_value));
                        bits.WriteBit(UE(ts.hours_flag));
                        if (ts.hours_flag)
                            bits.WriteBits(5, UE(ts.hours_value));
                    }
                }
            }
            if (offsetLength > 0)
                bits.WriteBits(std::min(offsetLength, 32), UE(ts.time_offset));
        }
    }
    return Finish(bits, start);
}

int32_t H264WriteRecoveryPointSEI(CBitBuffer& bits, const H264StreamInfo& info) {
    const int32_t start = bits.GetBytePos();
    const H264RecoveryPoint& point = info.recoveryPoint;
    bits.WriteUE(UE(point.recovery_frame_cnt));
    bits.WriteBit(UE(point.exact_match_flag));
    bits.WriteBit(UE(point.broken_link_flag));
    bits.WriteBits(2, UE(point.changing_slice_group_idc));
    return Finish(bits, start);
}
