/*
 * Parses the HEVC video, sequence and picture parameter sets from NAL units into records, and
 * gathers the values that describe the stream in an HEVCStreamFormat. Each of the three entry
 * points resets its record, reads the NAL header, then walks the payload through one CBitBuffer in
 * the order of the H.265 syntax, calling the profile, scaling list, HRD, reference set and VUI
 * readers on the way. Because the readers share the bit position, a field read too many or too few
 * shifts everything after it. Values that size arrays or feed arithmetic are mostly range-checked
 * first. The stream format is optional and is updated after a successful parse, while the record
 * may be left partly filled on failure.
 */
#include "engine/codecs/bitstream/HEVCParameterSetParser.h"

#include <algorithm>
#include <cstring>

#include "engine/codecs/bitstream/HEVCResult.h"

namespace {

// Limits of ITU-T H.265 and of the records.
constexpr int kMaxSubLayersMinus1 = 6;
// Layer set indexes are stored in 16 bits by HEVCParseVPS; this limit keeps them well inside that.
constexpr uint32_t kMaxLayerSetsMinus1 = 1023;
constexpr int kMaxLayerId = 62;
constexpr uint32_t kMaxHrdSets = 1024;
// Bounds the cpb list of a sub-layer to 32 entries.
constexpr uint32_t kMaxCpbCntMinus1 = 31;
constexpr uint32_t kMaxShortTermSets = 64;
// Bounds one short-term set, negative and positive pictures together. A set predicted from a full
// one can have one candidate more, which is why the prediction code checks this limit again.
constexpr uint32_t kMaxPicturesInSet = 16;
constexpr uint32_t kMaxLongTermPictures = 32;
constexpr uint32_t kMaxTileColumnsMinus1 = 264;
constexpr uint32_t kMaxTileRowsMinus1 = 143;
constexpr uint32_t kMaxSpsId = 15;
constexpr uint32_t kMaxPpsId = 63;
constexpr uint32_t kMaxBitDepthMinus8 = 8;
constexpr uint32_t kMaxLog2PocLsbMinus4 = 12;
// Bounds both picture sides. With it the largest product, 16888 * 16888 = 285204544 luma samples,
// fits in an int.
constexpr uint32_t kMaxPictureSide = 16888;
// Keeps a coded POC distance small enough that adding 1 and converting to int cannot overflow.
constexpr uint32_t kMaxDeltaPocMinus1 = 32767;

// Short names for the readers of fixed-length, one-bit, unsigned and signed Exp-Golomb fields.
// Every call consumes bits, so two calls must not be swapped or placed in one expression whose
// evaluation order is open.
uint32_t U(CBitBuffer& b, int n) { return b.ReadBits(n); }
int Flag(CBitBuffer& b) { return static_cast<int>(b.ReadBits(1)); }
uint32_t UE(CBitBuffer& b) { return b.ReadUE(); }
int SE(CBitBuffer& b) { return b.ReadSE(); }


// Reads a sub-layer's ordering values for i from (present ? 0 : max) to max.
void ReadSubLayerOrdering(CBitBuffer& b, int present, int maxSubLayersMinus1, uint32_t* decPicBufferingMinus1,
                          uint32_t* numReorderPics, uint32_t* maxLatencyIncreasePlus1) {
    // When the values are not coded for each sub-layer, a single triple is read and stored at
    // index maxSubLayersMinus1. The lower entries keep their old values; nothing is copied down to
    // them. With a maximum of 2, present reads indexes 0, 1 and 2, not present reads index 2
    // alone.
    for (int i = present ? 0 : maxSubLayersMinus1; i <= maxSubLayersMinus1; ++i) {
        decPicBufferingMinus1[i] = UE(b);
        numReorderPics[i] = UE(b);
        maxLatencyIncreasePlus1[i] = UE(b);
    }
}

// Reads one short-term reference picture set and derives its POC distances. The set is either
// predicted from an earlier one in the same vector or coded outright; both ways fill DeltaPocS0
// with negative and DeltaPocS1 with positive distances, nearest first, plus their counts. Sets
// must be read in index order, as prediction uses the derived values of the earlier set. The
// vector must already have its full size, since references into it are held here.
int ReadShortTermRefPicSet(CBitBuffer& b, uint32_t index, std::vector<HEVCShortTermRefPicSet>& sets) {
    HEVCShortTermRefPicSet& s = sets[index];
    // Set 0 has nothing before it to be predicted from, so the flag is not coded for it and the
    // index - 1 below cannot wrap.
    if (index != 0)
        s.inter_ref_pic_set_prediction_flag = Flag(b);
    if (s.inter_ref_pic_set_prediction_flag) {
        // In an SPS the set is always predicted from the one before it
        // (delta_idx_minus1 is coded in slice headers only).
        s.delta_rps_sign = Flag(b);
        s.abs_delta_rps_minus1 = UE(b);
        // Checked before the value is incremented and converted to int for deltaRps.
        if (s.abs_delta_rps_minus1 > kMaxDeltaPocMinus1)
            return kHEVCErrInvalidData;
        const HEVCShortTermRefPicSet& ref = sets[index - 1 - static_cast<uint32_t>(s.delta_idx_minus1)];
        // Runs to NumDeltaPocs inclusive, one step more than the reference set has pictures. Flags
        // 0 to NumNegativePics - 1 belong to its negative pictures, the next ones to its positive
        // pictures, and the last one to the reference set's own position, distance 0.
        for (int j = 0; j <= ref.NumDeltaPocs; ++j) {
            s.used_by_curr_pic_flag[j] = static_cast<uint8_t>(Flag(b));
            s.use_delta_flag[j] = 1;
            // use_delta_flag is coded only for a picture that the current one does not use; a used
            // picture is always kept, hence the 1 set before.
            if (!s.used_by_curr_pic_flag[j])
                s.use_delta_flag[j] = static_cast<uint8_t>(Flag(b));
        }
        // Equations 7-61 and 7-62.
        const int deltaRps = (1 - 2 * s.delta_rps_sign) * static_cast<int>(s.abs_delta_rps_minus1 + 1);
        // Example: a reference set with S0 {-1, -3} and S1 {2}, deltaRps -1 and all flags set. S0
        // takes -1 from deltaRps itself, then -2 and -4; S1 takes 2 - 1 = 1. The new set has three
        // negative and one positive picture.
        int i = 0;
        auto addS0 = [&](int dPoc, uint8_t used) {
            // The capacity test comes before the write, so a set that would outgrow the arrays is
            // refused instead of written past their end.
            if (i >= static_cast<int>(kMaxPicturesInSet))
                return false;
            s.DeltaPocS0[i] = dPoc;
            s.UsedByCurrPicS0[i++] = used;
            return true;
        };
        // The three steps visit candidates by growing distance, which leaves S0 sorted without a
        // sort: positive pictures pulled below zero, from the farthest down, then deltaRps itself,
        // then the old negative pictures. A distance of exactly 0 would be the current picture and
        // enters neither list.
        for (int j = ref.NumPositivePics - 1; j >= 0; --j) {
            const int dPoc = ref.DeltaPocS1[j] + deltaRps;
            if (dPoc < 0 && s.use_delta_flag[ref.NumNegativePics + j] &&
                !addS0(dPoc, s.used_by_curr_pic_flag[ref.NumNegativePics + j]))
                return kHEVCErrInvalidData;
        }
        // The reference set's own position becomes a candidate at distance deltaRps; its flags are
        // the extra ones at index NumDeltaPocs.
        if (deltaRps < 0 && s.use_delta_flag[ref.NumDeltaPocs] &&
            !addS0(deltaRps, s.used_by_curr_pic_flag[ref.NumDeltaPocs]))
            return kHEVCErrInvalidData;
        for (int j = 0; j < ref.NumNegativePics; ++j) {
            const int dPoc = ref.DeltaPocS0[j] + deltaRps;
            if (dPoc < 0 && s.use_delta_flag[j] && !addS0(dPoc, s.used_by_curr_pic_flag[j]))
                return kHEVCErrInvalidData;
        }
        s.NumNegativePics = i;
        // The counter is shared by both lists, so the S0 count must be saved before this reset.
        i = 0;
        auto addS1 = [&](int dPoc, uint8_t used) {
            if (i >= static_cast<int>(kMaxPicturesInSet))
                return false;
            s.DeltaPocS1[i] = dPoc;
            s.UsedByCurrPicS1[i++] = used;
            return true;
        };
        // Mirrors the S0 steps for distances above 0. Old negative pictures can land here when
        // deltaRps is positive: -1 with deltaRps 3 becomes 2.
        for (int j = ref.NumNegativePics - 1; j >= 0; --j) {
            const int dPoc = ref.DeltaPocS0[j] + deltaRps;
            if (dPoc > 0 && s.use_delta_flag[j] && !addS1(dPoc, s.used_by_curr_pic_flag[j]))
                return kHEVCErrInvalidData;
        }
        if (deltaRps > 0 && s.use_delta_flag[ref.NumDeltaPocs] &&
            !addS1(deltaRps, s.used_by_curr_pic_flag[ref.NumDeltaPocs]))
            return kHEVCErrInvalidData;
        for (int j = 0; j < ref.NumPositivePics; ++j) {
            const int dPoc = ref.DeltaPocS1[j] + deltaRps;
            if (dPoc > 0 && s.use_delta_flag[ref.NumNegativePics + j] &&
                !addS1(dPoc, s.used_by_curr_pic_flag[ref.NumNegativePics + j]))
                return kHEVCErrInvalidData;
        }
        s.NumPositivePics = i;
    } else {
        s.num_negative_pics = UE(b);
        if (s.num_negative_pics > kMaxPicturesInSet)
            return kHEVCErrInvalidData;
        s.num_positive_pics = UE(b);
        // The subtraction cannot wrap, because num_negative_pics was checked first. Together the
        // two tests cap the sum at 16.
        if (s.num_positive_pics > kMaxPicturesInSet - s.num_negative_pics)
            return kHEVCErrInvalidData;
        for (uint32_t i = 0; i < s.num_negative_pics; ++i) {
            s.delta_poc_s0_minus1[i] = UE(b);
            s.used_by_curr_pic_s0_flag[i] = static_cast<uint8_t>(Flag(b));
            if (s.delta_poc_s0_minus1[i] > kMaxDeltaPocMinus1)
                return kHEVCErrInvalidData;
            // Distances are coded as steps from the previous picture, less one. Coded values 0 and
            // 1 give -1 and then -1 - 2 = -3.
            s.DeltaPocS0[i] = (i == 0 ? 0 : s.DeltaPocS0[i - 1]) - static_cast<int>(s.delta_poc_s0_minus1[i] + 1);
            s.UsedByCurrPicS0[i] = s.used_by_curr_pic_s0_flag[i];
        }
        for (uint32_t i = 0; i < s.num_positive_pics; ++i) {
            s.delta_poc_s1_minus1[i] = UE(b);
            s.used_by_curr_pic_s1_flag[i] = static_cast<uint8_t>(Flag(b));
            if (s.delta_poc_s1_minus1[i] > kMaxDeltaPocMinus1)
                return kHEVCErrInvalidData;
            // The same running sum in the other direction: coded 0 and 1 give 1 and 3.
            s.DeltaPocS1[i] = (i == 0 ? 0 : s.DeltaPocS1[i - 1]) + static_cast<int>(s.delta_poc_s1_minus1[i] + 1);
            s.UsedByCurrPicS1[i] = s.used_by_curr_pic_s1_flag[i];
        }
        s.NumNegativePics = static_cast<int>(s.num_negative_pics);
        s.NumPositivePics = static_cast<int>(s.num_positive_pics);
    }
    s.NumDeltaPocs = s.NumNegativePics + s.NumPositivePics;
    // Needed for predicted sets: 16 reference pictures plus the extra candidate can make 17 even
    // when neither list overflowed. Later sets depend on this limit, as they loop over the flags
    // up to NumDeltaPocs.
    if (s.NumDeltaPocs > static_cast<int>(kMaxPicturesInSet))
        return kHEVCErrInvalidData;
    return kHEVCSuccess;
}

// Sample aspect ratios of aspect_ratio_idc 0 to 16 (Table E.1).
constexpr int kSampleAspect[17][2] = {{0, 0},   {1, 1},   {12, 11}, {10, 11}, {16, 11},  {40, 33},
                                      {24, 11}, {20, 11}, {32, 11}, {80, 33}, {18, 11},  {15, 11},
                                      {64, 33}, {160, 99}, {4, 3},  {3, 2},   {2, 1}};

// Reads the video usability information into sps.vui and copies the values of interest to the
// stream format as it goes. A value whose presence flag is 0 is not copied, so the format keeps
// what it held before. Needs sps_max_sub_layers_minus1 to be set already, for the HRD part.
int ReadVui(CBitBuffer& b, HEVCSequenceParameterSet& sps, HEVCStreamFormat& out) {
    HEVCVuiParameters& v = sps.vui;
    v.aspect_ratio_info_present_flag = Flag(b);
    if (v.aspect_ratio_info_present_flag) {
        v.aspect_ratio_idc = static_cast<int>(U(b, 8));
        // 255 means the ratio is coded explicitly. Codes 17 to 254 match neither branch and leave
        // the format's ratio as it was; the test for 16 or less also keeps the index inside
        // kSampleAspect.
        if (v.aspect_ratio_idc == 255) {
            v.sar_width = static_cast<int>(U(b, 16));
            v.sar_height = static_cast<int>(U(b, 16));
            out.SampleAspectRatioX = v.sar_width;
            out.SampleAspectRatioY = v.sar_height;
        } else if (v.aspect_ratio_idc <= 16) {
            out.SampleAspectRatioX = kSampleAspect[v.aspect_ratio_idc][0];
            out.SampleAspectRatioY = kSampleAspect[v.aspect_ratio_idc][1];
        }
    }
    v.overscan_info_present_flag = Flag(b);
    if (v.overscan_info_present_flag)
        v.overscan_appropriate_flag = Flag(b);
    v.video_signal_type_present_flag = Flag(b);
    if (v.video_signal_type_present_flag) {
        v.video_format = static_cast<int>(U(b, 3));
        v.video_full_range_flag = Flag(b);
        out.VideoFormat = v.video_format;
        out.VideoFullRange = v.video_full_range_flag;
        v.colour_description_present_flag = Flag(b);
        if (v.colour_description_present_flag) {
            v.colour_primaries = static_cast<int>(U(b, 8));
            v.transfer_characteristics = static_cast<int>(U(b, 8));
            v.matrix_coeffs = static_cast<int>(U(b, 8));
            out.ColorPrimaries = v.colour_primaries;
            out.TransferCharacteristics = v.transfer_characteristics;
            out.RGBMatrixCoefficients = v.matrix_coeffs;
        }
    }
    v.chroma_loc_info_present_flag = Flag(b);
    if (v.chroma_loc_info_present_flag) {
        v.chroma_sample_loc_type_top_field = UE(b);
        v.chroma_sample_loc_type_bottom_field = UE(b);
    }
    v.neutral_chroma_indication_flag = Flag(b);
    v.field_seq_flag = Flag(b);
    v.frame_field_info_present_flag = Flag(b);
    out.FrameFieldInfoPresentFlag = v.frame_field_info_present_flag;
    v.default_display_window_flag = Flag(b);
    if (v.default_display_window_flag) {
        v.def_disp_win_left_offset = UE(b);
        v.def_disp_win_right_offset = UE(b);
        v.def_disp_win_top_offset = UE(b);
        v.def_disp_win_bottom_offset = UE(b);
    }
    v.vui_timing_info_present_flag = Flag(b);
    if (v.vui_timing_info_present_flag) {
        v.vui_num_units_in_tick = U(b, 32);
        v.vui_time_scale = U(b, 32);
        // Replaces timing that HEVCParseVPS may have put into the same format, so the timing of
        // the VUI wins when the SPS is parsed after the VPS.
        out.FrameDurationUnits = v.vui_num_units_in_tick;
        out.FrameDurationTimeScale = v.vui_time_scale;
        v.vui_poc_proportional_to_timing_flag = Flag(b);
        if (v.vui_poc_proportional_to_timing_flag)
            v.vui_num_ticks_poc_diff_one_minus1 = UE(b);
        v.vui_hrd_parameters_present_flag = Flag(b);
        if (v.vui_hrd_parameters_present_flag) {
            // The VUI carries a single HRD structure with the common part present, hence the
            // constant 1.
            const int r = HEVCParseHrdParameters(&v.hrd_parameters, 1, sps.sps_max_sub_layers_minus1, &b);
            if (r != kHEVCSuccess)
                return r;
        }
    }
    v.bitstream_restriction_flag = Flag(b);
    if (v.bitstream_restriction_flag) {
        v.tiles_fixed_structure_flag = Flag(b);
        v.motion_vectors_over_pic_boundaries_flag = Flag(b);
        v.restricted_ref_pic_lists_flag = Flag(b);
        v.min_spatial_segmentation_idc = UE(b);
        if (v.min_spatial_segmentation_idc > 4095)
            return kHEVCErrInvalidData;
        out.MinSpatialSegmentation = static_cast<int>(v.min_spatial_segmentation_idc);
        v.max_bytes_per_pic_denom = UE(b);
        v.max_bits_per_min_cu_denom = UE(b);
        v.log2_max_mv_length_horizontal = UE(b);
        v.log2_max_mv_length_vertical = UE(b);
    }
    return kHEVCSuccess;
}

// Derives the SPS variables of 7.4.3.2.1 (the block sizes are checked).
void DeriveSpsVariables(HEVCSequenceParameterSet& s) {
    // Expects checked input: bit depths, POC length and block size logarithms are used as shift
    // counts and factors, and SubWidthC and SubHeightC as divisors, so they must not be 0.
    const int width = s.pic_width_in_luma_samples;
    const int height = s.pic_height_in_luma_samples;
    s.BitDepthY = 8 + s.bit_depth_luma_minus8;
    s.QpBdOffsetY = 6 * s.bit_depth_luma_minus8;
    s.BitDepthC = 8 + s.bit_depth_chroma_minus8;
    s.QpBdOffsetC = 6 * s.bit_depth_chroma_minus8;
    // The coded value 0 to 12 gives a POC LSB range from 16 to 65536.
    s.MaxPicOrderCntLsb = 1 << (s.log2_max_pic_order_cnt_lsb_minus4 + 4);
    s.MinCbLog2SizeY = s.log2_min_luma_coding_block_size_minus3 + 3;
    s.CtbLog2SizeY = s.MinCbLog2SizeY + s.log2_diff_max_min_luma_coding_block_size;
    s.MinCbSizeY = 1 << s.MinCbLog2SizeY;
    s.CtbSizeY = 1 << s.CtbLog2SizeY;
    // Minimum coding blocks are counted by rounding down, coding tree blocks by rounding up,
    // because the last row or column of tree blocks may be partly outside the picture. A height of
    // 1080 with blocks of 8 and tree blocks of 64 gives 135 and (1080 + 63) >> 6 = 17.
    s.PicWidthInMinCbsY = width >> s.MinCbLog2SizeY;
    s.PicHeightInMinCbsY = height >> s.MinCbLog2SizeY;
    s.PicWidthInCtbsY = (width + s.CtbSizeY - 1) >> s.CtbLog2SizeY;
    s.PicHeightInCtbsY = (height + s.CtbSizeY - 1) >> s.CtbLog2SizeY;
    s.PicSizeInMinCbsY = s.PicWidthInMinCbsY * s.PicHeightInMinCbsY;
    s.PicSizeInCtbsY = s.PicWidthInCtbsY * s.PicHeightInCtbsY;
    s.PicSizeInSamplesY = width * height;
    s.PicWidthInSamplesC = width / s.SubWidthC;
    s.PicHeightInSamplesC = height / s.SubHeightC;
    // With separate colour planes each plane is coded like monochrome, so there are no chroma tree
    // blocks although chroma_format_idc is 3.
    const bool noChroma = s.chroma_format_idc == 0 || s.separate_colour_plane_flag == 1;
    s.CtbWidthC = noChroma ? 0 : s.CtbSizeY / s.SubWidthC;
    s.CtbHeightC = noChroma ? 0 : s.CtbSizeY / s.SubHeightC;
    s.MinTbLog2SizeY = s.log2_min_luma_transform_block_size_minus2 + 2;
    s.MaxTbLog2SizeY = s.MinTbLog2SizeY + s.log2_diff_max_min_luma_transform_block_size;
}

// Copies the derived SPS values, so DeriveSpsVariables must have run. HEVCParseSPS calls it last,
// when nothing can fail any more.
void CopySpsFormat(const HEVCSequenceParameterSet& s, HEVCStreamFormat& out) {
    out.ChromaFormat = s.chroma_format_idc;
    out.SeparateColorPlaneFlag = s.separate_colour_plane_flag;
    out.SubWidthC = s.SubWidthC;
    out.SubHeightC = s.SubHeightC;
    out.BitDepthY = s.BitDepthY;
    out.QpBdOffsetY = s.QpBdOffsetY;
    out.BitDepthC = s.BitDepthC;
    out.QpBdOffsetC = s.QpBdOffsetC;
    out.Log2MaxPicOrderCntLsbMinus4 = s.log2_max_pic_order_cnt_lsb_minus4;
    out.MaxPicOrderCntLsb = s.MaxPicOrderCntLsb;
    out.MinCbLog2SizeY = s.MinCbLog2SizeY;
    out.CtbLog2SizeY = s.CtbLog2SizeY;
    out.MinCbSizeY = s.MinCbSizeY;
    out.CtbSizeY = s.CtbSizeY;
    out.PicWidthInMinCbsY = s.PicWidthInMinCbsY;
    out.PicWidthInCtbsY = s.PicWidthInCtbsY;
    out.PicHeightInMinCbsY = s.PicHeightInMinCbsY;
    out.PicHeightInCtbsY = s.PicHeightInCtbsY;
    out.PicSizeInMinCbsY = s.PicSizeInMinCbsY;
    out.PicSizeInCtbsY = s.PicSizeInCtbsY;
    out.PicSizeInSamplesY = s.PicSizeInSamplesY;
    out.PicWidthInSamplesC = s.PicWidthInSamplesC;
    out.PicHeightInSamplesC = s.PicHeightInSamplesC;
    out.CtbWidthC = s.CtbWidthC;
    out.CtbHeightC = s.CtbHeightC;
    out.MinTbLog2SizeY = s.MinTbLog2SizeY;
    out.MaxTbLog2SizeY = s.MaxTbLog2SizeY;
    // The size inside the conformance window (checked to be above 0).
    out.PictureWidth = s.pic_width_in_luma_samples -
                       s.SubWidthC * static_cast<int>(s.conf_win_left_offset + s.conf_win_right_offset);
    // Offsets are in chroma units and are scaled to luma samples. A 4:2:0 picture of 1088 lines
    // with a bottom offset of 4 gives 1088 - 2 * 4 = 1080.
    out.PictureHeight = s.pic_height_in_luma_samples -
                        s.SubHeightC * static_cast<int>(s.conf_win_top_offset + s.conf_win_bottom_offset);
}

}  // namespace

