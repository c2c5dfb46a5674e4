// Reference lists of frame and field slices: P and B initialisation orders,
// frame_num wrap-around, long-term frames and fields, the B list-1 swap, and
// the modification commands (picture numbers of frames and of fields) with
// their errors.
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

// Field slices read the marking of each field: a frame with one short-term
// field gives only that field, long-term fields follow the short-term ones.
using Stored = CH2HostRefLists::StoredFrame;
using Field = CH2HostRefLists::FieldRef;
constexpr auto S = CH2HostRefLists::kShortTerm, L = CH2HostRefLists::kLongTerm, U = CH2HostRefLists::kUnused;

H2HostSliceHeader FieldSlice(uint32_t sliceType, uint32_t frameNum, bool bottom)
{
    H2HostSliceHeader h;
    h.slice_type = sliceType;
    h.frame_num = frameNum;
    h.field_pic_flag = true;
    h.bottom_field_flag = bottom;
    return h;
}

// Frame 2 holds the current bottom field's own top field.
const std::vector<Stored> kPStore = {{0, 0, 0, {U, S, S}, {}}, {1, 1, 0, {U, U, S}, {}}, {2, 2, 0, {U, S, U}, {}},
                                     {3, 7, 0, {U, L, L}, {}}, {4, 9, 1, {U, L, U}, {}}};

TEST(H2HostRefLists, PFieldListsAlternateShortThenLongTermFields)
{
    std::vector<Field> lists[2];
    CH2HostRefLists::InitFields(kPStore, FieldSlice(0, 2, true), 16, 0, 8, 0, lists);
    EXPECT_EQ((std::vector<Field>{{1, 2}, {2, 1}, {0, 2}, {0, 1}, {3, 2}, {3, 1}, {4, 1}, {-1, 0}}), lists[0]);
    EXPECT_TRUE(lists[1].empty());
    // From a top field of frame_num 3 the current frame has no field yet.
    CH2HostRefLists::InitFields(kPStore, FieldSlice(0, 3, false), 16, 0, 3, 0, lists);
    EXPECT_EQ((std::vector<Field>{{2, 1}, {1, 2}, {0, 1}}), lists[0]);
}

TEST(H2HostRefLists, BFieldListsAroundTheCurrentFieldsCount)
{
    // Frame 2's top field is no reference: its count is its bottom field's.
    const std::vector<Stored> store = {{0, 0, 0, {U, S, S}, {0, 4, 5}},
                                       {1, 1, 0, {U, S, S}, {0, 12, 13}},
                                       {2, 2, 0, {U, U, S}, {0, 8, 21}}};
    std::vector<Field> lists[2];
    CH2HostRefLists::InitFields(store, FieldSlice(1, 3, false), 16, 10, 5, 5, lists);
    EXPECT_EQ((std::vector<Field>{{0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}}), lists[0]);
    EXPECT_EQ((std::vector<Field>{{1, 1}, {1, 2}, {0, 1}, {2, 2}, {0, 2}}), lists[1]);
    // Only one earlier frame: list 1 would equal list 0 and swaps.
    CH2HostRefLists::InitFields({store[0]}, FieldSlice(1, 3, false), 16, 10, 2, 2, lists);
    EXPECT_EQ((std::vector<Field>{{0, 1}, {0, 2}}), lists[0]);
    EXPECT_EQ((std::vector<Field>{{0, 2}, {0, 1}}), lists[1]);
}

TEST(H2HostRefLists, FieldModificationsCountFieldsInTwos)
{
    // Bottom field of frame_num 2: CurrPicNum 5; PicNums: frame 2 top 4,
    // frame 1 bottom 3, frame 0 bottom 1 and top 0; LongTermPicNums: frame 3
    // bottom 1 and top 0, frame 4 top 2.
    std::vector<Field> lists[2];
    CH2HostRefLists::InitFields(kPStore, FieldSlice(0, 2, true), 16, 0, 4, 0, lists);
    const std::vector<Mod> mods = {{0, 0, 0}, {0, 3, 0}, {2, 0, 2}, {3, 0, 0}};
    ASSERT_TRUE(CH2HostRefLists::ModifyFields(lists[0], mods, kPStore, 2, 16, 2));
    EXPECT_EQ((std::vector<Field>{{2, 1}, {0, 1}, {4, 1}, {1, 2}}), lists[0]);
    // Adding wraps at MaxPicNum 32: 5 + 28 = 33 - 32 = 1.
    CH2HostRefLists::InitFields(kPStore, FieldSlice(0, 2, true), 16, 0, 2, 0, lists);
    ASSERT_TRUE(CH2HostRefLists::ModifyFields(lists[0], {{1, 27, 0}, {3, 0, 0}}, kPStore, 2, 16, 2));
    EXPECT_EQ((std::vector<Field>{{0, 2}, {1, 2}}), lists[0]);
    // Frame 1's top field (PicNum 2) is no reference; no long-term field has
    // LongTermPicNum 3.
    CH2HostRefLists::InitFields(kPStore, FieldSlice(0, 2, true), 16, 0, 2, 0, lists);
    EXPECT_FALSE(CH2HostRefLists::ModifyFields(lists[0], {{0, 2, 0}, {3, 0, 0}}, kPStore, 2, 16, 2));
    EXPECT_FALSE(CH2HostRefLists::ModifyFields(lists[0], {{2, 0, 3}, {3, 0, 0}}, kPStore, 2, 16, 2));
}

}  // namespace
