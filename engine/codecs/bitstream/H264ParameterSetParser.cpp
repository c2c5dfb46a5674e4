#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264ParserInternal.h"

const uint8_t kH264ZigZag4x4[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
const uint8_t kH264ZigZag8x8[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

// Largest values H.264 allows for the fields that size reads, loops or shifts.
// A hostile count would spin a loop up to 2^32 times and a hostile length
// overflows the shifts of the picture-order step: such a set is refused.
constexpr uint32_t kMaxLog2Length = 12;      // log2_max_frame_num_minus4, log2_max_pic_order_cnt_lsb_minus4
constexpr uint32_t kMaxPocCycle = 255;       // num_ref_frames_in_pic_order_cnt_cycle
constexpr uint32_t kMaxCpbCount = 31;        // cpb_cnt_minus1
constexpr uint32_t kMaxSliceGroups = 7;      // num_slice_groups_minus1
constexpr uint32_t kMaxAuxBitDepth = 4;      // bit_depth_aux_minus8

// Every read stayed inside the RBSP. A set cut short is refused: stored as
// zeros it would give a wrong picture size and frame rate.
bool ReadWithin(const CBitBuffer& bits) { return !bits.HasOverrun() && bits.GetBitsLeft() >= 0; }

void ReadScalingList(CBitBuffer& bits, int32_t* list, int size) {
    const uint8_t* scan = size == 16 ? kH264ZigZag4x4 : kH264ZigZag8x8;
    int64_t last = 8;
    int64_t next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            const int64_t delta = bits.ReadSE();
            next = ((last + delta) % 256 + 256) % 256;
        }
        const int64_t value = next == 0 ? last : next;
        list[scan[j]] = static_cast<int32_t>(value);
        last = value;
    }
}

// The list flags and lists of an SPS or the tail of a PPS.
void ReadScalingMatrix(CBitBuffer& bits, int count, int32_t* presentFlags, H264ScalingLists& lists) {
    for (int i = 0; i < count && ReadWithin(bits); ++i) {
        presentFlags[i] = static_cast<int32_t>(bits.ReadBit());
        if (!presentFlags[i])
            continue;
        if (i < 6)
            ReadScalingList(bits, lists.list4x4[i], 16);
        else
            ReadScalingList(bits, lists.list8x8[i - 6], 64);
    }
}

bool ReadHRD(CBitBuffer& bits, H264HRDParameters& hrd) {
    hrd.cpb_cnt_minus1 = static_cast<int32_t>(bits.ReadUE());
    if (static_cast<uint32_t>(hrd.cpb_cnt_minus1) > kMaxCpbCount)
        return false;
    hrd.bit_rate_scale = static_cast<int32_t>(bits.ReadBits(4));
    hrd.cpb_size_scale = static_cast<int32_t>(bits.ReadBits(4));
    for (int i = 0; i <= hrd.cpb_cnt_minus1; ++i) {
        hrd.bit_rate_value_minus1[i] = static_cast<int32_t>(bits.ReadUE());
        hrd.cpb_size_value_minus1[i] = static_cast<int32_t>(bits.ReadUE());
        hrd.cbr_flag[i] = static_cast<int32_t>(bits.ReadBit());
    }
    hrd.initial_cpb_removal_delay_length_minus1 = static_cast<int32_t>(bits.ReadBits(5));
    hrd.cpb_removal_delay_length_minus1 = static_cast<int32_t>(bits.ReadBits(5));
    hrd.dpb_output_delay_length_minus1 = static_cast<int32_t>(bits.ReadBits(5));
    hrd.time_offset_length = static_cast<int32_t>(bits.ReadBits(5));
    return ReadWithin(bits);
}

