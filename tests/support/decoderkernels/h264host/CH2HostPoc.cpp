/*
 * Derives a picture's top and bottom order counts from its slice header and parameter set, and
 * carries the state the next picture depends on. Compute leaves its type, counts, high part and
 * frame number offset in members that Finish reads, so the two calls alternate, picture by picture
 * in decoding order. Type 0 extends the coded low bits; the other types count from frame_num.
 */
#include "tests/support/decoderkernels/h264host/CH2HostPoc.h"

#include <algorithm>

CH2HostPoc::Counts CH2HostPoc::Compute(const H2HostSps& sps, const H2HostSliceHeader& h)
{
    mType = sps.pic_order_cnt_type;
    const bool bottomField = h.field_pic_flag && h.bottom_field_flag;
    const bool topField = h.field_pic_flag && !h.bottom_field_flag;
    Counts c;
    if (mType == 0) {
        if (h.IsIdr())
            mPrevMsb = mPrevLsb = 0;
        const int32_t maxLsb = int32_t(1) << (sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
        const int32_t lsb = int32_t(h.pic_order_cnt_lsb);
        // A jump of half the range or more means the low bits wrapped. With maxLsb 16 and a high
        // part of 0, going from 14 to 2 gives 16 + 2 = 18, while going from 2 to 14 gives -16 + 14
        // = -2.
        if (lsb < mPrevLsb && mPrevLsb - lsb >= maxLsb / 2)
            mMsb = mPrevMsb + maxLsb;
        else if (lsb > mPrevLsb && lsb - mPrevLsb > maxLsb / 2)
            mMsb = mPrevMsb - maxLsb;
        else
            mMsb = mPrevMsb;
        c.top = mMsb + lsb;
        c.bottom = bottomField ? mMsb + lsb : c.top + (h.field_pic_flag ? 0 : h.delta_pic_order_cnt_bottom);
        // A single field has one count; storing it in both members lets either be read.
        if (topField)
            c.bottom = c.top;
        if (bottomField)
            c.top = c.bottom;
    } else {
        const uint32_t maxFrameNum = sps.MaxFrameNum();
        if (h.IsIdr())
            mFrameNumOffset = 0;
        else if (mPrevFrameNum > h.frame_num)
            mFrameNumOffset = mPrevFrameNumOffset + int32_t(maxFrameNum);
        else
            mFrameNumOffset = mPrevFrameNumOffset;
        if (mType == 2) {
            int32_t t = 0;
            // A non-reference picture sorts just before the reference picture with the same
            // number: number 3 gives 6 as reference, 5 otherwise.
            if (!h.IsIdr())
                t = 2 * (mFrameNumOffset + int32_t(h.frame_num)) - (h.nal_ref_idc == 0 ? 1 : 0);
            c.top = c.bottom = t;
        } else {
            const int32_t cycle = int32_t(sps.offset_for_ref_frame.size());
            // An empty cycle forces 0, which also keeps the divisions by cycle from being reached.
            int32_t absFrameNum = cycle != 0 ? mFrameNumOffset + int32_t(h.frame_num) : 0;
            if (h.nal_ref_idc == 0 && absFrameNum > 0)
                --absFrameNum;
            int32_t expected = 0;
            if (absFrameNum > 0) {
                int32_t delta = 0;
                for (int32_t o : sps.offset_for_ref_frame)
                    delta += o;
                // With offsets 2 and 4 and absFrameNum 4, one full cycle has passed and inCycle is
                // 1, so expected is 6 + 2 + 4 = 12.
                const int32_t cycleCount = (absFrameNum - 1) / cycle, inCycle = (absFrameNum - 1) % cycle;
                expected = cycleCount * delta;
                for (int32_t i = 0; i <= inCycle; ++i)
                    expected += sps.offset_for_ref_frame[size_t(i)];
            }
            if (h.nal_ref_idc == 0)
                expected += sps.offset_for_non_ref_pic;
            if (!h.field_pic_flag) {
                c.top = expected + h.delta_pic_order_cnt[0];
                c.bottom = c.top + sps.offset_for_top_to_bottom_field + h.delta_pic_order_cnt[1];
            } else if (!h.bottom_field_flag) {
                c.top = c.bottom = expected + h.delta_pic_order_cnt[0];
            } else {
                c.top = c.bottom = expected + sps.offset_for_top_to_bottom_field + h.delta_pic_order_cnt[0];
            }
        }
    }
    mCounts = c;
    return c;
}

CH2HostPoc::Counts CH2HostPoc::Finish(const H2HostSliceHeader& h, bool mmco5)
{
    Counts c = mCounts;
    const bool bottomField = h.field_pic_flag && h.bottom_field_flag;
    if (mmco5) {
        // The picture counts from 0 for the pictures after it.
        const int32_t temp = !h.field_pic_flag ? std::min(c.top, c.bottom) : bottomField ? c.bottom : c.top;
        c.top -= temp;
        c.bottom -= temp;
    }
    if (mType == 0) {
        // Non-reference pictures leave the type 0 state alone, whereas the frame number state
        // below moves on after every picture.
        if (h.nal_ref_idc != 0) {
            if (mmco5) {
                mPrevMsb = 0;
                // Uses the count already reduced above: a frame with top 21 and bottom 20 carries
                // 1.
                mPrevLsb = bottomField ? 0 : c.top;
            } else {
                mPrevMsb = mMsb;
                mPrevLsb = int32_t(h.pic_order_cnt_lsb);
            }
        }
    } else {
        mPrevFrameNumOffset = mmco5 ? 0 : mFrameNumOffset;
        mPrevFrameNum = mmco5 ? 0 : h.frame_num;
    }
    return c;
}
