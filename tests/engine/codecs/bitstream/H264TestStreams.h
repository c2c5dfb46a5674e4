#pragma once

// Small synthetic H.264 streams for the bitstream tests, written with the
// bit writer from records the tests set up field by field.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264EmulationPrevention.h"
#include "engine/codecs/bitstream/H264StreamInfo.h"
#include "engine/codecs/bitstream/H264Writer.h"

namespace h264test {

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A start code, the header byte and the RBSP with emulation prevention.
template <class Writer>
Bytes Nal(uint8_t header, Writer write) {
    uint8_t rbsp[2048] = {};
    CBitBuffer bits(rbsp, 0, sizeof rbsp);
    const int32_t n = write(bits);
    Bytes out = {0, 0, 0, 1, header};
    Bytes escaped(static_cast<size_t>(n) * 2 + 2);
    escaped.resize(static_cast<size_t>(InsertEmulationPreventionBytes(rbsp, escaped.data(), n)));
    out.insert(out.end(), escaped.begin(), escaped.end());
    return out;
}

// A 1920x1080 High-profile record (coded 1088, cropped) at 59.94 fps with
// one PPS.
inline H264StreamInfo BaseRecord() {
    H264StreamInfo info;
    info.nalTypesSeen = kH264SeenSPS | kH264SeenPPS;
    H264SPS& sps = info.sps;
    sps.profile_idc = 100;
    sps.level_idc = 40;
    sps.chroma_format_idc = 1;
    sps.log2_max_frame_num_minus4 = 0;
    sps.pic_order_cnt_type = 0;
    sps.log2_max_pic_order_cnt_lsb_minus4 = 2;
    sps.max_num_ref_frames = 1;
    sps.pic_width_in_mbs_minus1 = 119;
    sps.pic_height_in_map_units_minus1 = 67;
    sps.frame_mbs_only_flag = 1;
    sps.direct_8x8_inference_flag = 1;
    sps.frame_cropping_flag = 1;
    sps.frame_crop_bottom_offset = 4;
    sps.vui_parameters_present_flag = 1;
    sps.vui.aspect_ratio_info_present_flag = 1;
    sps.vui.aspect_ratio_idc = 1;
    sps.vui.timing_info_present_flag = 1;
    sps.vui.num_units_in_tick = 1001;
    sps.vui.time_scale = 120000;
    H264PPS& pps = info.pps[0];
    pps.valid = 1;
    pps.entropy_coding_mode_flag = 1;
    pps.pic_init_qp_minus26 = -3;
    pps.deblocking_filter_control_present_flag = 1;
    pps.second_chroma_qp_index_offset = 0;
    return info;
}

inline Bytes SpsNal(const H264StreamInfo& info) {
    return Nal(0x67, [&](CBitBuffer& bits) { return H264WriteSPS(bits, info); });
}

inline Bytes PpsNal(const H264StreamInfo& info, int index = 0) {
    return Nal(0x68, [&](CBitBuffer& bits) { return H264WritePPS(bits, info, index); });
}

struct SliceFields {
    int nalType = 5;
    int refIdc = 3;
    uint32_t firstMb = 0;
    uint32_t sliceType = 7;  // I, all slices alike
    uint32_t ppsId = 0;
    uint32_t frameNum = 0;
    int field = -1;  // -1 frame; 0 top field; 1 bottom field (needs frame_mbs_only_flag 0)
    uint32_t pocLsb = 0;
};

// A slice NAL unit whose header carries the fields the parser reads, then a
// few bytes of slice data.
inline Bytes SliceNal(const H264StreamInfo& info, const SliceFields& f) {
    const uint8_t header = static_cast<uint8_t>(f.refIdc << 5 | f.nalType);
    return Nal(header, [&](CBitBuffer& bits) {
        bits.WriteUE(f.firstMb);
        bits.WriteUE(f.sliceType);
        bits.WriteUE(f.ppsId);
        bits.WriteBits(info.sps.log2_max_frame_num_minus4 + 4, f.frameNum);
        if (!info.sps.frame_mbs_only_flag) {
            bits.WriteBit(f.field >= 0 ? 1 : 0);
            if (f.field >= 0)
                bits.WriteBit(static_cast<uint32_t>(f.field));
        }
        if (f.nalType == 5)
            bits.WriteUE(0);
        if (info.sps.pic_order_cnt_type == 0)
            bits.WriteBits(info.sps.log2_max_pic_order_cnt_lsb_minus4 + 4, f.pocLsb);
        for (int i = 0; i < 12; ++i)
            bits.WriteByte(0x5A);
        bits.WriteBits(8, 0x80);
        return bits.GetBytePos();
    });
}

}  // namespace h264test