// Reads the general profile, tier and level and then those of the lower sub-layers. The highest
// sub-layer has no entry of its own, as the general values describe it. Called for both the VPS
// and the SPS; stream may be null and is written after the whole structure has been read.
int HEVCParseProfileTierLevel(HEVCProfileTierLevel* record, int maxNumSubLayersMinus1, CBitBuffer* bits,
                              HEVCStreamFormat* stream) {
    if (!record || !bits)
        return kHEVCErrInvalidParameter;
    if (maxNumSubLayersMinus1 < 0 || maxNumSubLayersMinus1 > 7)
        return kHEVCErrInvalidData;
    CBitBuffer& b = *bits;
    HEVCProfileTierLevel& p = *record;
    p.general_profile_space = static_cast<uint8_t>(U(b, 2));
    p.general_tier_flag = static_cast<uint8_t>(U(b, 1));
    p.general_profile_idc = static_cast<uint8_t>(U(b, 5));
    uint8_t compatibility[4] = {};
    // The format wants these 32 flags as four raw bytes, the record wants them one by one. The
    // bytes are taken first, before the loop moves past them.
    b.PeekBytes(compatibility, 4);
    for (int j = 0; j < 32; ++j)
        p.general_profile_compatibility_flag[j] = static_cast<uint8_t>(U(b, 1));
    uint8_t constraints[6] = {};
    b.PeekBytes(constraints, 6);
    p.general_progressive_source_flag = static_cast<uint8_t>(U(b, 1));
    p.general_interlaced_source_flag = static_cast<uint8_t>(U(b, 1));
    p.general_non_packed_constraint_flag = static_cast<uint8_t>(U(b, 1));
    p.general_frame_only_constraint_flag = static_cast<uint8_t>(U(b, 1));
    // Completes the 48 constraint bits: the four flags just read plus these 44, which the record
    // does not keep apart but the six bytes above do.
    b.SkipBits(44);
    p.general_level_idc = static_cast<uint8_t>(U(b, 8));
    // The presence flags of all lower sub-layers come together, ahead of the data they announce,
    // so this loop cannot be merged with the one further down.
    for (int i = 0; i < maxNumSubLayersMinus1; ++i) {
        p.sub_layers[i].sub_layer_profile_present_flag = static_cast<uint8_t>(U(b, 1));
        p.sub_layers[i].sub_layer_level_present_flag = static_cast<uint8_t>(U(b, 1));
    }
    // Pads the flags to eight pairs, 16 bits in total, when there is at least one lower sub-layer.
    // With 2 of them, 4 bits are flags and 6 * 2 = 12 bits are skipped; with 0 there is no padding
    // at all.
    if (maxNumSubLayersMinus1 > 0)
        for (int i = maxNumSubLayersMinus1; i < 8; ++i)
            b.SkipBits(2);
    for (int i = 0; i < maxNumSubLayersMinus1; ++i) {
        HEVCSubLayerProfileTierLevel& s = p.sub_layers[i];
        if (s.sub_layer_profile_present_flag) {
            s.sub_layer_profile_space = static_cast<uint8_t>(U(b, 2));
            s.sub_layer_tier_flag = static_cast<uint8_t>(U(b, 1));
            s.sub_layer_profile_idc = static_cast<uint8_t>(U(b, 5));
            for (int j = 0; j < 32; ++j)
                s.sub_layer_profile_compatibility_flag[j] = static_cast<uint8_t>(U(b, 1));
            s.sub_layer_progressive_source_flag = static_cast<uint8_t>(U(b, 1));
            s.sub_layer_interlaced_source_flag = static_cast<uint8_t>(U(b, 1));
            s.sub_layer_non_packed_constraint_flag = static_cast<uint8_t>(U(b, 1));
            s.sub_layer_frame_only_constraint_flag = static_cast<uint8_t>(U(b, 1));
            b.SkipBits(44);
        }
        // Level and profile are present independently of each other, so a sub-layer can have a
        // level without a profile.
        if (s.sub_layer_level_present_flag)
            s.sub_layer_level_idc = static_cast<uint8_t>(U(b, 8));
    }
    // A set cut short reads as zeros; it is not refused.
    if (stream) {
        stream->ProfileSpace = p.general_profile_space;
        stream->Tier = p.general_tier_flag;
        stream->Profile = p.general_profile_idc;
        std::memcpy(stream->ProfileCompatibilityFlags, compatibility, 4);
        std::memcpy(stream->ConstraintIndicatorFlags, constraints, 6);
        stream->ProgressiveFlag = p.general_progressive_source_flag;
        stream->InterlacedFlag = p.general_interlaced_source_flag;
        stream->Level = p.general_level_idc;
    }
    return kHEVCSuccess;
}

