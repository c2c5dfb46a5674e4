// Slice tags: one-macroblock slices on a 16-macroblock-wide picture never
// share a tag with a bordering slice (tags by slice index modulo 16 would),
// and a slice bordering all fifteen tags gets its bordering words rewritten.
#include "tests/support/decoderkernels/h264host/CH2HostSliceTags.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool Borders(int a, int b, int width)
{
    const int ax = a % width, ay = a / width, bx = b % width, by = b / width;
    return (by == ay && bx == ax - 1) || (by == ay - 1 && bx >= ax - 1 && bx <= ax + 1);
}

TEST(H2HostSliceTags, OneMacroblockSlicesNeverMeetTheirTag)
{
    constexpr int kW = 16, kH = 4;
    // The literal scheme: slice index & 15 gives the slice above the same tag.
    EXPECT_TRUE(Borders(kW, 0, kW) && (kW & 15) == (0 & 15));
    CH2HostSliceTags tags(kW, kH, false);
    for (int a = 0; a < kW * kH; ++a) {
        const int slice[1] = {a};
        const CH2HostSliceTags::Choice c = tags.Choose(slice);
        EXPECT_TRUE(c.rewrite.empty());
        EXPECT_LT(c.tag, CH2HostSliceTags::kUnusedTag);
        tags.Commit(slice, c.tag);
        for (int b = 0; b < a; ++b) {
            if (Borders(a, b, kW)) {
                ASSERT_NE(tags.TagAt(a), tags.TagAt(b)) << a << " " << b;
            }
        }
    }
}

TEST(H2HostSliceTags, FifteenBorderingTagsRewriteTheFewest)
{
    constexpr int kW = 16;
    CH2HostSliceTags tags(kW, 2, false);
    // Row 0: sixteen one-macroblock slices carrying tags 0..14 and 0 again.
    for (int a = 0; a < kW; ++a) {
        const int slice[1] = {a};
        tags.Commit(slice, uint32_t(a % 15));
    }
    std::vector<int> row1;
    for (int a = kW; a < 2 * kW; ++a)
        row1.push_back(a);
    const CH2HostSliceTags::Choice c = tags.Choose(row1);
    EXPECT_EQ(1u, c.tag);  // one bordering macroblock, where tag 0 has two
    ASSERT_EQ(1u, c.rewrite.size());
    EXPECT_EQ(1, c.rewrite[0]);

    // The rewrite changes only the tag bits of both lists' words.
    constexpr int kMapW = kW + 2;
    std::vector<H2RefWord> words[2];
    H2StructureView view{};
    for (int list = 0; list < 2; ++list) {
        words[list].assign(size_t(4 * kMapW * 4), H2RefWord((2 << 6) | 1));
        view.mRefWords[list] = words[list].data();
    }
    view.mMotionWidth = kMapW;
    tags.RewriteWords(view, c);
    tags.Commit(row1, c.tag, &c);
    const ptrdiff_t first = 4 * kMapW + 2 * 2;  // macroblock 1's top-left word
    for (int list = 0; list < 2; ++list) {
        EXPECT_EQ(H2RefWord((2 << 6) | 15), words[list][size_t(first)]);
        EXPECT_EQ(H2RefWord((2 << 6) | 15), words[list][size_t(first + 2 * kMapW + 1)]);
        EXPECT_EQ(H2RefWord((2 << 6) | 1), words[list][size_t(first + 2)]);  // macroblock 2 untouched
    }
    EXPECT_EQ(15, tags.TagAt(1));
    EXPECT_EQ(1, tags.TagAt(kW));
}

TEST(H2HostSliceTags, MbaffPairsBorderAsPairs)
{
    // Two pairs wide: pair 1 borders pair 0 on the left, pair 2 sees pairs 0
    // and 1 above.
    CH2HostSliceTags tags(2, 4, true);
    const int first[2] = {0, 1};
    tags.Commit(first, tags.Choose(first).tag);
    const int second[2] = {2, 3};
    const CH2HostSliceTags::Choice c = tags.Choose(second);
    EXPECT_NE(uint32_t(tags.TagAt(0)), c.tag);
    tags.Commit(second, c.tag);
    const int third[2] = {4, 5};
    const CH2HostSliceTags::Choice d = tags.Choose(third);
    EXPECT_NE(uint32_t(tags.TagAt(0)), d.tag);
    EXPECT_NE(uint32_t(tags.TagAt(2)), d.tag);
}

}  // namespace
