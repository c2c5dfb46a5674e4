// The standard block lists: placement (component, row offset, right half,
// field rows), the first chroma block's switch, and the two prediction bits.
#include "tests/support/decoderkernels/mpegvideohost/MpegBlockLists.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace B = MpegBlockLists;

// Unpacks block descriptor words into five plain numbers and compares them with hand-written
// tables for three chroma formats, frame and field pictures, and both DCT types. Decode checks the
// bits that follow from a block's index or component alone, and ExpectPlacements then compares the
// rest number by number. The last test reads raw words instead, because it covers the word after
// the last block and the QvMpeg1 layout, which Decode does not unpack.
struct Placement {
    int component, rowOffset, rightHalf, fieldRows, lowerHalf;
};

// The count must not exceed the list's 13 entries. Callers pass the number of blocks, so the
// trailing word behind them is not decoded.
std::vector<Placement> Decode(const std::array<uint16_t, 13>& list, int count)
{
    std::vector<Placement> out;
    for (int k = 0; k < count; ++k) {
        const uint16_t d = list[size_t(k)];
        // chromaStart on the first chroma block alone; chroma prediction on every chroma block.
        EXPECT_EQ((d & B::kChromaStart) != 0, k == 4) << k;
        EXPECT_EQ((d & B::kChromaPrediction) != 0, (d & B::kComponentMask) != 0) << k;
        // A block's word keeps its top four bits clear; a trailing word may use them, as 0x1000
        // does in the last test.
        EXPECT_EQ(d & 0xF000, 0) << k;
        out.push_back({d & B::kComponentMask, (d >> B::kRowOffsetShift) & 31, (d & B::kRightHalf) ? 1 : 0,
                       (d & B::kFieldRows) ? 1 : 0, (d & B::kLowerHalf) ? 1 : 0});
    }
    return out;
}

void ExpectPlacements(const std::vector<Placement>& got, const std::vector<Placement>& want, const char* what)
{
    // A size mismatch returns from this helper at once, which keeps the loop from indexing past
    // the shorter list; the calling test carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(got[k].component, want[k].component) << what << " block " << k;
        EXPECT_EQ(got[k].rowOffset, want[k].rowOffset) << what << " block " << k;
        EXPECT_EQ(got[k].rightHalf, want[k].rightHalf) << what << " block " << k;
        EXPECT_EQ(got[k].fieldRows, want[k].fieldRows) << what << " block " << k;
        EXPECT_EQ(got[k].lowerHalf, want[k].lowerHalf) << what << " block " << k;
    }
}