// Reads the scaling matrices for four block sizes, for the SPS and the PPS alike. A matrix is
// either coded as differences or refers to another one; references are recorded but not resolved,
// so ScalingList is filled for coded matrices alone.
int HEVCParseScalingListData(HEVCScalingList* list, CBitBuffer* bits) {
    if (!list || !bits)
        return kHEVCErrInvalidParameter;
    CBitBuffer& b = *bits;
    for (int sizeId = 0; sizeId < 4; ++sizeId) {
        // The largest size has just two coded matrices, at matrixId 0 and 3; the smaller ones have
        // six.
        for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
            list->scaling_list_pred_mode_flag[sizeId][matrixId] = static_cast<uint8_t>(U(b, 1));
            if (!list->scaling_list_pred_mode_flag[sizeId][matrixId]) {
                const uint32_t delta = UE(b);
                list->scaling_list_pred_matrix_id_delta[sizeId][matrixId] = delta;
                // A reference can go back at most to matrix 0. For the largest size one step
                // stands for three ids, so matrixId 3 allows a delta of 0 or 1.
                if (delta > static_cast<uint32_t>(sizeId == 3 ? matrixId / 3 : matrixId))
                    return kHEVCErrInvalidData;
                continue;
            }
            int nextCoef = 8;
            // 16 coefficients for sizeId 0 and 64 for the others: the shift gives 16, 64, 256,
            // 1024, capped at 64.
            const int coefNum = std::min(64, 1 << (4 + (sizeId << 1)));
            if (sizeId > 1) {
                const int dc = SE(b);
                if (dc < -7 || dc > 247)
                    return kHEVCErrInvalidData;
                list->scaling_list_dc_coef_minus8[sizeId - 2][matrixId] = dc;
                // The DC value of the two larger sizes is also the start for the first
                // coefficient. The check above keeps it between 1 and 255.
                nextCoef = dc + 8;
            }
            std::vector<int>& coefficients = list->ScalingList[sizeId][matrixId];
            coefficients.resize(static_cast<size_t>(coefNum));
            for (int i = 0; i < coefNum; ++i) {
                const int delta = SE(b);
                if (delta < -128 || delta > 127)
                    return kHEVCErrInvalidData;
                list->scaling_list_delta_coef = delta;
                // Wraps into 0 to 255. Adding 256 keeps the dividend positive, as % would
                // otherwise give a negative result: from 8 a delta of -10 gives (8 - 10 + 256) %
                // 256 = 254.
                nextCoef = (nextCoef + delta + 256) % 256;
                coefficients[static_cast<size_t>(i)] = nextCoef;
            }
        }
    }
    return kHEVCSuccess;
}

