/*
 * Turns the host's records into H.264 bits: the descriptor methods put single values on a borrowed
 * bit writer, and the methods for parameter sets and slice headers call them in bitstream order. A
 * syntax element is written only under the condition by which a reader expects it, so one wrong
 * flag or width shifts everything after it. The static NAL builders run header byte, payload and
 * trailing bits on a writer of their own; AppendAnnexB adds start codes and escapes afterwards, as
 * the last step.
 */
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"

#include "tests/support/decoderkernels/h264host/CH2HostHeaderParser.h"

#include <stdexcept>

// Exp-Golomb code: 4 gives code 5 = 101b, three bits, so two zeros go in front and 00101 is
// written; 0 gives the single bit 1. The largest uint32_t is refused because adding 1 would wrap
// to 0, for which __builtin_clz is undefined.
void CH2HostSyntaxWriter::Ue(uint32_t value)
{
    if (value == 0xFFFFFFFFu)
        throw std::invalid_argument("ue(v) holds at most 2^32 - 2");
    // codeNum + 1 after as many zeros as it has bits after its leading 1.
    const uint32_t code = value + 1;
    const int bits = 32 - __builtin_clz(code);
    mBits.PutBits(0, bits - 1);
    mBits.PutBits(code, bits);
}

// Positive values take the odd code numbers and the others the even ones: 0, 1, -1, 2, -2 become
// 0, 1, 2, 3, 4. The doubling is done in 64 bits because it could overflow an int32_t.
void CH2HostSyntaxWriter::Se(int32_t value)
{
    Ue(value > 0 ? uint32_t(2 * int64_t(value) - 1) : uint32_t(-2 * int64_t(value)));
}

void CH2HostSyntaxWriter::Te(uint32_t value, uint32_t range)
{
    if (value > range)
        throw std::invalid_argument("te(v) above its range");
    // With range 0 the reader already knows the value, so no bit may be written.
    if (range == 0)
        return;
    if (range == 1)
        mBits.PutBit(value == 0);
    else
        Ue(value);
}

// The stop bit 1, then zeros up to the byte boundary. On an already aligned writer this adds a
// whole byte 0x80, so the stop bit is present in every case.
void CH2HostSyntaxWriter::TrailingBits()
{
    mBits.PutBit(true);
    mBits.AlignToByte(0);
}

// One byte: the zero bit, two bits of nalRefIdc, five of nalUnitType. For 3 and 7 that is 0 11
// 00111, or 0x67.
void CH2HostSyntaxWriter::NalHeader(uint32_t nalRefIdc, uint32_t nalUnitType)
{
    U(0, 1);
    U(nalRefIdc, 2);
    U(nalUnitType, 5);
}

// Writes the first `lists` entries of the matrix, each as a present flag and, if set, its deltas.
// The deltas go out exactly as recorded, with no padding to 16 or 64: a list that ends early by a
// next scale of 0 must hold only the deltas up to that point, or the reader loses its place.
void CH2HostSyntaxWriter::ScalingLists(const H2HostScalingMatrix& matrix, int lists)
{
    for (int i = 0; i < lists; ++i) {
        Flag(matrix.present[i]);
        if (matrix.present[i])
            for (int32_t delta : matrix.deltaScale[i])
                Se(delta);
    }
}

void CH2HostSyntaxWriter::Hrd(const H2HostHrdParameters& hrd)
{
    Ue(hrd.cpb_cnt_minus1);
    U(hrd.bit_rate_scale, 4);
    U(hrd.cpb_size_scale, 4);
    // Inclusive bound, as the count is stored minus 1: cpb_cnt_minus1 of 0 still writes one entry.
    for (uint32_t i = 0; i <= hrd.cpb_cnt_minus1; ++i) {
        Ue(hrd.bit_rate_value_minus1.at(i));
        Ue(hrd.cpb_size_value_minus1.at(i));
        Flag(hrd.cbr_flag.at(i) != 0);
    }
    U(hrd.initial_cpb_removal_delay_length_minus1, 5);
    U(hrd.cpb_removal_delay_length_minus1, 5);
    U(hrd.dpb_output_delay_length_minus1, 5);
    U(hrd.time_offset_length, 5);
}