bool ReadVUI(CBitBuffer& bits, H264VUIParameters& vui) {
    vui.aspect_ratio_info_present_flag = static_cast<int32_t>(bits.ReadBit());
    if (vui.aspect_ratio_info_present_flag) {
        vui.aspect_ratio_idc = static_cast<int32_t>(bits.ReadBits(8));
        if (vui.aspect_ratio_idc == 255) {
            vui.sar_width = static_cast<int32_t>(bits.ReadBits(16));
            vui.sar_height = static_cast<int32_t>(bits.ReadBits(16));
        }
    }
    vui.overscan_info_present_flag = static_cast<int32_t>(bits.ReadBit());
    if (vui.overscan_info_present_flag)
        vui.overscan_appropriate_flag = static_cast<int32_t>(bits.ReadBit());
    vui.video_signal_type_present_flag = static_cast<int32_t>(bits.ReadBit());
    if (vui.video_signal_type_present_flag) {
        vui.video_format = static_cast<int32_t>(bits.ReadBits(3));
        vui.video_full_range_flag = static_cast<int32_t>(bits.ReadBit());
        vui.colour_description_present_flag = static_cast<int32_t>(bits.ReadBit());
        if (vui.colour_description_present_flag) {
            vui.colour_primaries = static_cast<int32_t>(bits.ReadBits(8));
            vui.transfer_characteristics = static_cast<int32_t>(bits.ReadBits(8));
            vui.matrix_coefficients = static_cast<int32_t>(bits.ReadBits(8));
        }
    }
    vui.chroma_loc_info_present_flag = static_cast<int32_t>(bits.ReadBit());
    if (vui.chroma_loc_info_present_flag) {
        vui.chroma_sample_loc_type_top_field = static_cast<int32_t>(bits.ReadUE());
        vui.chroma_sample_loc_type_bottom_field = static_cast<int32_t>(bits.ReadUE());
    }
    vui.timing_info_present_flag = static_cast<int32_t>(bits.ReadBit());
    if (vui.timing_info_present_flag) {
        vui.num_units_in_tick = static_cast<int32_t>(bits.ReadBits(32));
        vui.time_scale = static_cast<int32_t>(bits.ReadBits(32));
        vui.fixed_frame_rate_flag = static_cast<int32_t>(bits.ReadBit());
    }
    vui.nal_hrd_parameters_present_flag = static_cast<int32_t>(bits.ReadBit());
    if (vui.nal_hrd_parameters_present_flag && !ReadHRD(bits, vui.nal_hrd))
        return false;
    vui.vcl_hrd_parameters_present_flag = static_cast<int32_t>(bits.ReadBit());
    if (vui.vcl_hrd_parameters_present_flag && !ReadHRD(bits, vui.vcl_hrd))
        return false;
    if (vui.nal_hrd_parameters_present_flag || vui.vcl_hrd_parameters_present_flag)
        vui.low_delay_hrd_flag = static_cast<int32_t>(bits.ReadBit());
    vui.pic_struct_present_flag = static_cast<int32_t>(bits.ReadBit());
    vui.bitstream_restriction_flag = static_cast<int32_t>(bits.ReadBit());
    if (vui.bitstream_restriction_flag) {
        vui.motion_vectors_over_pic_boundaries_flag = static_cast<int32_t>(bits.ReadBit());
        vui.max_bytes_per_pic_denom = static_cast<int32_t>(bits.ReadUE());
        vui.max_bits_per_mb_denom = static_cast<int32_t>(bits.ReadUE());
        vui.log2_max_mv_length_horizontal = static_cast<int32_t>(bits.ReadUE());
        vui.log2_max_mv_length_vertical = static_cast<int32_t>(bits.ReadUE());
        vui.max_num_reorder_frames = static_cast<int32_t>(bits.ReadUE());
        vui.max_dec_frame_buffering = static_cast<int32_t>(bits.ReadUE());
    }
    return ReadWithin(bits);
}

