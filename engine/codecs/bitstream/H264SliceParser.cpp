#include "engine/codecs/bitstream/CBitBuffer.h"
#include "engine/codecs/bitstream/H264ParserInternal.h"

bool H264ParseSliceHeaderRbsp(const uint8_t* rbsp, int32_t size, int nalType, H264StreamInfo& info) {
    if ((info.nalTypesSeen & (kH264SeenSPS | kH264SeenPPS)) != (kH264SeenSPS | kH264SeenPPS))
        return false;
    const bool auxiliary = nalType == 19;
    const bool idr = auxiliary ? info.idrFlag != 0 : nalType == 5;
    const H264SPS& sps = info.sps;
    CBitBuffer bits(rbsp, size);
    H264SliceHeader slice;
    slice.first_mb_in_slice = static_cast<int32_t>(bits.ReadUE());
    uint32_t sliceType = bits.ReadUE();
    if (sliceType > 9)
        return false;
    if (sliceType > 4) {
        sliceType -= 5;
        slice.slice_type_all_same = 1;
    }
    slice.slice_type = static_cast<int32_t>(sliceType);
    slice.pic_parameter_set_id = static_cast<int32_t>(bits.ReadUE());
    if (sps.separate_colour_plane_flag == 1)
        slice.colour_plane_id = static_cast<int32_t>(bits.ReadBits(2));

    const H264PPS* pps = &info.pps[0];
    for (const H264PPS& entry : info.pps) {
        if (entry.valid && entry.pic_parameter_set_id == slice.pic_parameter_set_id) {
            pps = &entry;
            break;
        }
    }
    slice.frame_num = static_cast<int32_t>(bits.ReadBits(sps.log2_max_frame_num_minus4 + 4));
    if (!sps.frame_mbs_only_flag) {
        slice.field_pic_flag = static_cast<int32_t>(bits.ReadBit());
        if (slice.field_pic_flag)
            slice.bottom_field_flag = static_cast<int32_t>(bits.ReadBit());
    }
    if (idr)
        slice.idr_pic_id = static_cast<int32_t>(bits.ReadUE());
    if (sps.pic_order_cnt_type == 0) {
        slice.pic_order_cnt_lsb = static_cast<int32_t>(bits.ReadBits(sps.log2_max_pic_order_cnt_lsb_minus4 + 4));
        if (pps->bottom_field_pic_order_in_frame_present_flag && !slice.field_pic_flag)
            slice.delta_pic_order_cnt_bottom = bits.ReadSE();
    }
    if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
        slice.delta_pic_order_cnt[0] = bits.ReadSE();
        if (pps->bottom_field_pic_order_in_frame_present_flag && !slice.field_pic_flag)
            slice.delta_pic_order_cnt[1] = bits.ReadSE();
    }
    if (pps->redundant_pic_cnt_present_flag)
        slice.redundant_pic_cnt = static_cast<int32_t>(bits.ReadUE());
    if (slice.slice_type == 1)
        slice.direct_spatial_mv_pred_flag = static_cast<int32_t>(bits.ReadBit());
    if (bits.HasOverrun() || bits.GetBitsLeft() < 0)
        return false;

    if (auxiliary) {
        info.auxiliarySlice = slice;
    } else {
        info.slice = slice;
        info.idrFlag = idr ? 1 : 0;
    }
    return true;
}