void CH2HostSyntaxWriter::Sps(const H2HostSps& sps)
{
    U(sps.profile_idc, 8);
    for (bool flag : sps.constraint_set_flags)
        Flag(flag);
    // Two reserved zero bits; with the six constraint flags they fill the byte between profile_idc
    // and level_idc.
    U(0, 2);
    U(sps.level_idc, 8);
    Ue(sps.seq_parameter_set_id);
    // Other profiles have no such fields, and a reader infers 4:2:0 with 8-bit samples. Values in
    // the record that differ from this are silently not written.
    if (H2HostSps::HasChromaInfo(sps.profile_idc)) {
        Ue(sps.chroma_format_idc);
        if (sps.chroma_format_idc == 3)
            Flag(sps.separate_colour_plane_flag);
        Ue(sps.bit_depth_luma_minus8);
        Ue(sps.bit_depth_chroma_minus8);
        Flag(sps.qpprime_y_zero_transform_bypass_flag);
        Flag(sps.seq_scaling_matrix_present_flag);
        // Six 4x4 lists plus two 8x8 lists, or six 8x8 lists for 4:4:4, where Cb and Cr have their
        // own.
        if (sps.seq_scaling_matrix_present_flag)
            ScalingLists(sps.scaling, sps.chroma_format_idc != 3 ? 8 : 12);
    }
    Ue(sps.log2_max_frame_num_minus4);
    Ue(sps.pic_order_cnt_type);
    if (sps.pic_order_cnt_type == 0) {
        Ue(sps.log2_max_pic_order_cnt_lsb_minus4);
    } else if (sps.pic_order_cnt_type == 1) {
        Flag(sps.delta_pic_order_always_zero_flag);
        Se(sps.offset_for_non_ref_pic);
        Se(sps.offset_for_top_to_bottom_field);
        // The count comes from the vector itself, so it cannot disagree with the offsets that
        // follow.
        Ue(uint32_t(sps.offset_for_ref_frame.size()));
        for (int32_t offset : sps.offset_for_ref_frame)
            Se(offset);
    }
    Ue(sps.max_num_ref_frames);
    Flag(sps.gaps_in_frame_num_allowed_flag);
    Ue(sps.pic_width_in_mbs_minus1);
    Ue(sps.pic_height_in_map_units_minus1);
    Flag(sps.frame_mbs_only_flag);
    if (!sps.frame_mbs_only_flag)
        Flag(sps.mb_adaptive_frame_field_flag);
    Flag(sps.direct_8x8_inference_flag);
    Flag(sps.frame_cropping_flag);
    if (sps.frame_cropping_flag) {
        Ue(sps.frame_crop_left_offset);
        Ue(sps.frame_crop_right_offset);
        Ue(sps.frame_crop_top_offset);
        Ue(sps.frame_crop_bottom_offset);
    }
    Flag(sps.vui_parameters_present_flag);
    if (sps.vui_parameters_present_flag) {
        const H2HostVui& v = sps.vui;
        Flag(v.aspect_ratio_info_present_flag);
        if (v.aspect_ratio_info_present_flag) {
            U(v.aspect_ratio_idc, 8);
            // 255 is the one aspect_ratio_idc followed by an explicit width and height.
            if (v.aspect_ratio_idc == 255) {
                U(v.sar_width, 16);
                U(v.sar_height, 16);
            }
        }
        Flag(v.overscan_info_present_flag);
        if (v.overscan_info_present_flag)
            Flag(v.overscan_appropriate_flag);
        Flag(v.video_signal_type_present_flag);
        if (v.video_signal_type_present_flag) {
            U(v.video_format, 3);
            Flag(v.video_full_range_flag);
            Flag(v.colour_description_present_flag);
            if (v.colour_description_present_flag) {
                U(v.colour_primaries, 8);
                U(v.transfer_characteristics, 8);
                U(v.matrix_coefficients, 8);
            }
        }
        Flag(v.chroma_loc_info_present_flag);
        if (v.chroma_loc_info_present_flag) {
            Ue(v.chroma_sample_loc_type_top_field);
            Ue(v.chroma_sample_loc_type_bottom_field);
        }
        Flag(v.timing_info_present_flag);
        if (v.timing_info_present_flag) {
            U(v.num_units_in_tick, 32);
            U(v.time_scale, 32);
            Flag(v.fixed_frame_rate_flag);
        }
        Flag(v.nal_hrd_parameters_present_flag);
        if (v.nal_hrd_parameters_present_flag)
            Hrd(v.nal_hrd);
        Flag(v.vcl_hrd_parameters_present_flag);
        if (v.vcl_hrd_parameters_present_flag)
            Hrd(v.vcl_hrd);
        // One flag shared by both HRD sets, written once after them and only if at least one is
        // there.
        if (v.nal_hrd_parameters_present_flag || v.vcl_hrd_parameters_present_flag)
            Flag(v.low_delay_hrd_flag);
        Flag(v.pic_struct_present_flag);
        Flag(v.bitstream_restriction_flag);
        if (v.bitstream_restriction_flag) {
            Flag(v.motion_vectors_over_pic_boundaries_flag);
            Ue(v.max_bytes_per_pic_denom);
            Ue(v.max_bits_per_mb_denom);
            Ue(v.log2_max_mv_length_horizontal);
            Ue(v.log2_max_mv_length_vertical);
            Ue(v.max_num_reorder_frames);
            Ue(v.max_dec_frame_buffering);
        }
    }
}