// Picture size from the macroblock counts and the cropping; false when it
// does not describe a picture (no pixels left, or beyond 32 bits).
bool DeriveSize(const H264SPS& sps, int32_t& width, int32_t& height) {
    const int64_t frameMbsFactor = 2 - sps.frame_mbs_only_flag;
    const int64_t cropUnitX = (sps.chroma_format_idc == 1 || sps.chroma_format_idc == 2) ? 2 : 1;
    const int64_t cropUnitY = sps.chroma_format_idc == 1 ? frameMbsFactor * 2 : frameMbsFactor;
    const int64_t w = 16 * (static_cast<int64_t>(static_cast<uint32_t>(sps.pic_width_in_mbs_minus1)) + 1) -
                      cropUnitX * (static_cast<int64_t>(static_cast<uint32_t>(sps.frame_crop_left_offset)) +
                                   static_cast<uint32_t>(sps.frame_crop_right_offset));
    int64_t h = 16 * frameMbsFactor * (static_cast<int64_t>(static_cast<uint32_t>(sps.pic_height_in_map_units_minus1)) + 1) -
                cropUnitY * (static_cast<int64_t>(static_cast<uint32_t>(sps.frame_crop_top_offset)) +
                             static_cast<uint32_t>(sps.frame_crop_bottom_offset));
    if (h == 1088)
        h = 1080;
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
        return false;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

double DeriveSampleAspect(const H264VUIParameters& vui, int32_t width, int32_t height) {
    double value = 0;
    if (vui.aspect_ratio_info_present_flag) {
        if (vui.aspect_ratio_idc == 255) {
            if (vui.sar_width > 0 && vui.sar_height > 0)  // a zero width would divide by zero
                value = static_cast<double>(vui.sar_height) / vui.sar_width;
        } else {
            value = H264SampleAspectForIdc(vui.aspect_ratio_idc);
        }
    }
    const double r = static_cast<double>(width) / height;
    if (value == 0)
        return r > 1.5 ? 0.5625 * r : 0.75 * r;
    if (std::fabs(value - 0.75 * r) <= 0.02)
        return 0.75 * r;
    if (std::fabs(value - 0.5625 * r) <= 0.02)
        return 0.5625 * r;
    return value;
}

double DeriveFrameDuration(const H264SPS& sps, int32_t width, int32_t height) {
    const H264VUIParameters& vui = sps.vui;
    double u = 0;
    // A tick or time scale of 0 or less gives no timing (it would divide by
    // zero or give a negative duration).
    if (sps.vui_parameters_present_flag && vui.timing_info_present_flag && vui.num_units_in_tick > 0 &&
        vui.time_scale > 0) {
        u = static_cast<double>(vui.num_units_in_tick) * 90000.0 * 2.0 / vui.time_scale;
        if (sps.pic_order_cnt_type == 2 && sps.frame_mbs_only_flag == 1 && u >= 6000 && (width >= 320 || height >= 240))
            u /= 2;
        else if (width > 352 || height >= 289) {
            if (u >= 6000)
                u /= 2;
        } else if (u >= 12000) {
            u /= 2;
        }
    }
    if (u != 0)
        return u;
    if (sps.vui_parameters_present_flag && vui.video_signal_type_present_flag &&
        (vui.video_format == 1 || vui.video_format == 3))
        return 3600;
    if (sps.vui_parameters_present_flag && vui.video_signal_type_present_flag && vui.video_format == 2)
        return 3003;
    if (height == 288 || height == 576)
        return 3600;
    if ((height == 240 || height == 480) && (width == 352 || width == 704 || width == 720))
        return 3003;
    return 3000;
}

}  // namespace

bool H264IsHighProfile(int profileIdc) {
    switch (profileIdc) {
        case 44: case 83: case 86: case 100: case 110: case 118: case 122: case 128: case 144: case 244:
            return true;
        default:
            return false;
    }
}

double H264SampleAspectForIdc(int idc) {
    // Table E-1 sample aspect ratios, inverted (height over width).
    static const double kValues[17] = {0,          1,          11.0 / 12, 11.0 / 10, 11.0 / 16, 33.0 / 40,
                                       11.0 / 24,  11.0 / 20,  11.0 / 32, 33.0 / 80, 11.0 / 18, 11.0 / 15,
                                       33.0 / 64,  99.0 / 160, 3.0 / 4,   2.0 / 3,   1.0 / 2};
    return idc >= 1 && idc <= 16 ? kValues[idc] : 0;
}