int HEVCParseSubLayerHrdParameters(HEVCSubLayerHrdParameters* record, uint32_t cpb_cnt_minus1,
                                   int sub_pic_hrd_params_present_flag, CBitBuffer* bits) {
    if (!record || !bits)
        return kHEVCErrInvalidParameter;
    // Must precede the + 1 below, which would wrap to 0 for the largest 32-bit value, and it
    // bounds the allocation.
    if (cpb_cnt_minus1 > kMaxCpbCntMinus1)
        return kHEVCErrInvalidData;
    CBitBuffer& b = *bits;
    // assign replaces what an earlier use of the record left behind. The du fields keep their
    // initial values when sub-picture parameters are not present.
    record->cpb.assign(cpb_cnt_minus1 + 1, HEVCCpbSpecification{});
    for (HEVCCpbSpecification& c : record->cpb) {
        c.bit_rate_value_minus1 = UE(b);
        c.cpb_size_value_minus1 = UE(b);
        if (sub_pic_hrd_params_present_flag) {
            c.cpb_size_du_value_minus1 = UE(b);
            c.bit_rate_du_value_minus1 = UE(b);
        }
        c.cbr_flag = static_cast<uint8_t>(U(b, 1));
    }
    return kHEVCSuccess;
}

// Reads an HRD structure: optionally the common part, then one entry for each sub-layer, lowest
// first. Used for the VPS list and for the VUI.
int HEVCParseHrdParameters(HEVCHrdParameters* record, int commonInfPresentFlag, int maxNumSubLayersMinus1,
                           CBitBuffer* bits) {
    if (!record || !bits)
        return kHEVCErrInvalidParameter;
    if (maxNumSubLayersMinus1 < 0 || maxNumSubLayersMinus1 > kMaxSubLayersMinus1)
        return kHEVCErrInvalidData;
    CBitBuffer& b = *bits;
    HEVCHrdParameters& h = *record;
    if (commonInfPresentFlag) {
        h.nal_hrd_parameters_present_flag = Flag(b);
        h.vcl_hrd_parameters_present_flag = Flag(b);
        // The lengths and scales are coded when at least one of the NAL and VCL parameter sets
        // follows.
        if (h.nal_hrd_parameters_present_flag || h.vcl_hrd_parameters_present_flag) {
            h.sub_pic_hrd_params_present_flag = Flag(b);
            if (h.sub_pic_hrd_params_present_flag) {
                h.tick_divisor_minus2 = static_cast<int>(U(b, 8));
                h.du_cpb_removal_delay_increment_length_minus1 = static_cast<int>(U(b, 5));
                h.sub_pic_cpb_params_in_pic_timing_sei_flag = Flag(b);
                h.dpb_output_delay_du_length_minus1 = static_cast<int>(U(b, 5));
            }
            h.bit_rate_scale = static_cast<int>(U(b, 4));
            h.cpb_size_scale = static_cast<int>(U(b, 4));
            if (h.sub_pic_hrd_params_present_flag)
                h.cpb_size_du_scale = static_cast<int>(U(b, 4));
            h.initial_cpb_removal_delay_length_minus1 = static_cast<int>(U(b, 5));
            h.au_cpb_removal_delay_length_minus1 = static_cast<int>(U(b, 5));
            h.dpb_output_delay_length_minus1 = static_cast<int>(U(b, 5));
        }
    }
    h.sub_layers.assign(static_cast<size_t>(maxNumSubLayersMinus1 + 1), HEVCHrdSubLayer{});
    for (HEVCHrdSubLayer& s : h.sub_layers) {
        s.fixed_pic_rate_general_flag = Flag(b);
        // A rate that is fixed in general is also fixed within the sequence, so the second flag is
        // then not coded but taken as 1. Reading it regardless would shift the fields behind it.
        s.fixed_pic_rate_within_cvs_flag = s.fixed_pic_rate_general_flag ? 1 : Flag(b);
        if (s.fixed_pic_rate_within_cvs_flag)
            s.elemental_duration_in_tc_minus1 = UE(b);
        else
            s.low_delay_hrd_flag = Flag(b);
        // For a fixed rate low_delay_hrd_flag was not read and still has the value given by the
        // assign above. In low delay mode the count is not coded either, and cpb_cnt_minus1 stays
        // at its initial value.
        if (!s.low_delay_hrd_flag)
            s.cpb_cnt_minus1 = UE(b);
        int r = kHEVCSuccess;
        if (h.nal_hrd_parameters_present_flag)
            r = HEVCParseSubLayerHrdParameters(&s.nal, s.cpb_cnt_minus1, h.sub_pic_hrd_params_present_flag, &b);
        // The NAL parameters come before the VCL ones, and the VCL part is skipped after an error
        // so that the first failure is the one returned.
        if (r == kHEVCSuccess && h.vcl_hrd_parameters_present_flag)
            r = HEVCParseSubLayerHrdParameters(&s.vcl, s.cpb_cnt_minus1, h.sub_pic_hrd_params_present_flag, &b);
        if (r != kHEVCSuccess)
            return r;
    }
    return kHEVCSuccess;
}