// The SPS is needed only for its chroma_format_idc, which sets the number of 8x8 scaling lists. It
// has to be the one that pps.seq_parameter_set_id names, since a reader looks it up by that id.
void CH2HostSyntaxWriter::Pps(const H2HostPps& pps, const H2HostSps& sps)
{
    Ue(pps.pic_parameter_set_id);
    Ue(pps.seq_parameter_set_id);
    Flag(pps.entropy_coding_mode_flag);
    Flag(pps.bottom_field_pic_order_in_frame_present_flag);
    Ue(pps.num_slice_groups_minus1);
    if (pps.num_slice_groups_minus1 > 0) {
        Ue(pps.slice_group_map_type);
        if (pps.slice_group_map_type == 0) {
            for (uint32_t i = 0; i <= pps.num_slice_groups_minus1; ++i)
                Ue(pps.run_length_minus1.at(i));
        } else if (pps.slice_group_map_type == 2) {
            // One rectangle fewer than there are groups: the last group is what the rectangles
            // leave over. Map type 1 has no parameters and so no branch here.
            for (uint32_t i = 0; i < pps.num_slice_groups_minus1; ++i) {
                Ue(pps.top_left.at(i));
                Ue(pps.bottom_right.at(i));
            }
        } else if (pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5) {
            Flag(pps.slice_group_change_direction_flag);
            Ue(pps.slice_group_change_rate_minus1);
        } else if (pps.slice_group_map_type == 6) {
            Ue(pps.pic_size_in_map_units_minus1);
            // Smallest width that holds every group id, Ceil(Log2(groups)): for 3 groups, 2 < 3
            // and 4 >= 3 give 2 bits. The ids are written as the vector holds them, so it needs
            // pic_size_in_map_units_minus1 + 1 of them.
            int bits = 0;
            while ((1u << bits) < pps.num_slice_groups_minus1 + 1)
                ++bits;
            for (uint32_t id : pps.slice_group_id)
                U(id, bits);
        }
    }
    Ue(pps.num_ref_idx_l0_default_active_minus1);
    Ue(pps.num_ref_idx_l1_default_active_minus1);
    Flag(pps.weighted_pred_flag);
    U(pps.weighted_bipred_idc, 2);
    Se(pps.pic_init_qp_minus26);
    Se(pps.pic_init_qs_minus26);
    Se(pps.chroma_qp_index_offset);
    Flag(pps.deblocking_filter_control_present_flag);
    Flag(pps.constrained_intra_pred_flag);
    Flag(pps.redundant_pic_cnt_present_flag);
    // The tail has no flag of its own in the syntax: a reader finds it by data left before the
    // trailing bits. Writing it for a PPS without extension would thus change what is read.
    if (pps.has_extension) {
        Flag(pps.transform_8x8_mode_flag);
        Flag(pps.pic_scaling_matrix_present_flag);
        // 8x8 lists exist only with the 8x8 transform: 6 lists without it, 6 + 2 = 8 with it, and
        // 6 + 6 = 12 with it in 4:4:4.
        if (pps.pic_scaling_matrix_present_flag)
            ScalingLists(pps.scaling, 6 + (sps.chroma_format_idc != 3 ? 2 : 6) * (pps.transform_8x8_mode_flag ? 1 : 0));
        Se(pps.second_chroma_qp_index_offset);
    }
}