TEST(MpegBlockLists, FramePicturesInEachChromaFormatAndDctType)
{
    const std::vector<Placement> luma = {{0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 8, 0, 0, 0}, {0, 8, 1, 0, 0}};
    const std::vector<Placement> fieldLuma = {{0, 0, 0, 1, 0}, {0, 0, 1, 1, 0}, {0, 1, 0, 1, 1}, {0, 1, 1, 1, 1}};
    auto join = [](std::vector<Placement> a, const std::vector<Placement>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // List 0 serves frame DCT and list 1 field DCT; structure 3 is a frame picture.
    const MpegBlockListValues l420 = B::Mpeg2(MpegChromaFormat::k420, 3);
    EXPECT_EQ(l420.blockCount, 6);
    ExpectPlacements(Decode(l420.lists[0], 6), join(luma, {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}), "4:2:0 frame DCT");
    // 4:2:0 chroma keeps frame rows under field DCT.
    ExpectPlacements(Decode(l420.lists[1], 6), join(fieldLuma, {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}), "4:2:0 field DCT");

    const MpegBlockListValues l422 = B::Mpeg2(MpegChromaFormat::k422, 3);
    EXPECT_EQ(l422.blockCount, 8);
    // 4:2:2 chroma is two blocks high, so components 1 and 2 alternate, then repeat 8 lines down.
    ExpectPlacements(Decode(l422.lists[0], 8),
                     join(luma, {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {1, 8, 0, 0, 0}, {2, 8, 0, 0, 0}}), "4:2:2 frame DCT");
    ExpectPlacements(Decode(l422.lists[1], 8),
                     join(fieldLuma, {{1, 0, 0, 1, 0}, {2, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {2, 1, 0, 1, 1}}),
                     "4:2:2 field DCT");

    const MpegBlockListValues l444 = B::Mpeg2(MpegChromaFormat::k444, 3);
    EXPECT_EQ(l444.blockCount, 12);
    // The right-hand chroma column comes after the whole left one, as blocks 8 to 11.
    ExpectPlacements(Decode(l444.lists[0], 12),
                     join(luma, {{1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {1, 8, 0, 0, 0}, {2, 8, 0, 0, 0},
                                 {1, 0, 1, 0, 0}, {2, 0, 1, 0, 0}, {1, 8, 1, 0, 0}, {2, 8, 1, 0, 0}}),
                     "4:4:4 frame DCT");
    ExpectPlacements(Decode(l444.lists[1], 12),
                     join(fieldLuma, {{1, 0, 0, 1, 0}, {2, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {2, 1, 0, 1, 1},
                                      {1, 0, 1, 1, 0}, {2, 0, 1, 1, 0}, {1, 1, 1, 1, 1}, {2, 1, 1, 1, 1}}),
                     "4:4:4 field DCT");
}

TEST(MpegBlockLists, FieldPicturesDoubleTheRowsAndTheBottomFieldStartsOneLineDown)
{
    // Top field: row offsets doubled, every block on field rows, the lower eight lines in half 1.
    ExpectPlacements(Decode(B::Mpeg2(MpegChromaFormat::k420, 1).lists[0], 6),
                     {{0, 0, 0, 1, 0}, {0, 0, 1, 1, 0}, {0, 16, 0, 1, 1}, {0, 16, 1, 1, 1}, {1, 0, 0, 1, 0},
                      {2, 0, 0, 1, 0}},
                     "4:2:0 top field");
    // Offset 17 is the lower blocks' 8 lines doubled to 16, plus 1 for the bottom field's first
    // line.
    ExpectPlacements(Decode(B::Mpeg2(MpegChromaFormat::k422, 2).lists[0], 8),
                     {{0, 1, 0, 1, 0}, {0, 1, 1, 1, 0}, {0, 17, 0, 1, 1}, {0, 17, 1, 1, 1}, {1, 1, 0, 1, 0},
                      {2, 1, 0, 1, 0}, {1, 17, 0, 1, 1}, {2, 17, 0, 1, 1}},
                     "4:2:2 bottom field");
    // A field picture sends no dct_type: both list pointers see the same list.
    const MpegBlockListValues field = B::Mpeg2(MpegChromaFormat::k444, 2);
    EXPECT_EQ(field.lists[0], field.lists[1]);
}

TEST(MpegBlockLists, TrailingWordsAndTheQvMpeg1Names)
{
    const MpegBlockListValues l = B::Mpeg2(MpegChromaFormat::k422, 3, 0, 0x1000);
    // Eight blocks fill entries 0 to 7, so the trailing words land in entry 8; the six blocks of
    // 4:2:0 below put them in entry 6.
    EXPECT_EQ(l.lists[0][8], 0);
    EXPECT_EQ(l.lists[1][8], 0x1000);
    const MpegBlockListValues q = B::QvMpeg1(MpegChromaFormat::k420, 3, 0, B::kQvMpeg1ListForceFilter);
    EXPECT_EQ(q.lists[1][6], B::kQvMpeg1ListForceFilter);
    // QV_MPEG1's field-DCT luma: odd-line set and field step on the bottom-field blocks.
    EXPECT_EQ(q.lists[1][2], (1 << 3) | B::kQvMpeg1OddLines | B::kQvMpeg1FieldStep);
    // Entry 4 is the first chroma block, so component 1 comes with the geometry switch as well as
    // the chroma prediction bit.
    EXPECT_EQ(q.lists[0][4], 1 | B::kQvMpeg1NextGeometry | B::kQvMpeg1ChromaPred);
    EXPECT_EQ(B::BlockCount(MpegChromaFormat::k444), 12);
}

}  // namespace