// Parses a VPS from a NAL unit without start code, header included. The format is worked on as a
// copy and written back at the end, so a failed parse leaves the caller's format untouched, though
// not the record.
int HEVCParseVPS(HEVCVideoParameterSet* record, const uint8_t* nal, int32_t length, HEVCStreamFormat* stream) {
    if (!record || !nal || length < 3)
        return kHEVCErrInvalidParameter;
    *record = HEVCVideoParameterSet{};
    HEVCVideoParameterSet& v = *record;
    // The result can be ignored: the test above already guarantees the pointers and more than the
    // two bytes it needs.
    HEVCParseNalUnitHeader(&v.header, nal, length);
    CBitBuffer b(nal + 2, length - 2);
    // Starts from the caller's values, so fields that the VPS does not carry survive the
    // write-back.
    HEVCStreamFormat format = stream ? *stream : HEVCStreamFormat{};

    v.vps_video_parameter_set_id = static_cast<int>(U(b, 4));
    v.vps_base_layer_internal_flag = Flag(b);
    v.vps_base_layer_available_flag = Flag(b);
    v.vps_max_layers_minus1 = static_cast<int>(U(b, 6));
    v.vps_max_sub_layers_minus1 = static_cast<int>(U(b, 3));
    v.vps_temporal_id_nesting_flag = Flag(b);
    v.vps_reserved_0xffff_16bits = static_cast<int>(U(b, 16));
    if (v.vps_max_sub_layers_minus1 > kMaxSubLayersMinus1)
        return kHEVCErrInvalidData;
    int r = HEVCParseProfileTierLevel(&v.profile_tier_level, v.vps_max_sub_layers_minus1, &b, &format);
    if (r != kHEVCSuccess)
        return r;
    v.vps_sub_layer_ordering_info_present_flag = Flag(b);
    ReadSubLayerOrdering(b, v.vps_sub_layer_ordering_info_present_flag, v.vps_max_sub_layers_minus1,
                         v.vps_max_dec_pic_buffering_minus1, v.vps_max_num_reorder_pics,
                         v.vps_max_latency_increase_plus1);
    v.vps_max_layer_id = static_cast<int>(U(b, 6));
    const uint32_t layerSetsMinus1 = UE(b);
    // Checked before the two values size the nested flag table, which can therefore hold at most
    // 1024 rows of 63 flags.
    if (v.vps_max_layer_id > kMaxLayerId || layerSetsMinus1 > kMaxLayerSetsMinus1)
        return kHEVCErrInvalidData;
    v.vps_num_layer_sets_minus1 = static_cast<int>(layerSetsMinus1);
    if (layerSetsMinus1 > 0) {
        // Row 0 exists but stays empty, because flags are coded from layer set 1 on. Code that
        // walks the table must not index into row 0.
        v.layer_id_included_flag.resize(layerSetsMinus1 + 1);
        for (uint32_t i = 1; i <= layerSetsMinus1; ++i) {
            v.layer_id_included_flag[i].resize(static_cast<size_t>(v.vps_max_layer_id + 1));
            for (int j = 0; j <= v.vps_max_layer_id; ++j)
                v.layer_id_included_flag[i][static_cast<size_t>(j)] = static_cast<uint8_t>(U(b, 1));
        }
    }
    v.vps_timing_info_present_flag = Flag(b);
    if (v.vps_timing_info_present_flag) {
        v.vps_num_units_in_tick = U(b, 32);
        v.vps_time_scale = U(b, 32);
        format.FrameDurationUnits = v.vps_num_units_in_tick;
        format.FrameDurationTimeScale = v.vps_time_scale;
        v.vps_poc_proportional_to_timing_flag = Flag(b);
        if (v.vps_poc_proportional_to_timing_flag)
            v.vps_num_ticks_poc_diff_one_minus1 = UE(b);
        v.vps_num_hrd_parameters = UE(b);
        // There cannot be more HRD structures than layer sets. The sum cannot wrap, as
        // layerSetsMinus1 was limited to 1023 above.
        if (v.vps_num_hrd_parameters > std::min(kMaxHrdSets, layerSetsMinus1 + 1))
            return kHEVCErrInvalidData;
        v.hrd_layer_set_idx.resize(v.vps_num_hrd_parameters);
        v.cprms_present_flag.resize(v.vps_num_hrd_parameters);
        v.hrd_parameters.resize(v.vps_num_hrd_parameters);
        for (uint32_t i = 0; i < v.vps_num_hrd_parameters; ++i) {
            const uint32_t layerSet = UE(b);
            if (layerSet > layerSetsMinus1)
                return kHEVCErrInvalidData;
            v.hrd_layer_set_idx[i] = static_cast<uint16_t>(layerSet);
            v.cprms_present_flag[i] = static_cast<uint8_t>(i > 0 ? Flag(b) : 1);
            r = HEVCParseHrdParameters(&v.hrd_parameters[i], v.cprms_present_flag[i], v.vps_max_sub_layers_minus1, &b);
            if (r != kHEVCSuccess)
                return r;
        }
    }
    v.vps_extension_flag = Flag(b);
    if (stream)
        *stream = format;
    return kHEVCSuccess;
}