// The sets passed must be those the header refers to, as they decide which elements exist and how
// wide they are. Values in the header whose condition is off are left out without an error.
void CH2HostSyntaxWriter::SliceHeader(const H2HostSliceHeader& h, const H2HostSps& sps, const H2HostPps& pps)
{
    Ue(h.first_mb_in_slice);
    Ue(h.slice_type);
    Ue(h.pic_parameter_set_id);
    if (sps.separate_colour_plane_flag)
        U(h.colour_plane_id, 2);
    // The width comes from the SPS: log2_max_frame_num_minus4 of 0 gives 4 bits. The POC lsb below
    // works the same way.
    U(h.frame_num, int(sps.log2_max_frame_num_minus4) + 4);
    if (!sps.frame_mbs_only_flag) {
        Flag(h.field_pic_flag);
        if (h.field_pic_flag)
            Flag(h.bottom_field_flag);
    }
    if (h.IsIdr())
        Ue(h.idr_pic_id);
    if (sps.pic_order_cnt_type == 0) {
        U(h.pic_order_cnt_lsb, int(sps.log2_max_pic_order_cnt_lsb_minus4) + 4);
        // Only a frame carries the bottom field's delta; a field picture has a single order count.
        if (pps.bottom_field_pic_order_in_frame_present_flag && !h.field_pic_flag)
            Se(h.delta_pic_order_cnt_bottom);
    }
    if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
        Se(h.delta_pic_order_cnt[0]);
        if (pps.bottom_field_pic_order_in_frame_present_flag && !h.field_pic_flag)
            Se(h.delta_pic_order_cnt[1]);
    }
    if (pps.redundant_pic_cnt_present_flag)
        Ue(h.redundant_pic_cnt);
    if (h.IsB())
        Flag(h.direct_spatial_mv_pred_flag);
    if (h.IsP() || h.IsB()) {
        Flag(h.num_ref_idx_active_override_flag);
        if (h.num_ref_idx_active_override_flag) {
            Ue(h.num_ref_idx_l0_active_minus1);
            if (h.IsB())
                Ue(h.num_ref_idx_l1_active_minus1);
        }
    }
    for (int list = 0; list < 2; ++list) {
        if (h.IsI() || (list == 1 && !h.IsB()))
            continue;
        Flag(h.ref_pic_list_modification_flag[list]);
        if (!h.ref_pic_list_modification_flag[list])
            continue;
        // The operations are written as recorded, and nothing closes the list here: the record
        // must end with the operation 3, which has no operand, or a reader would take the
        // following bits for more operations.
        for (const H2HostSliceHeader::Modification& m : h.modifications[list]) {
            Ue(m.modification_of_pic_nums_idc);
            if (m.modification_of_pic_nums_idc <= 1)
                Ue(m.abs_diff_pic_num_minus1);
            else if (m.modification_of_pic_nums_idc == 2)
                Ue(m.long_term_pic_num);
        }
    }
    if ((pps.weighted_pred_flag && h.IsP()) || (pps.weighted_bipred_idc == 1 && h.IsB())) {
        const bool chroma = sps.ChromaArrayType() != 0;
        Ue(h.luma_log2_weight_denom);
        if (chroma)
            Ue(h.chroma_log2_weight_denom);
        for (int list = 0; list < (h.IsB() ? 2 : 1); ++list) {
            // One entry per active reference index is expected by the reader, but no count is
            // written. The vector's size must therefore match the active count, whether that comes
            // from the override above or from the PPS default.
            for (const H2HostSliceHeader::Weight& w : h.weights[list]) {
                Flag(w.luma_weight_flag);
                if (w.luma_weight_flag) {
                    Se(w.luma_weight);
                    Se(w.luma_offset);
                }
                if (chroma) {
                    Flag(w.chroma_weight_flag);
                    if (w.chroma_weight_flag)
                        for (int j = 0; j < 2; ++j) {
                            Se(w.chroma_weight[j]);
                            Se(w.chroma_offset[j]);
                        }
                }
            }
        }
    }
    if (h.nal_ref_idc != 0) {
        if (h.IsIdr()) {
            Flag(h.no_output_of_prior_pics_flag);
            Flag(h.long_term_reference_flag);
        } else {
            Flag(h.adaptive_ref_pic_marking_mode_flag);
            if (h.adaptive_ref_pic_marking_mode_flag) {
                // The closing operation 0 must be in the record, as for the list modifications.
                // Operation 3 has two operands in this order, the picture number difference and
                // then the frame index; 0 and 5 have none.
                for (const H2HostSliceHeader::Marking& m : h.markings) {
                    const uint32_t op = m.memory_management_control_operation;
                    Ue(op);
                    if (op == 1 || op == 3)
                        Ue(m.difference_of_pic_nums_minus1);
                    if (op == 2)
                        Ue(m.long_term_pic_num);
                    if (op == 3 || op == 6)
                        Ue(m.long_term_frame_idx);
                    if (op == 4)
                        Ue(m.max_long_term_frame_idx_plus1);
                }
            }
        }
    }
    if (pps.entropy_coding_mode_flag && !h.IsI())
        Ue(h.cabac_init_idc);
    Se(h.slice_qp_delta);
    // Kinds 3 and 4 are SP and SI; only SP has the switch flag.
    if (h.SliceKind() == 3 || h.SliceKind() == 4) {
        if (h.SliceKind() == 3)
            Flag(h.sp_for_switch_flag);
        Se(h.slice_qs_delta);
    }
    if (pps.deblocking_filter_control_present_flag) {
        Ue(h.disable_deblocking_filter_idc);
        // With idc 1 the filter is off and the offsets are absent; 0 and 2 both carry them.
        if (h.disable_deblocking_filter_idc != 1) {
            Se(h.slice_alpha_c0_offset_div2);
            Se(h.slice_beta_offset_div2);
        }
    }
    // The width depends on picture size and change rate; taking it from the parser's own function
    // keeps writer and parser in agreement.
    if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5)
        U(h.slice_group_change_cycle, CH2HostHeaderParser::SliceGroupChangeCycleBits(
                                          uint32_t(sps.PicSizeInMapUnits()), pps.SliceGroupChangeRate()));
    // CABAC slice data starts on a byte boundary, and the filler is ones, not the zeros of
    // TrailingBits.
    if (pps.entropy_coding_mode_flag)
        mBits.AlignToByte(1);
}