bool H264ParseSPSRbsp(const uint8_t* rbsp, int32_t size, H264StreamInfo& info, int32_t* consumed) {
    CBitBuffer bits(rbsp, size);
    const int profile = static_cast<int>(bits.PeekBits(8));
    switch (profile) {
        case 44: case 66: case 77: case 83: case 86: case 88: case 100: case 110: case 118: case 122: case 128:
        case 144: case 244:
            break;
        default:
            return false;
    }
    H264SPS sps;
    sps.profile_idc = static_cast<int32_t>(bits.ReadBits(8));
    sps.constraint_flags = static_cast<int32_t>(bits.ReadBits(8));
    sps.level_idc = static_cast<int32_t>(bits.ReadBits(8));
    sps.seq_parameter_set_id = static_cast<int32_t>(bits.ReadUE());
    sps.chroma_format_idc = 1;
    if (H264IsHighProfile(profile)) {
        sps.chroma_format_idc = static_cast<int32_t>(bits.ReadUE());
        if (sps.chroma_format_idc == 3) {
            if (profile == 144)
                sps.residual_colour_transform_flag = static_cast<int32_t>(bits.ReadBit());
            else
                sps.separate_colour_plane_flag = static_cast<int32_t>(bits.ReadBit());
        }
        sps.bit_depth_luma_minus8 = static_cast<int32_t>(bits.ReadUE());
        sps.bit_depth_chroma_minus8 = static_cast<int32_t>(bits.ReadUE());
        sps.qpprime_y_zero_transform_bypass_flag = static_cast<int32_t>(bits.ReadBit());
        sps.seq_scaling_matrix_present_flag = static_cast<int32_t>(bits.ReadBit());
        if (sps.seq_scaling_matrix_present_flag) {
            const int count = (sps.chroma_format_idc != 3 || profile == 144) ? 8 : 12;
            ReadScalingMatrix(bits, count, sps.seq_scaling_list_present_flag, sps.scaling);
        }
    }
    sps.log2_max_frame_num_minus4 = static_cast<int32_t>(bits.ReadUE());
    if (static_cast<uint32_t>(sps.log2_max_frame_num_minus4) > kMaxLog2Length)
        return false;
    sps.pic_order_cnt_type = static_cast<int32_t>(bits.ReadUE());
    if (sps.pic_order_cnt_type == 0) {
        sps.log2_max_pic_order_cnt_lsb_minus4 = static_cast<int32_t>(bits.ReadUE());
        if (static_cast<uint32_t>(sps.log2_max_pic_order_cnt_lsb_minus4) > kMaxLog2Length)
            return false;
    } else if (sps.pic_order_cnt_type == 1) {
        sps.delta_pic_order_always_zero_flag = static_cast<int32_t>(bits.ReadBit());
        sps.offset_for_non_ref_pic = bits.ReadSE();
        sps.offset_for_top_to_bottom_field = bits.ReadSE();
        sps.num_ref_frames_in_pic_order_cnt_cycle = static_cast<int32_t>(bits.ReadUE());
        if (static_cast<uint32_t>(sps.num_ref_frames_in_pic_order_cnt_cycle) > kMaxPocCycle)
            return false;
        for (int i = 0; i < sps.num_ref_frames_in_pic_order_cnt_cycle; ++i)
            sps.offset_for_ref_frame[i] = bits.ReadSE();
    }
    sps.max_num_ref_frames = static_cast<int32_t>(bits.ReadUE());
    sps.gaps_in_frame_num_value_allowed_flag = static_cast<int32_t>(bits.ReadBit());
    sps.pic_width_in_mbs_minus1 = static_cast<int32_t>(bits.ReadUE());
    sps.pic_height_in_map_units_minus1 = static_cast<int32_t>(bits.ReadUE());
    sps.frame_mbs_only_flag = static_cast<int32_t>(bits.ReadBit());
    if (!sps.frame_mbs_only_flag)
        sps.mb_adaptive_frame_field_flag = static_cast<int32_t>(bits.ReadBit());
    sps.direct_8x8_inference_flag = static_cast<int32_t>(bits.ReadBit());
    sps.frame_cropping_flag = static_cast<int32_t>(bits.ReadBit());
    if (sps.frame_cropping_flag) {
        sps.frame_crop_left_offset = static_cast<int32_t>(bits.ReadUE());
        sps.frame_crop_right_offset = static_cast<int32_t>(bits.ReadUE());
        sps.frame_crop_top_offset = static_cast<int32_t>(bits.ReadUE());
        sps.frame_crop_bottom_offset = static_cast<int32_t>(bits.ReadUE());
    }
    sps.vui_parameters_present_flag = static_cast<int32_t>(bits.ReadBit());
    if (sps.vui_parameters_present_flag && !ReadVUI(bits, sps.vui))
        return false;
    (void)bits.ReadBit();  // rbsp_stop_one_bit, not tested
    bits.AlignToByte(false);
    if (!ReadWithin(bits))
        return false;

    int32_t width = 0;
    int32_t height = 0;
    if (!DeriveSize(sps, width, height))
        return false;
    info.sps = sps;
    info.width = width;
    info.height = height;
    info.sampleAspect = DeriveSampleAspect(sps.vui, width, height);
    info.frameDuration = DeriveFrameDuration(sps, width, height);
    info.poc.lastStructure = 0;
    if (consumed)
        *consumed = bits.GetBytePos();
    return true;
}

