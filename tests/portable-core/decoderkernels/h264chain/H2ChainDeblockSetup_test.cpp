// The host's set-up of the deblocking filter for one picture structure: each
// macroblock carries its slice's index in the picture (whatever the slice
// tags), undecoded ones an index the filter passes over; the slice entries
// pack type, chroma offsets, idc and filter offsets; one list of identities
// per picture; and the pictures the filter would get wrong are refused.
#include "tests/support/decoderkernels/h264host/CH2HostDeblockSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostDeblockTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The slice covers the listed macroblock addresses; idc 0 leaves the filter on and 1 turns it off.
H2HostDeblockSlice Slice(std::vector<int32_t> addresses, uint32_t idc = 0)
{
    H2HostDeblockSlice s;
    s.addresses = std::move(addresses);
    s.filterIdc = idc;
    return s;
}

// Finds a macroblock in the bordered record array, which has one row above and one column to the
// left of the picture. The stride is the width plus 2, rounded up to even: for width 3 it is 6, so
// macroblock (0, 0) is at index 7.
const H2DeblockMbInfo& Info(const H2BackPicture& picture, int mbX, int mbY)
{
    const int stride = (picture.widthInMbs + 3) & ~1;
    return picture.mbInfo[(mbY + 1) * stride + mbX + 1];
}

TEST(H2ChainDeblockSetup, MacroblocksCarryTheirSliceIndexAndUndecodedOnesArePassedOver)
{
    // The mask differs by column and the QP by row, so a record copied to the wrong place shows
    // up.
    CH2HostPicture picture(3, 4);
    // Every macroblock's own record carries the same tag byte.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            picture.MbInfo(0, x, y) = {uint16_t(0x1234 + x), uint8_t(26 + y), 5};
    CH2HostDeblockSetup setup;
    // Slice 0 runs on into the second row (address 3 is x 0, y 1), and addresses 10 and 11 belong
    // to no slice, so they must get index 255.
    const std::vector<H2HostDeblockSlice> slices = {Slice({0, 1, 2, 3}), Slice({4, 5}), Slice({6, 7, 8, 9})};
    ASSERT_TRUE(setup.Prepare(picture, 0, false, slices).IsOk());
    const H2BackPicture& p = setup.Picture();
    EXPECT_EQ(p.mbCount, 12);
    EXPECT_EQ(p.sliceCount, 3);
    EXPECT_EQ(p.widthInMbs, 3);
    EXPECT_EQ(p.pictureFlags, 0u);
    const int expected[12] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 255, 255};
    for (int a = 0; a < 12; ++a) {
        // Addresses count in raster order: 10 is x 1, y 3, which expects mask 0x1235 and QP 29
        // although no slice covers it.
        const H2DeblockMbInfo& info = Info(p, a % 3, a / 3);
        EXPECT_EQ(info.sliceIndex, expected[a]) << "macroblock " << a;
        EXPECT_EQ(info.codedMask, 0x1234 + a % 3);
        EXPECT_EQ(info.qpFlags, 26 + a / 3);
    }
    // The host picture's own records keep their tags.
    EXPECT_EQ(picture.MbInfo(0, 0, 0).mSliceTag, 5);
    EXPECT_TRUE(setup.Filters());
}

TEST(H2ChainDeblockSetup, FieldsTakeTheirOwnRecordsAndPlaneSet)
{
    // Structure 2 has half of the 4 macroblock rows, so four addresses fill its 2x2 macroblocks.
    // The QP of 40 is written through that structure's record and must come back from the same
    // position.
    CH2HostPicture picture(2, 4);
    picture.MbInfo(2, 1, 1).mQpAndFlags = 40;
    CH2HostDeblockSetup setup;
    ASSERT_TRUE(setup.Prepare(picture, 2, false, {Slice({0, 1, 2, 3})}).IsOk());
    const H2BackPicture& p = setup.Picture();
    EXPECT_EQ(p.mbCount, 4);
    EXPECT_EQ(p.pictureFlags, (1u << 5) | (1u << 6));
    EXPECT_EQ(Info(p, 1, 1).qpFlags, 40);
    EXPECT_EQ(p.frameBuffers->planeSets[2].lumaBase, picture.View(2).mPlaneY);
    EXPECT_EQ(p.frameBuffers->planeSets[2].lumaStride, picture.View(2).mStrideY);
}