// Parses an SPS, derives its variables and merges them into the format through a copy, as
// HEVCParseVPS does. The derived sizes are computed midway, so they may be set in the record even
// when a later field makes the parse fail.
int HEVCParseSPS(HEVCSequenceParameterSet* record, const uint8_t* nal, int32_t length, HEVCStreamFormat* stream) {
    if (!record || !nal || length < 3)
        return kHEVCErrInvalidParameter;
    *record = HEVCSequenceParameterSet{};
    HEVCSequenceParameterSet& s = *record;
    HEVCParseNalUnitHeader(&s.header, nal, length);
    CBitBuffer b(nal + 2, length - 2);
    HEVCStreamFormat format = stream ? *stream : HEVCStreamFormat{};

    s.sps_video_parameter_set_id = static_cast<int>(U(b, 4));
    s.sps_max_sub_layers_minus1 = static_cast<int>(U(b, 3));
    s.sps_temporal_id_nesting_flag = Flag(b);
    if (s.sps_max_sub_layers_minus1 > kMaxSubLayersMinus1)
        return kHEVCErrInvalidData;
    int r = HEVCParseProfileTierLevel(&s.profile_tier_level, s.sps_max_sub_layers_minus1, &b, &format);
    if (r != kHEVCSuccess)
        return r;
    const uint32_t id = UE(b);
    const uint32_t chroma = UE(b);
    // Tested as unsigned values before the conversion to int, so a huge code cannot turn into a
    // negative number that slips through.
    if (id > kMaxSpsId || chroma > 3)
        return kHEVCErrInvalidData;
    s.sps_seq_parameter_set_id = static_cast<int>(id);
    s.chroma_format_idc = static_cast<int>(chroma);
    if (s.chroma_format_idc == 3)
        s.separate_colour_plane_flag = Flag(b);
    // Chroma is halved horizontally for 4:2:0 and 4:2:2, and vertically for 4:2:0 alone.
    // Monochrome and 4:4:4 get 1 and 1, which keeps the later divisions valid.
    s.SubWidthC = s.chroma_format_idc == 1 || s.chroma_format_idc == 2 ? 2 : 1;
    s.SubHeightC = s.chroma_format_idc == 1 ? 2 : 1;
    const uint32_t width = UE(b);
    const uint32_t height = UE(b);
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide)
        return kHEVCErrInvalidData;
    s.pic_width_in_luma_samples = static_cast<int>(width);
    s.pic_height_in_luma_samples = static_cast<int>(height);
    s.conformance_window_flag = Flag(b);
    if (s.conformance_window_flag) {
        s.conf_win_left_offset = UE(b);
        s.conf_win_right_offset = UE(b);
        s.conf_win_top_offset = UE(b);
        s.conf_win_bottom_offset = UE(b);
        // Computed in 64 bits, since two 32-bit offsets can overflow when added or scaled.
        // Refusing a crop as large as the picture leaves at least one sample each way, and it
        // makes the int arithmetic in CopySpsFormat fit.
        const uint64_t cropX =
            static_cast<uint64_t>(s.SubWidthC) * (uint64_t{s.conf_win_left_offset} + s.conf_win_right_offset);
        const uint64_t cropY =
            static_cast<uint64_t>(s.SubHeightC) * (uint64_t{s.conf_win_top_offset} + s.conf_win_bottom_offset);
        if (cropX >= width || cropY >= height)
            return kHEVCErrInvalidData;
    }
    const uint32_t depthLuma = UE(b);
    const uint32_t depthChroma = UE(b);
    const uint32_t pocLsb = UE(b);
    if (depthLuma > kMaxBitDepthMinus8 || depthChroma > kMaxBitDepthMinus8 || pocLsb > kMaxLog2PocLsbMinus4)
        return kHEVCErrInvalidData;
    s.bit_depth_luma_minus8 = static_cast<int>(depthLuma);
    s.bit_depth_chroma_minus8 = static_cast<int>(depthChroma);
    s.log2_max_pic_order_cnt_lsb_minus4 = static_cast<int>(pocLsb);
    s.sps_sub_layer_ordering_info_present_flag = Flag(b);
    ReadSubLayerOrdering(b, s.sps_sub_layer_ordering_info_present_flag, s.sps_max_sub_layers_minus1,
                         s.sps_max_dec_pic_buffering_minus1, s.sps_max_num_reorder_pics,
                         s.sps_max_latency_increase_plus1);
    // Each pair of logarithms may add up to at most 3. The test on the minimum comes first, so 3 -
    // minCb cannot wrap. minCb 0 with diffCb 3 passes and gives tree blocks of 1 << 6 = 64; minCb
    // 1 with diffCb 3 is refused.
    const uint32_t minCb = UE(b);
    const uint32_t diffCb = UE(b);
    const uint32_t minTb = UE(b);
    const uint32_t diffTb = UE(b);
    // Coding tree blocks of at most 64 and transform blocks of at most 32
    // samples a side.
    if (minCb > 3 || diffCb > 3 - minCb || minTb > 3 || diffTb > 3 - minTb)
        return kHEVCErrInvalidData;
    s.log2_min_luma_coding_block_size_minus3 = static_cast<int>(minCb);
    s.log2_diff_max_min_luma_coding_block_size = static_cast<int>(diffCb);
    s.log2_min_luma_transform_block_size_minus2 = static_cast<int>(minTb);
    s.log2_diff_max_min_luma_transform_block_size = static_cast<int>(diffTb);
    // Comes after the checks of sizes, depths and blocks, on which its shifts and divisions rely.
    DeriveSpsVariables(s);
    s.max_transform_hierarchy_depth_inter = UE(b);
    s.max_transform_hierarchy_depth_intra = UE(b);
    s.scaling_list_enabled_flag = Flag(b);
    if (s.scaling_list_enabled_flag) {
        s.sps_scaling_list_data_present_flag = Flag(b);
        if (s.sps_scaling_list_data_present_flag) {
            // The vector serves as an optional value: empty when the SPS has no lists of its own,
            // one element when it has.
            s.scaling_list_data.resize(1);
            r = HEVCParseScalingListData(&s.scaling_list_data[0], &b);
            if (r != kHEVCSuccess)
                return r;
        }
    }
    s.amp_enabled_flag = Flag(b);
    s.sample_adaptive_offset_enabled_flag = Flag(b);
    s.pcm_enabled_flag = Flag(b);
    if (s.pcm_enabled_flag) {
        s.pcm_sample_bit_depth_luma_minus1 = static_cast<int>(U(b, 4));
        s.pcm_sample_bit_depth_chroma_minus1 = static_cast<int>(U(b, 4));
        s.log2_min_pcm_luma_coding_block_size_minus3 = UE(b);
        s.log2_diff_max_min_pcm_luma_coding_block_size = UE(b);
        s.pcm_loop_filter_disabled_flag = Flag(b);
    }
    s.num_short_term_ref_pic_sets = UE(b);
    if (s.num_short_term_ref_pic_sets > kMaxShortTermSets)
        return kHEVCErrInvalidData;
    // Sized once before the loop. ReadShortTermRefPicSet holds references to two elements, which
    // growing the vector inside the loop would break.
    s.st_ref_pic_set.resize(s.num_short_term_ref_pic_sets);
    for (uint32_t i = 0; i < s.num_short_term_ref_pic_sets; ++i) {
        r = ReadShortTermRefPicSet(b, i, s.st_ref_pic_set);
        if (r != kHEVCSuccess)
            return r;
    }
    s.long_term_ref_pics_present_flag = Flag(b);
    if (s.long_term_ref_pics_present_flag) {
        s.num_long_term_ref_pics_sps = UE(b);
        if (s.num_long_term_ref_pics_sps > kMaxLongTermPictures)
            return kHEVCErrInvalidData;
        for (uint32_t i = 0; i < s.num_long_term_ref_pics_sps; ++i) {
            // The field is as wide as the POC LSB, 4 to 16 bits, so it depends on the value read
            // earlier in this SPS.
            s.lt_ref_pic_poc_lsb_sps[i] = U(b, s.log2_max_pic_order_cnt_lsb_minus4 + 4);
            s.used_by_curr_pic_lt_sps_flag[i] = static_cast<uint8_t>(U(b, 1));
        }
    }
    s.sps_temporal_mvp_enabled_flag = Flag(b);
    s.strong_intra_smoothing_enabled_flag = Flag(b);
    s.vui_parameters_present_flag = Flag(b);
    if (s.vui_parameters_present_flag) {
        r = ReadVui(b, s, format);
        if (r != kHEVCSuccess)
            return r;
    }
    s.sps_extension_present_flag = Flag(b);
    // Records which extensions are announced. Parsing ends with these flags; the extension data
    // behind them is not read.
    if (s.sps_extension_present_flag) {
        s.sps_range_extension_flag = Flag(b);
        s.sps_multilayer_extension_flag = Flag(b);
        s.sps_3d_extension_flag = Flag(b);
        s.sps_scc_extension_flag = Flag(b);
        s.sps_extension_4bits = static_cast<int>(U(b, 4));
    }
    if (stream) {
        CopySpsFormat(s, format);
        *stream = format;
    }
    return kHEVCSuccess;
}