bool H264ParseSPSExtensionRbsp(const uint8_t* rbsp, int32_t size, H264StreamInfo& info) {
    CBitBuffer bits(rbsp, size);
    H264SPSExtension ext;
    ext.seq_parameter_set_id = static_cast<int32_t>(bits.ReadUE());
    ext.aux_format_idc = static_cast<int32_t>(bits.ReadUE());
    if (ext.aux_format_idc != 0) {
        ext.bit_depth_aux_minus8 = static_cast<int32_t>(bits.ReadUE());
        if (static_cast<uint32_t>(ext.bit_depth_aux_minus8) > kMaxAuxBitDepth)
            return false;
        ext.alpha_incr_flag = static_cast<int32_t>(bits.ReadBit());
        ext.alpha_opaque_value = static_cast<int32_t>(bits.ReadBits(ext.bit_depth_aux_minus8 + 9));
        ext.alpha_transparent_value = static_cast<int32_t>(bits.ReadBits(ext.bit_depth_aux_minus8 + 9));
    }
    ext.additional_extension_flag = static_cast<int32_t>(bits.ReadBit());
    (void)bits.ReadBit();
    bits.AlignToByte(false);
    if (!ReadWithin(bits))
        return false;
    info.spsExtension = ext;
    return true;
}

namespace {

// Whether the PPS holds more syntax before its trailing bits: the next bits
// are not the stop bit followed by zero bits.
bool MoreRbspData(const CBitBuffer& bits) {
    const int32_t left = bits.GetBitsLeft();
    if (left >= 16)
        return bits.PeekBits(16) != 0x8000;
    if (left <= 0)
        return false;
    return bits.PeekBits(left) != (1u << (left - 1));
}

}  // namespace