std::vector<uint8_t> CH2HostSyntaxWriter::SpsNal(const H2HostSps& sps, uint32_t nalRefIdc)
{
    CKernelBitWriter bits;
    CH2HostSyntaxWriter writer(bits);
    writer.NalHeader(nalRefIdc, 7);
    writer.Sps(sps);
    writer.TrailingBits();
    return bits.Bytes();
}

std::vector<uint8_t> CH2HostSyntaxWriter::PpsNal(const H2HostPps& pps, const H2HostSps& sps, uint32_t nalRefIdc)
{
    CKernelBitWriter bits;
    CH2HostSyntaxWriter writer(bits);
    writer.NalHeader(nalRefIdc, 8);
    writer.Pps(pps, sps);
    writer.TrailingBits();
    return bits.Bytes();
}

// With CABAC the header already ends on a byte boundary, so the trailing bits form a byte 0x80 of
// their own.
std::vector<uint8_t> CH2HostSyntaxWriter::SliceHeaderNal(const H2HostSliceHeader& header, const H2HostSps& sps,
                                                         const H2HostPps& pps)
{
    CKernelBitWriter bits;
    CH2HostSyntaxWriter writer(bits);
    writer.NalHeader(header.nal_ref_idc, header.nal_unit_type);
    writer.SliceHeader(header, sps, pps);
    writer.TrailingBits();
    return bits.Bytes();
}

// The NAL unit must come without escapes: an input 00 00 03 would be escaped again to 00 00 03 03.
// It must not point into `stream` either, since growing the vector may move its storage.
void CH2HostSyntaxWriter::AppendAnnexB(std::vector<uint8_t>& stream, std::span<const uint8_t> nal)
{
    static const uint8_t kStartCode[4] = {0, 0, 0, 1};
    stream.insert(stream.end(), kStartCode, kStartCode + 4);
    int zeros = 0;
    for (uint8_t byte : nal) {
        // 00 00 00 01 becomes 00 00 03 00 01. The inserted 3 breaks the run, so counting restarts
        // with the current byte and `zeros` never passes 2.
        if (zeros == 2 && byte <= 3) {
            stream.push_back(3);
            zeros = 0;
        }
        stream.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    if (zeros == 2)
        stream.push_back(3);  // trailing cabac_zero_words stay apart from the next start code
}