// Parses a PPS. It records the id of the SPS it refers to but does not look that SPS up, so values
// that depend on the picture size are not compared with it. The format receives three fields,
// written directly at the end because no step after that can fail.
int HEVCParsePPS(HEVCPictureParameterSet* record, const uint8_t* nal, int32_t length, HEVCStreamFormat* stream) {
    if (!record || !nal || length < 3)
        return kHEVCErrInvalidParameter;
    *record = HEVCPictureParameterSet{};
    HEVCPictureParameterSet& p = *record;
    HEVCParseNalUnitHeader(&p.header, nal, length);
    CBitBuffer b(nal + 2, length - 2);

    const uint32_t id = UE(b);
    const uint32_t spsId = UE(b);
    if (id > kMaxPpsId || spsId > kMaxSpsId)
        return kHEVCErrInvalidData;
    p.pps_pic_parameter_set_id = static_cast<int>(id);
    p.pps_seq_parameter_set_id = static_cast<int>(spsId);
    p.dependent_slice_segments_enabled_flag = Flag(b);
    p.output_flag_present_flag = Flag(b);
    // Together with the two flags above, this count affects how slice headers are laid out, which
    // is why these three are passed on to the format.
    p.num_extra_slice_header_bits = static_cast<int>(U(b, 3));
    p.sign_data_hiding_enabled_flag = Flag(b);
    p.cabac_init_present_flag = Flag(b);
    p.num_ref_idx_l0_default_active_minus1 = UE(b);
    p.num_ref_idx_l1_default_active_minus1 = UE(b);
    p.init_qp_minus26 = SE(b);
    p.constrained_intra_pred_flag = Flag(b);
    p.transform_skip_enabled_flag = Flag(b);
    p.cu_qp_delta_enabled_flag = Flag(b);
    if (p.cu_qp_delta_enabled_flag)
        p.diff_cu_qp_delta_depth = UE(b);
    p.pps_cb_qp_offset = SE(b);
    p.pps_cr_qp_offset = SE(b);
    p.pps_slice_chroma_qp_offsets_present_flag = Flag(b);
    p.weighted_pred_flag = Flag(b);
    p.weighted_bipred_flag = Flag(b);
    p.transquant_bypass_enabled_flag = Flag(b);
    p.tiles_enabled_flag = Flag(b);
    p.entropy_coding_sync_enabled_flag = Flag(b);
    // The value that applies without tiles, when the flag is not coded. It has to be set before
    // the branch, which overwrites it.
    p.loop_filter_across_tiles_enabled_flag = 1;
    if (p.tiles_enabled_flag) {
        p.num_tile_columns_minus1 = UE(b);
        p.num_tile_rows_minus1 = UE(b);
        // Checked before the counts size the two vectors below.
        if (p.num_tile_columns_minus1 > kMaxTileColumnsMinus1 || p.num_tile_rows_minus1 > kMaxTileRowsMinus1)
            return kHEVCErrInvalidData;
        p.uniform_spacing_flag = Flag(b);
        if (!p.uniform_spacing_flag) {
            // One size fewer than there are columns is coded; the last column takes what remains
            // of the width. Three columns have num_tile_columns_minus1 = 2 and two entries here.
            // Rows work the same way.
            p.column_width_minus1.resize(p.num_tile_columns_minus1);
            for (uint32_t& w : p.column_width_minus1)
                w = UE(b);
            p.row_height_minus1.resize(p.num_tile_rows_minus1);
            for (uint32_t& h : p.row_height_minus1)
                h = UE(b);
        }
        p.loop_filter_across_tiles_enabled_flag = Flag(b);
    }
    p.pps_loop_filter_across_slices_enabled_flag = Flag(b);
    p.deblocking_filter_control_present_flag = Flag(b);
    if (p.deblocking_filter_control_present_flag) {
        p.deblocking_filter_override_enabled_flag = Flag(b);
        p.pps_deblocking_filter_disabled_flag = Flag(b);
        // The offsets are coded only while the filter is on; otherwise they keep their initial
        // values.
        if (!p.pps_deblocking_filter_disabled_flag) {
            p.pps_beta_offset_div2 = SE(b);
            p.pps_tc_offset_div2 = SE(b);
        }
    }
    p.pps_scaling_list_data_present_flag = Flag(b);
    if (p.pps_scaling_list_data_present_flag) {
        // As in the SPS, an empty vector means that the set carries no lists.
        p.scaling_list_data.resize(1);
        const int r = HEVCParseScalingListData(&p.scaling_list_data[0], &b);
        if (r != kHEVCSuccess)
            return r;
    }
    p.lists_modification_present_flag = Flag(b);
    p.log2_parallel_merge_level_minus2 = UE(b);
    p.slice_segment_header_extension_present_flag = Flag(b);
    p.pps_extension_present_flag = Flag(b);
    if (p.pps_extension_present_flag) {
        p.pps_range_extension_flag = Flag(b);
        p.pps_multilayer_extension_flag = Flag(b);
        p.pps_3d_extension_flag = Flag(b);
        p.pps_scc_extension_flag = Flag(b);
        p.pps_extension_4bits = static_cast<int>(U(b, 4));
    }
    if (stream) {
        stream->DependentSliceSegmentsEnabledFlag = p.dependent_slice_segments_enabled_flag;
        stream->OutputFlagPresentFlag = p.output_flag_present_flag;
        stream->NumExtraSliceHeaderBits = p.num_extra_slice_header_bits;
    }
    return kHEVCSuccess;
}