TEST(H2ChainDeblockSetup, SliceEntriesPackTheFilterFields)
{
    // The offsets sit at the ends of their ranges, where a missing bias or an overlap of the
    // packed fields would show.
    CH2HostPicture picture(1, 1);
    H2HostDeblockSlice s = Slice({0});
    s.sliceType = 4;
    s.chromaQpIndexOffset = -12;
    s.secondChromaQpIndexOffset = 12;
    s.filterIdc = 2;
    s.alphaOffsetDiv2 = -6;
    s.betaOffsetDiv2 = 6;
    s.refIds[0] = {CH2HostDeblockSetup::RefId(3, 1), CH2HostDeblockSetup::RefId(3, 2)};
    CH2HostDeblockSetup setup;
    ASSERT_TRUE(setup.Prepare(picture, 0, false, {s}).IsOk());
    const H2BackPicture& p = setup.Picture();
    // Chroma offsets are stored plus 12, which keeps them from going negative: -12 becomes 0 at
    // bit 3 and 12 becomes 24 at bit 8. With type 4 in the low bits the word is 0x1804.
    EXPECT_EQ(p.sliceInfo[0].sliceBits, 4 | 0 << 3 | 24 << 8);
    EXPECT_EQ(p.sliceInfo[0].filterIdc, 2);
    // The filter offsets are stored plus 6, alpha from bit 4 and beta below it: -6 gives 0 and 6
    // gives 12.
    EXPECT_EQ(p.sliceInfo[0].filterOffsets, 0 << 4 | 12);
    ASSERT_EQ(p.refPicCountL0, 2);
    EXPECT_NE(p.refPicIdsL0[0], p.refPicIdsL0[1]);  // the two fields of one frame
    EXPECT_EQ(p.refPicCountL1, 0);
    EXPECT_EQ(p.filterTables, &CH2HostDeblockTables::Tables());
}

TEST(H2ChainDeblockSetup, PicturesTheFilterGetsWrongAreRefused)
{
    CH2HostPicture picture(2, 2);
    H2HostDeblockSlice eightByEight = Slice({0, 1, 2, 3});
    eightByEight.transform8x8Mode = true;
    // Slices share one identity list per picture, so they must agree wherever their lists overlap.
    // A and B hold 4 and 8 at index 0 and clash; C repeats A's 4, 8 and only adds 12, so the
    // longer list serves both.
    H2HostDeblockSlice listA = Slice({0, 1}), listB = Slice({2, 3});
    listA.refIds[0] = {4, 8};
    listB.refIds[0] = {8};
    H2HostDeblockSlice listC = Slice({2, 3});
    listC.refIds[0] = {4, 8, 12};
    std::vector<H2HostDeblockSlice> many;
    // These slices have no addresses, so their number alone has to cause the refusal.
    for (int i = 0; i < 257; ++i)
        many.push_back(Slice({}));
    // Idc 1 makes the 8x8 transform and MBAFF acceptable, because the filter then does not run:
    // Prepare succeeds and Filters() is false. The filters column is read only for cases that
    // succeed.
    const struct {
        const char* what;
        bool mbaff;
        std::vector<H2HostDeblockSlice> slices;
        bool ok;
        bool filters;
    } cases[] = {
        {"8x8 transform", false, {eightByEight}, false, false},
        {"8x8 transform, idc 1", false, {[&] { auto s = eightByEight; s.filterIdc = 1; return s; }()}, true, false},
        {"MBAFF", true, {Slice({0, 1, 2, 3})}, false, false},
        {"MBAFF, idc 1", true, {Slice({0, 1, 2, 3}, 1)}, true, false},
        {"lists that differ at one index", false, {listA, listB}, false, false},
        {"a list that goes on", false, {listA, listC}, true, true},
        {"257 slices", false, many, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new set-up for each case keeps the lists and slices of one from reaching the next.
        CH2HostDeblockSetup setup;
        const H2HostResult result = setup.Prepare(picture, 0, c.mbaff, c.slices);
        EXPECT_EQ(result.IsOk(), c.ok) << result.reason;
        // A refusal must carry the Unsupported status, so a failure of another kind does not pass
        // for one.
        if (!c.ok)
            EXPECT_EQ(result.status, H2HostStatus::Unsupported);
        else
            EXPECT_EQ(setup.Filters(), c.filters);
    }
}

}  // namespace