void H264CountPicture(H264StreamInfo& info, int nalType, int nalRefIdc) {
    const uint32_t needed = kH264SeenSPS | kH264SeenPPS | kH264SeenSlice;
    if ((info.nalTypesSeen & needed) != needed || !(nalType == 1 || nalType == 2 || nalType == 5) ||
        info.slice.first_mb_in_slice != 0)
        return;
    const H264SPS& sps = info.sps;
    const H264SliceHeader& slice = info.slice;
    H264PictureOrderState& poc = info.poc;

    // The second field of a pair completes the picture counted with the first.
    const int structure = slice.field_pic_flag ? (slice.bottom_field_flag ? 2 : 1) : 3;
    if (poc.lastStructure != 0 && (structure & poc.lastStructure) == 0) {
        poc.lastStructure = 3;
        return;
    }
    poc.lastStructure = structure;

    const bool idr = nalType == 5;
    const bool reference = nalRefIdc != 0;
    if (idr) {
        poc.prevFrameNum = 0;
        poc.prevFrameNumOffset = 0;
        poc.prevPicOrderCntLsb = 0;
        poc.prevPicOrderCntMsb = 0;
    }

    // Picture order count of the top field or frame (ITU-T H.264 8.2.1).
    int64_t count = 0;
    const int64_t maxFrameNum = int64_t{1} << (sps.log2_max_frame_num_minus4 + 4);
    if (sps.pic_order_cnt_type == 0) {
        const int64_t maxLsb = int64_t{1} << (sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
        const int64_t lsb = slice.pic_order_cnt_lsb;
        const int64_t prevLsb = poc.prevPicOrderCntLsb;
        int64_t msb = poc.prevPicOrderCntMsb;
        if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2)
            msb += maxLsb;
        else if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2)
            msb -= maxLsb;
        if (msb < 0 && poc.picturesCounted == 0)
            msb = 0;
        count = msb + lsb;
        if (reference) {
            poc.prevPicOrderCntMsb = static_cast<int32_t>(msb);
            poc.prevPicOrderCntLsb = static_cast<int32_t>(lsb);
        }
    } else {
        int64_t frameNumOffset = 0;
        if (!idr)
            frameNumOffset = poc.prevFrameNum > slice.frame_num ? poc.prevFrameNumOffset + maxFrameNum
                                                                 : poc.prevFrameNumOffset;
        if (sps.pic_order_cnt_type == 1) {
            const int cycle = sps.num_ref_frames_in_pic_order_cnt_cycle;
            int64_t absFrameNum = cycle != 0 ? frameNumOffset + slice.frame_num : 0;
            if (!reference && absFrameNum > 0)
                --absFrameNum;
            int64_t expected = 0;
            if (absFrameNum > 0) {
                int64_t deltaPerCycle = 0;
                for (int i = 0; i < cycle; ++i)
                    deltaPerCycle += sps.offset_for_ref_frame[i];
                const int64_t cycleCount = (absFrameNum - 1) / cycle;
                const int64_t inCycle = (absFrameNum - 1) % cycle;
                expected = cycleCount * deltaPerCycle;
                for (int64_t i = 0; i <= inCycle; ++i)
                    expected += sps.offset_for_ref_frame[i];
            }
            if (!reference)
                expected += sps.offset_for_non_ref_pic;
            count = expected + slice.delta_pic_order_cnt[0];
        } else if (!idr) {
            count = 2 * (frameNumOffset + slice.frame_num) - (reference ? 0 : 1);
        }
        poc.prevFrameNum = slice.frame_num;
        poc.prevFrameNumOffset = static_cast<int32_t>(frameNumOffset);
    }
    const int32_t current = static_cast<int32_t>(count);

    int64_t delta = 0;
    const bool first = poc.picturesCounted == 0;
    if (idr) {
        delta = first ? 0 : static_cast<int64_t>(poc.largestPictureOrderCount) - poc.lastPictureOrderCount + 2;
        poc.largestPictureOrderCount = current;
        poc.intraPictureOrderCount = current;
    } else {
        delta = first ? 0 : static_cast<int64_t>(current) - poc.lastPictureOrderCount;
        if (slice.slice_type == 2 || slice.slice_type == 4)
            poc.intraPictureOrderCount = first ? current : poc.largestPictureOrderCount + 2;
        if (current > poc.largestPictureOrderCount)
            poc.largestPictureOrderCount = current;
    }

    int divisor = 2;
    if (slice.field_pic_flag) {
        poc.oddCountSeen = 0;
    } else if (current & 1) {
        poc.oddCountSeen = 1;
        divisor = 1;
    } else if (poc.oddCountSeen) {
        divisor = 1;
    }
    poc.accumulatedDuration += static_cast<double>(delta) * info.frameDuration / divisor;
    poc.lastPictureOrderCount = current;
    ++poc.picturesCounted;
}
