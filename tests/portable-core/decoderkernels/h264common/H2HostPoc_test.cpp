// Picture order counts of hand-made picture sequences for the three count
// types, with wrap-around of the counters and the reset of operation 5.
#include "tests/support/decoderkernels/h264host/CH2HostPoc.h"

#include <gtest/gtest.h>

namespace {

// Only the fields the count derivation reads in these tests are set. A refIdc of 0 marks a
// non-reference picture, and idr selects NAL unit type 5, which starts the counts afresh.
H2HostSliceHeader Picture(uint32_t frameNum, uint32_t lsb, uint32_t refIdc, bool idr = false)
{
    H2HostSliceHeader h;
    h.frame_num = frameNum;
    h.pic_order_cnt_lsb = lsb;
    h.nal_ref_idc = refIdc;
    h.nal_unit_type = idr ? 5 : 1;
    return h;
}

TEST(H2HostPoc, TypeZeroFollowsTheLsbAcrossWrapArounds)
{
    H2HostSps sps;
    sps.pic_order_cnt_type = 0;
    sps.log2_max_pic_order_cnt_lsb_minus4 = 0;  // MaxPicOrderCntLsb 16
    CH2HostPoc poc;
    // With a modulus of 16, a drop of 8 or more from the previous reference picture's lsb is a
    // wrap: 14 to 2 gives 16 + 2 = 18. A rise of more than 8 steps back, so 12 after 2 gives 12.
    // That picture is no reference, so 6 is still measured against 2 and gives 22.
    struct Step {
        uint32_t lsb, refIdc;
        int32_t expected;
    } const steps[] = {{0, 3, 0}, {8, 3, 8}, {4, 0, 4}, {14, 3, 14}, {2, 3, 18}, {12, 0, 12}, {6, 3, 22}};
    bool first = true;
    for (const Step& s : steps) {
        const H2HostSliceHeader h = Picture(0, s.lsb, s.refIdc, first);
        first = false;
        EXPECT_EQ(s.expected, poc.Compute(sps, h).top) << s.lsb;
        // Finish follows Compute for each picture, as the next count depends on the state carried
        // over.
        poc.Finish(h, false);
    }
    // Bottom counts of frames add delta_pic_order_cnt_bottom.
    H2HostSliceHeader h = Picture(0, 8, 3);
    // The last reference left msb 16 and lsb 6, so lsb 8 gives top 24.
    h.delta_pic_order_cnt_bottom = 1;
    const CH2HostPoc::Counts c = poc.Compute(sps, h);
    EXPECT_EQ(24, c.top);
    EXPECT_EQ(25, c.bottom);
}

TEST(H2HostPoc, TypeTwoDoublesFrameNumbersAndCountsNonReferencesOneLess)
{
    H2HostSps sps;
    sps.pic_order_cnt_type = 2;
    sps.log2_max_frame_num_minus4 = 0;  // MaxFrameNum 16
    CH2HostPoc poc;
    // Going from 15 to 0 adds 16 to the frame number offset: 2 * (16 + 0) = 32. The non-reference
    // picture after it gets 2 * (16 + 1) - 1 = 33.
    struct Step {
        uint32_t frameNum, refIdc;
        int32_t expected;
    } const steps[] = {{0, 3, 0}, {1, 3, 2}, {2, 0, 3}, {2, 3, 4}, {15, 3, 30}, {0, 3, 32}, {1, 0, 33}};
    bool first = true;
    for (const Step& s : steps) {
        const H2HostSliceHeader h = Picture(s.frameNum, 0, s.refIdc, first);
        first = false;
        EXPECT_EQ(s.expected, poc.Compute(sps, h).top) << s.frameNum;
        poc.Finish(h, false);
    }
}

TEST(H2HostPoc, TypeOneExpectsCountsFromTheCycle)
{
    H2HostSps sps;
    sps.pic_order_cnt_type = 1;
    sps.offset_for_ref_frame = {4, 2};  // a cycle of two reference frames, 6 per cycle
    sps.offset_for_non_ref_pic = -3;
    sps.offset_for_top_to_bottom_field = 1;
    // The non-reference frame at frame_num 3 expects the count of absolute
    // frame 2 (4 + 2) plus its offset -3.
    CH2HostPoc poc;
    // The reference frame at frame_num 3 has one full cycle behind it and is first in the next, so
    // its top is 6 + 4 = 10.
    struct Step {
        uint32_t frameNum, refIdc;
        int32_t top, bottom;
    } const steps[] = {{0, 3, 0, 1}, {1, 3, 4, 5}, {2, 3, 6, 7}, {3, 0, 3, 4}, {3, 3, 10, 11}};
    bool first = true;
    for (const Step& s : steps) {
        const H2HostSliceHeader h = Picture(s.frameNum, 0, s.refIdc, first);
        first = false;
        const CH2HostPoc::Counts c = poc.Compute(sps, h);
        EXPECT_EQ(s.top, c.top) << s.frameNum;
        EXPECT_EQ(s.bottom, c.bottom) << s.frameNum;
        poc.Finish(h, false);
    }
}

TEST(H2HostPoc, OperationFiveRestartsTheCounts)
{
    H2HostSps sps;
    sps.pic_order_cnt_type = 0;
    sps.log2_max_pic_order_cnt_lsb_minus4 = 2;  // 64
    CH2HostPoc poc;
    H2HostSliceHeader h = Picture(0, 0, 3, true);
    poc.Compute(sps, h);
    poc.Finish(h, false);
    h = Picture(1, 20, 3);
    EXPECT_EQ(20, poc.Compute(sps, h).top);
    // Finish returns the counts as they stand after the reset, so the 20 computed above becomes 0.
    const CH2HostPoc::Counts after = poc.Finish(h, true);
    EXPECT_EQ(0, after.top);
    // The next picture counts from the reset picture's count 0.
    h = Picture(1, 6, 3);
    EXPECT_EQ(6, poc.Compute(sps, h).top);

    H2HostSps two;
    two.pic_order_cnt_type = 2;
    CH2HostPoc poc2;
    h = Picture(0, 0, 3, true);
    poc2.Compute(two, h);
    poc2.Finish(h, false);
    h = Picture(5, 0, 3);
    EXPECT_EQ(10, poc2.Compute(two, h).top);
    poc2.Finish(h, true);
    // Without the reset, frame_num 1 after 5 would pass for a wrap and add MaxFrameNum; restarted,
    // it gives 2 * 1 = 2.
    h = Picture(1, 0, 3);
    EXPECT_EQ(2, poc2.Compute(two, h).top);
}

}  // namespace
