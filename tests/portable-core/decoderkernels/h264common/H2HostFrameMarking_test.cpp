// Reference marking of frames and fields: the sliding window (a pair's second
// field joins its first without it), each memory management operation with
// the picture numbers of frames and of fields, long-term frames and fields
// through operations 3, 4 and 6, and the errors.
#include "tests/support/decoderkernels/h264host/CH2HostFrameMarking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

H2HostSliceHeader Field(uint32_t frameNum, bool bottom, bool idr = false, std::vector<Marking> markings = {})
{
    H2HostSliceHeader h = Frame(frameNum, idr, std::move(markings));
    h.field_pic_flag = true;
    h.bottom_field_flag = bottom;
    return h;
}

// The marks of frame id's fields as "TB" (S short-term, L long-term, - none).
std::string Marks(const CH2HostFrameMarking& m, int id)
{
    for (const CH2HostRefLists::StoredFrame& f : m.FieldReferences())
        if (f.id == id) {
            std::string out;
            for (int parity : {1, 2})
                out += f.mark[parity] == CH2HostRefLists::kShortTerm ? 'S'
                       : f.mark[parity] == CH2HostRefLists::kLongTerm ? 'L'
                                                                       : '-';
            return out;
        }
    return "--";
}

TEST(H2HostFrameMarking, SecondFieldsJoinTheirPairAndTheWindowDropsWholeFrames)
{
    CH2HostFrameMarking m(2, 16);
    ASSERT_TRUE(m.MarkReference(0, Field(0, false, true), 0));
    ASSERT_TRUE(m.MarkReference(0, Field(0, true), 1));
    ASSERT_TRUE(m.MarkReference(1, Field(1, false), 4));
    ASSERT_TRUE(m.MarkReference(1, Field(1, true), 5));
    EXPECT_EQ((std::vector<int>{0, 1}), Ids(m, false));
    // Two frames in use: the next first field pushes frame 0 out, its second
    // field joins it.
    ASSERT_TRUE(m.MarkReference(2, Field(2, false), 8));
    EXPECT_EQ("--", Marks(m, 0));
    EXPECT_EQ("S-", Marks(m, 2));
    EXPECT_EQ((std::vector<int>{1}), Ids(m, false));  // frame 2 is no reference frame yet
    ASSERT_TRUE(m.MarkReference(2, Field(2, true), 9));
    EXPECT_EQ((std::vector<int>{1, 2}), Ids(m, false));
    // A reference bottom field after a non-reference top one takes the window.
    ASSERT_TRUE(m.MarkReference(3, Field(3, true), 13));
    EXPECT_EQ("--", Marks(m, 1));
    EXPECT_EQ("-S", Marks(m, 3));
    EXPECT_EQ((std::vector<int>{2}), Ids(m, false));
}

TEST(H2HostFrameMarking, FieldOperationsMarkSingleFields)
{
    CH2HostFrameMarking m(4, 16);
    ASSERT_TRUE(m.MarkReference(0, Frame(0, true), 0));
    ASSERT_TRUE(m.MarkReference(1, Frame(1), 4));
    ASSERT_TRUE(m.MarkReference(2, Frame(2), 8));
    // Top field of frame_num 3 (CurrPicNum 7): frame 2's top field is PicNum
    // 5, frame 1's bottom field 2. Unmark both; indexes 0..1; frame 0's
    // bottom field (PicNum 0) becomes long-term 1, this field long-term 0.
    const std::vector<Marking> top = {{1, 1, 0, 0, 0}, {1, 4, 0, 0, 0}, {4, 0, 0, 0, 2},
                                      {3, 6, 0, 1, 0}, {6, 0, 0, 0, 0}, {0}};
    ASSERT_TRUE(m.MarkReference(3, Field(3, false, false, top), 12));
    EXPECT_EQ("SL", Marks(m, 0));
    EXPECT_EQ("S-", Marks(m, 1));
    EXPECT_EQ("-S", Marks(m, 2));
    EXPECT_EQ("L-", Marks(m, 3));
    EXPECT_TRUE(Ids(m, true).empty());
    // Bottom field (CurrPicNum 7): frame 0's top field (PicNum 0) joins its
    // bottom one as long-term 1; this field joins its top one as long-term 0;
    // frame 2's bottom field (PicNum 5) leaves.
    ASSERT_TRUE(
        m.MarkReference(3, Field(3, true, false, {{3, 6, 0, 1, 0}, {1, 1, 0, 0, 0}, {6, 0, 0, 0, 0}, {0}}), 13));
    EXPECT_EQ((std::vector<int>{0, 3}), Ids(m, true));
    EXPECT_EQ("--", Marks(m, 2));
    // Next top field: long-term frame 3's top field is LongTermPicNum 1, frame
    // 0's bottom one 2 (other parity); unmark those two.
    ASSERT_TRUE(m.MarkReference(4, Field(4, false, false, {{2, 0, 1, 0, 0}, {2, 0, 2, 0, 0}, {0}}), 16));
    EXPECT_EQ("-L", Marks(m, 3));
    EXPECT_EQ("L-", Marks(m, 0));
    // From the top field of frame_num 5 no short-term field has PicNum 10
    // (frame 4's top field is 9).
    EXPECT_FALSE(m.MarkReference(5, Field(5, false, false, {{1, 0, 0, 0, 0}, {0}}), 20));
}

}  // namespace
