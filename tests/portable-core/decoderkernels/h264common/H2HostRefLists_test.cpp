// Reference lists of frame slices: P and B initialisation orders, frame_num
// wrap-around, long-term frames, the B list-1 swap, and the modification
// commands with their errors.
#include "tests/support/decoderkernels/h264host/CH2HostRefLists.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Frame = CH2HostRefLists::Frame;
using Mod = H2HostSliceHeader::Modification;

TEST(H2HostRefLists, PListsByDescendingPicNumThenLongTerm)
{
    // frame_num 14 and 15 wrap below 0 at current frame_num 1 (MaxFrameNum 16).
    const std::vector<Frame> refs = {{10, 14, false, 0, 0}, {11, 15, false, 0, 0}, {12, 0, false, 0, 0},
                                     {13, 7, true, 2, 0},   {14, 3, true, 0, 0}};
    EXPECT_EQ((std::vector<int>{12, 11, 10, 14, 13}), CH2HostRefLists::InitP(refs, 1, 16, 5));
    EXPECT_EQ((std::vector<int>{12, 11}), CH2HostRefLists::InitP(refs, 1, 16, 2));
    EXPECT_EQ((std::vector<int>{12, 11, 10, 14, 13, -1}), CH2HostRefLists::InitP(refs, 1, 16, 6));
}

TEST(H2HostRefLists, BListsAroundTheCurrentCount)
{
    const std::vector<Frame> refs = {{1, 0, false, 0, 0}, {2, 1, false, 0, 8}, {3, 2, false, 0, 16},
                                     {4, 3, false, 0, 4}, {5, 4, true, 0, 2}};
    std::vector<int> l0, l1;
    CH2HostRefLists::InitB(refs, 6, 5, 5, l0, l1);
    EXPECT_EQ((std::vector<int>{4, 1, 2, 3, 5}), l0);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 1, 5}), l1);
    // Only earlier frames: list 1 would equal list 0, so its first two swap.
    const std::vector<Frame> past = {{1, 0, false, 0, 0}, {2, 1, false, 0, 2}};
    CH2HostRefLists::InitB(past, 6, 2, 2, l0, l1);
    EXPECT_EQ((std::vector<int>{2, 1}), l0);
    EXPECT_EQ((std::vector<int>{1, 2}), l1);
    // A single frame is never swapped.
    CH2HostRefLists::InitB({{1, 0, false, 0, 0}}, 6, 1, 1, l0, l1);
    EXPECT_EQ(l0, l1);
}

TEST(H2HostRefLists, ModificationsMoveFramesToTheFront)
{
    const std::vector<Frame> refs = {{0, 0, false, 0, 0}, {1, 1, false, 0, 0}, {2, 2, false, 0, 0},
                                     {3, 3, false, 0, 0}, {4, 4, false, 0, 0}, {9, 9, true, 1, 0}};
    std::vector<int> list = CH2HostRefLists::InitP(refs, 5, 16, 4);  // 4 3 2 1
    // PicNum 5 - 2 = 3 first, then 3 - 1 = 2, then long-term index 1.
    const std::vector<Mod> mods = {{0, 1, 0}, {0, 0, 0}, {2, 0, 1}, {3, 0, 0}};
    ASSERT_TRUE(CH2HostRefLists::Modify(list, mods, refs, 5, 16));
    EXPECT_EQ((std::vector<int>{3, 2, 9, 4}), list);

    // Adding past MaxPicNum wraps: from 5, + 13 = 18 - 16 = 2.
    list = CH2HostRefLists::InitP(refs, 5, 16, 3);
    ASSERT_TRUE(CH2HostRefLists::Modify(list, {{1, 12, 0}, {3, 0, 0}}, refs, 5, 16));
    EXPECT_EQ((std::vector<int>{2, 4, 3}), list);

    // A frame that is no reference, a long-term index that does not exist, or
    // more commands than entries fail.
    list = CH2HostRefLists::InitP(refs, 5, 16, 2);
    EXPECT_FALSE(CH2HostRefLists::Modify(list, {{0, 6, 0}, {3, 0, 0}}, refs, 5, 16));  // PicNum -2
    list = CH2HostRefLists::InitP(refs, 5, 16, 2);
    EXPECT_FALSE(CH2HostRefLists::Modify(list, {{2, 0, 7}, {3, 0, 0}}, refs, 5, 16));
    list = CH2HostRefLists::InitP(refs, 5, 16, 1);
    EXPECT_FALSE(CH2HostRefLists::Modify(list, {{0, 0, 0}, {0, 0, 0}, {3, 0, 0}}, refs, 5, 16));
}

TEST(H2HostRefLists, FieldListsAlternateParities)
{
    using F = CH2HostRefLists::FieldRef;
    // Frame 1 has only its bottom field as a reference, frame 3 only its top.
    const std::vector<CH2HostRefLists::FieldFrame> ordered = {
        {0, true, true}, {1, false, true}, {2, true, true}, {3, true, false}};
    EXPECT_EQ((std::vector<F>{{0, 1}, {0, 2}, {2, 1}, {1, 2}, {3, 1}, {2, 2}}),
              CH2HostRefLists::AlternateFields(ordered, 1));
    EXPECT_EQ((std::vector<F>{{0, 2}, {0, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}}),
              CH2HostRefLists::AlternateFields(ordered, 2));
    // Only top fields: after the first, the rest follow in order.
    const std::vector<CH2HostRefLists::FieldFrame> tops = {{5, true, false}, {6, true, false}};
    EXPECT_EQ((std::vector<F>{{5, 1}, {6, 1}}), CH2HostRefLists::AlternateFields(tops, 2));
}

}  // namespace