bool H264ParsePPSRbsp(const uint8_t* rbsp, int32_t size, H264StreamInfo& info) {
    if (!(info.nalTypesSeen & kH264SeenSPS))
        return false;
    CBitBuffer bits(rbsp, size);
    H264PPS pps;
    pps.pic_parameter_set_id = static_cast<int32_t>(bits.ReadUE());
    pps.seq_parameter_set_id = static_cast<int32_t>(bits.ReadUE());
    pps.entropy_coding_mode_flag = static_cast<int32_t>(bits.ReadBit());
    pps.bottom_field_pic_order_in_frame_present_flag = static_cast<int32_t>(bits.ReadBit());
    pps.num_slice_groups_minus1 = static_cast<int32_t>(bits.ReadUE());
    if (static_cast<uint32_t>(pps.num_slice_groups_minus1) > kMaxSliceGroups)
        return false;
    if (pps.num_slice_groups_minus1 > 0) {
        pps.slice_group_map_type = static_cast<int32_t>(bits.ReadUE());
        switch (pps.slice_group_map_type) {
            case 0:
                for (int i = 0; i <= pps.num_slice_groups_minus1; ++i)
                    pps.run_length_minus1[i] = static_cast<int32_t>(bits.ReadUE());
                break;
            case 2:
                for (int i = 0; i < pps.num_slice_groups_minus1; ++i) {
                    pps.top_left[i] = static_cast<int32_t>(bits.ReadUE());
                    pps.bottom_right[i] = static_cast<int32_t>(bits.ReadUE());
                }
                break;
            case 3: case 4: case 5:
                pps.slice_group_change_direction_flag = static_cast<int32_t>(bits.ReadBit());
                pps.slice_group_change_rate_minus1 = static_cast<int32_t>(bits.ReadUE());
                break;
            case 6: {
                pps.pic_size_in_map_units_minus1 = static_cast<int32_t>(bits.ReadUE());
                const int idBits = pps.num_slice_groups_minus1 < 2 ? 1 : (pps.num_slice_groups_minus1 < 4 ? 2 : 3);
                // slice_group_id values are passed over; the count comes from
                // the stream, so the walk ends where the data does.
                const int64_t count = static_cast<int64_t>(static_cast<uint32_t>(pps.pic_size_in_map_units_minus1)) + 1;
                if (count * idBits > bits.GetBitsLeft())
                    return false;
                bits.SkipBits(static_cast<int32_t>(count * idBits));
                break;
            }
            default:
                break;
        }
    }
    pps.num_ref_idx_l0_default_active_minus1 = static_cast<int32_t>(bits.ReadUE());
    pps.num_ref_idx_l1_default_active_minus1 = static_cast<int32_t>(bits.ReadUE());
    pps.weighted_pred_flag = static_cast<int32_t>(bits.ReadBit());
    pps.weighted_bipred_idc = static_cast<int32_t>(bits.ReadBits(2));
    pps.pic_init_qp_minus26 = bits.ReadSE();
    pps.pic_init_qs_minus26 = bits.ReadSE();
    pps.chroma_qp_index_offset = bits.ReadSE();
    pps.deblocking_filter_control_present_flag = static_cast<int32_t>(bits.ReadBit());
    pps.constrained_intra_pred_flag = static_cast<int32_t>(bits.ReadBit());
    pps.redundant_pic_cnt_present_flag = static_cast<int32_t>(bits.ReadBit());
    pps.second_chroma_qp_index_offset = pps.chroma_qp_index_offset;
    if (H264IsHighProfile(info.sps.profile_idc) && MoreRbspData(bits)) {
        pps.transform_8x8_mode_flag = static_cast<int32_t>(bits.ReadBit());
        pps.pic_scaling_matrix_present_flag = static_cast<int32_t>(bits.ReadBit());
        if (pps.pic_scaling_matrix_present_flag) {
            const int n = (info.sps.profile_idc == 144 || info.sps.chroma_format_idc != 3) ? 2 : 6;
            ReadScalingMatrix(bits, 6 + n * pps.transform_8x8_mode_flag, pps.pic_scaling_list_present_flag,
                              pps.scaling);
        }
        pps.second_chroma_qp_index_offset = bits.ReadSE();
    }
    (void)bits.ReadBit();
    bits.AlignToByte(false);
    if (!ReadWithin(bits))
        return false;

    pps.valid = 1;
    int slot = 7;
    for (int i = 0; i < 8; ++i) {
        if (!info.pps[i].valid || info.pps[i].pic_parameter_set_id == pps.pic_parameter_set_id) {
            slot = i;
            break;
        }
    }
    info.pps[slot] = pps;
    info.poc.lastStructure = 0;
    return true;
}
