/*
 * Exercises the position-ordered sideband list: insertion, lookup, copying, cutting, rescaling,
 * printing and the cursor that walks a stream. Small helpers build a list from bare positions and
 * flatten it back into a vector, so most checks compare whole lists. The last two tests build
 * chains of a million items to show that copying and releasing them does not depend on stack
 * depth.
 */
#include "portable-core/sockets/core/CSidebandList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/portable-core/sockets/SocketFixtures.h"

namespace {

using namespace socket_fixtures;

std::vector<Int64> Positions(const CSidebandList& list)
{
    std::vector<Int64> positions;
    for (int i = 0; i < list.GetCount(); ++i)
        positions.push_back(list.GetItem(i).mPosition);
    return positions;
}

CSidebandList ListOf(std::initializer_list<Int64> positions)
{
    CSidebandList list;
    for (Int64 p : positions)
        list.Append({nullptr, p, 0});
    return list;
}

std::string Printed(const CSidebandEntry& entry)
{
    CLogText text;
    entry.Print(text);
    return text.GetText();
}

TEST(CSidebandList, AppendKeepsPositionOrderAndArrivalOrder)
{
    CSidebandList list;
    int band = 0;
    for (Int64 p : {Int64{5}, Int64{3}, Int64{5}, Int64{9}, kSequential})
        list.Append({nullptr, p, ++band});
    // The special position is negative and therefore sorts to the front. Bands number the
    // arrivals, so the two fives must come out as bands 1 and 3.
    EXPECT_EQ(Positions(list), (std::vector<Int64>{kSequential, 3, 5, 5, 9}));
    EXPECT_EQ(list.GetItem(2).mBand, 1);  // the first 5
    EXPECT_EQ(list.GetItem(3).mBand, 3);
    EXPECT_EQ(list.GetTail()->mEntry.mPosition, 9);
    EXPECT_EQ(list.GetItem(4).mPosition, 9);
}

TEST(CSidebandList, OutOfRangeLookupsGiveTheEmptyEntry)
{
    CSidebandList list = ListOf({3, 7});
    for (int index : {-1, 2}) {
        const CSidebandEntry entry = list.GetItem(index);
        EXPECT_EQ(entry.mTag.get(), nullptr);
        EXPECT_EQ(entry.mPosition, kSequential);
        EXPECT_EQ(entry.mBand, 0);
    }
    EXPECT_FALSE(list.SetItem(2, {nullptr, 1, 0}));
    // The item is replaced where it stands: position 1 now follows position 3. The list is no
    // longer sorted, which is why the lookups by position below use a fresh one.
    EXPECT_TRUE(list.SetItem(1, {nullptr, 1, 4}));
    EXPECT_EQ(list.GetItem(1).mBand, 4);

    const CSidebandList sorted = ListOf({3, 7});
    EXPECT_EQ(sorted.FindAtOrBefore(6).mPosition, 3);
    EXPECT_EQ(sorted.FindAtOrBefore(2).mPosition, kSequential);
    EXPECT_EQ(sorted.FindAtOrAfter(4).mPosition, 7);
    EXPECT_EQ(sorted.FindAtOrAfter(8).mPosition, kSequential);
}

TEST(CSidebandList, CopiesRangesTrimsAndSplits)
{
    const CSidebandList source = ListOf({1, 4, 4, 6, 9});
    // Ranges are half-open: both fours at the start are included, the nine at the end is not.
    EXPECT_EQ(Positions(CSidebandList(source, 4, 9)), (std::vector<Int64>{4, 4, 6}));
    CSidebandList copy(source);
    copy.SetCursor(17);
    // Assignment replaces the entries but leaves the target's cursor at 17.
    copy = ListOf({2});
    EXPECT_EQ(Positions(copy), (std::vector<Int64>{2}));
    EXPECT_EQ(copy.GetCursor(), 17);

    CSidebandList trimmed(source);
    trimmed.Trim(2, 9);
    EXPECT_EQ(Positions(trimmed), (std::vector<Int64>{4, 4, 6}));
    CSidebandList fives = ListOf({5, 5});
    // The range [5, 5) holds nothing, so even entries lying exactly on the bound go, and the tail
    // must be cleared along with the head.
    fives.Trim(5, 5);
    EXPECT_TRUE(fives.IsEmpty());
    EXPECT_EQ(fives.GetTail(), nullptr);

    CSidebandList split(source);
    // Entries below the given position move to the returned list and the rest stay behind. With
    // 100 everything moves, and the source must end up with no tail.
    const CSidebandList front = split.SplitBefore(5);
    EXPECT_EQ(Positions(front), (std::vector<Int64>{1, 4, 4}));
    EXPECT_EQ(Positions(split), (std::vector<Int64>{6, 9}));
    CSidebandList all(source);
    EXPECT_EQ(all.SplitBefore(100).GetCount(), 5);
    EXPECT_TRUE(all.IsEmpty());
    EXPECT_EQ(all.GetTail(), nullptr);
}

TEST(CSidebandList, RescaleTruncatesTowardZeroAndRefusesNegativeFactors)
{
    CSidebandList list = ListOf({-3, 3});
    // The product is truncated before the whole offset is added: -3 * 0.5 = -1.5 becomes -1,
    // giving 9. Truncating the sum 8.5 instead would give 8.
    list.Rescale(Int64{10}, 0.5);
    EXPECT_EQ(Positions(list), (std::vector<Int64>{9, 11}));
    // With a fractional offset the sum is truncated: 9.5 becomes 9 and 11.5 becomes 11.
    list.Rescale(0.5, 1.0);
    EXPECT_EQ(Positions(list), (std::vector<Int64>{9, 11}));
    try {
        list.Rescale(Int64{0}, -1.0);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
    // The refusal comes before any entry is changed.
    EXPECT_EQ(Positions(list), (std::vector<Int64>{9, 11}));
}

TEST(CSidebandList, CursorOperationsWalkTheStream)
{
    CSidebandList list = ListOf({0, 2, 4, 6});
    CSidebandList out;
    // The return value is the length of the span, not the number of entries taken. The cursor
    // moves on to 3, where the next call starts.
    EXPECT_EQ(list.TakeNext(out, 3), 3);
    EXPECT_EQ(Positions(out), (std::vector<Int64>{0, 2}));
    EXPECT_EQ(Positions(list), (std::vector<Int64>{4, 6}));
    // Taken into itself, the list is left holding what was taken.
    CSidebandList self = ListOf({0, 2, 4, 6});
    EXPECT_EQ(self.TakeNext(self, 3), 3);
    EXPECT_EQ(Positions(self), (std::vector<Int64>{0, 2}));
    // Copying replaces what out held and leaves the 4 in the list, so the take from position 2
    // further down can still find it.
    EXPECT_EQ(list.CopyRangeAtCursor(out, 2), 2);  // [3, 5)
    EXPECT_EQ(Positions(out), (std::vector<Int64>{4}));
    EXPECT_EQ(list.GetCursor(), 5);
    EXPECT_EQ(list.TakeRangeAtCursor(out, 4, kSequential), 4);  // [5, 9)
    EXPECT_EQ(Positions(out), (std::vector<Int64>{6}));
    // An explicit position overrides the cursor, which then ends at 2 + 3 = 5, behind where the
    // previous take had reached.
    EXPECT_EQ(list.TakeRangeAtCursor(out, 3, 2), 3);  // [2, 5)
    EXPECT_EQ(Positions(out), (std::vector<Int64>{4}));
    EXPECT_EQ(list.GetCursor(), 5);
    CSidebandList gathered;
    gathered.AppendRangeAtCursor(ListOf({0, 1, 2}), 2, kSequential);
    EXPECT_EQ(Positions(gathered), (std::vector<Int64>{0, 1}));
    EXPECT_EQ(gathered.GetCursor(), 2);
}

TEST(CSidebandList, PrintForms)
{
    // A zero band and a null tag are left out of the text altogether.
    EXPECT_EQ(Printed({nullptr, kSequential, 2}), "[Pos:Seq Band:2]");
    EXPECT_EQ(Printed({nullptr, kSequential, 0}), "[Pos:Seq]");
    const std::string positioned = Printed({nullptr, 12, 0});
    EXPECT_EQ(positioned.rfind("[Pos:Int64 @ 0x", 0), 0u) << positioned;
    CCountedPtr<CBitstreamTag> tag(new CTestTag);
    const std::string tagged = Printed({tag, kSequential, 0});
    EXPECT_EQ(tagged.rfind("[Pos:Seq Data:[Tag:", 0), 0u) << tagged;
    EXPECT_NE(tagged.find("CTestTag"), std::string::npos) << tagged;

    CSidebandList list = ListOf({kSequential, kSequential});
    CLogText text;
    list.Print(text);
    EXPECT_STREQ(text.GetText(), "[0:[Pos:Seq] 1:[Pos:Seq]]");
}

TEST(CSidebandList, EntriesHoldTheirTags)
{
    CCountedPtr<CBitstreamTag> tag(new CTestTag);
    {
        CSidebandList list;
        list.Append({tag, 1, 0});
        CSidebandList copy(list);
        // One reference is the local pointer, one is the entry in the list and one the entry in
        // its copy; the temporary entry passed to Append is already gone.
        EXPECT_EQ(tag->GetRefCount(), 3);
    }
    EXPECT_EQ(tag->GetRefCount(), 1);
}

// Long lists are built, copied, split and released without recursion.
TEST(CSidebandList, MillionEntriesWithoutRecursion)
{
    constexpr int kCount = 1000000;
    CSidebandList list;
    for (int i = 0; i < kCount; ++i)
        list.Append({nullptr, i, 0});
    CSidebandList copy(list);
    EXPECT_EQ(copy.GetCount(), kCount);
    CSidebandList front = copy.SplitBefore(kCount / 2);
    EXPECT_EQ(front.GetCount(), kCount / 2);
    EXPECT_EQ(copy.GetCount(), kCount / 2);
    copy.Clear();
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    // front goes out of scope with half a million items.
}

TEST(CSidebandList, MillionItemChainReleasedWithoutRecursion)
{
    CCountedPtr<CSidebandListItem> head(new CSidebandListItem({nullptr, 0, 0}));
    CSidebandListItem* last = head.get();
    for (int i = 1; i < 1000000; ++i) {
        // Each item is held by its predecessor's mNext, and no list object takes part, so the
        // release of an item has to cope with the chain by itself.
        last->mNext = CCountedPtr<CSidebandListItem>(new CSidebandListItem({nullptr, i, 0}));
        last->mNext->mPrev = last;
        last = last->mNext.get();
    }
    // Dropping the head would free the second item from within the first, and so on; done by
    // nested destructors, a million levels could exhaust the stack. The raw pointer last dangles
    // from here on.
    head.reset();
    SUCCEED();
}

} // namespace
