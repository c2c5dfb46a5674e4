// Reference marking of frames: the sliding window, each memory management
// operation, long-term frames through operations 3, 4 and 6, and the errors.
#include "tests/support/decoderkernels/h264host/CH2HostFrameMarking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Marking = H2HostSliceHeader::Marking;

H2HostSliceHeader Frame(uint32_t frameNum, bool idr = false, std::vector<Marking> markings = {})
{
    H2HostSliceHeader h;
    h.frame_num = frameNum;
    h.nal_ref_idc = 1;
    h.nal_unit_type = idr ? 5 : 1;
    h.adaptive_ref_pic_marking_mode_flag = !markings.empty();
    h.markings = std::move(markings);
    return h;
}

std::vector<int> Ids(const CH2HostFrameMarking& m, bool longTerm)
{
    std::vector<int> ids;
    for (const CH2HostRefLists::Frame& f : m.References())
        if (f.longTerm == longTerm)
            ids.push_back(f.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(H2HostFrameMarking, SlidingWindowDropsTheSmallestFrameNumWrap)
{
    CH2HostFrameMarking m(2, 16);
    ASSERT_TRUE(m.MarkReference(0, Frame(0, true), 0));
    ASSERT_TRUE(m.MarkReference(1, Frame(1), 2));
    ASSERT_TRUE(m.MarkReference(2, Frame(2), 4));
    EXPECT_EQ((std::vector<int>{1, 2}), Ids(m, false));
    // Across the frame_num wrap: 15 and 0 stay, 14 (wrap -2) leaves.
    CH2HostFrameMarking w(2, 16);
    ASSERT_TRUE(w.MarkReference(14, Frame(14, true), 0));
    ASSERT_TRUE(w.MarkReference(15, Frame(15), 2));
    ASSERT_TRUE(w.MarkReference(16, Frame(0), 4));
    EXPECT_EQ((std::vector<int>{15, 16}), Ids(w, false));
}

TEST(H2HostFrameMarking, OperationsMarkShortAndLongTermFrames)
{
    CH2HostFrameMarking m(4, 16);
    ASSERT_TRUE(m.MarkReference(0, Frame(0, true), 0));
    ASSERT_TRUE(m.MarkReference(1, Frame(1), 2));
    ASSERT_TRUE(m.MarkReference(2, Frame(2), 4));
    // Allow indexes 0..1, frame_num 1 becomes long-term 1, the current one
    // long-term 0.
    ASSERT_TRUE(m.MarkReference(3, Frame(3, false, {{4, 0, 0, 0, 2}, {3, 1, 0, 1, 0}, {6, 0, 0, 0, 0}, {0}}), 6));
    EXPECT_EQ((std::vector<int>{1, 3}), Ids(m, true));
    EXPECT_EQ((std::vector<int>{0, 2}), Ids(m, false));
    // Unmark short-term frame_num 0 (picNum 4 - 4) and long-term 1.
    ASSERT_TRUE(m.MarkReference(4, Frame(4, false, {{1, 3, 0, 0, 0}, {2, 0, 1, 0, 0}, {0}}), 8));
    EXPECT_EQ((std::vector<int>{3}), Ids(m, true));
    EXPECT_EQ((std::vector<int>{2, 4}), Ids(m, false));
    // Operation 4 with 0: no long-term frame remains.
    ASSERT_TRUE(m.MarkReference(5, Frame(5, false, {{4, 0, 0, 0, 0}, {0}}), 10));
    EXPECT_TRUE(Ids(m, true).empty());
    // Operation 5 leaves only the current frame, as frame_num 0.
    ASSERT_TRUE(m.MarkReference(6, Frame(6, false, {{5}, {0}}), 12));
    EXPECT_TRUE(m.HadOperation5());
    ASSERT_EQ(1u, m.References().size());
    EXPECT_EQ(0u, m.References()[0].frameNum);
    EXPECT_EQ(0, m.References()[0].poc);
}

TEST(H2HostFrameMarking, LongTermIdrAndErrors)
{
    CH2HostFrameMarking m(3, 16);
    H2HostSliceHeader idr = Frame(0, true);
    idr.long_term_reference_flag = true;
    ASSERT_TRUE(m.MarkReference(0, idr, 0));
    EXPECT_EQ((std::vector<int>{0}), Ids(m, true));
    ASSERT_TRUE(m.MarkReference(1, Frame(1), 2));
    // No short-term frame has picNum 2 - 5; index 1 is above the maximum 0.
    EXPECT_FALSE(m.MarkReference(2, Frame(2, false, {{1, 4, 0, 0, 0}, {0}}), 4));
    EXPECT_FALSE(m.MarkReference(3, Frame(3, false, {{6, 0, 0, 1, 0}, {0}}), 6));
}

}  // namespace
