// The prediction block records of inter partitions: reference lookup, field
// rows and chroma offsets, vertical codes and horizontal clamps at the
// picture edges, piece bits, placeholders and the 8x16 reordering.
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2PredBlockBuilder.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Builder = H2PredBlockBuilder<H2KernelConfig<H2KernelKind::CavlcBSpatial, H2PixelSink, H2ScalarOps>>;

// The vertical code sits in the upper half of a record word and is signed: 0x00270140 yields 39,
// while an upper half of 0xFFF0 yields -16, as blocks at the bottom edge produce.
constexpr int32_t Code(uint32_t word) { return int16_t(word >> 16); }

// One 64x48 reference frame in both lists; macroblocks of the frame view.
class H2PredBlockBuilderTest : public testing::Test {
protected:
    static constexpr int kW = 64, kH = 48;
    // The chroma planes are a quarter of the luma size, 32x24 with stride 32. The tests compare
    // addresses into these planes and never sample values, so the contents don't matter.
    H2PredBlockBuilderTest() : mY(kW * kH), mCb(kW * kH / 4), mCr(kW * kH / 4)
    {
        mPicture = {mY.data(), mCb.data(), mCr.data()};
        // Both lists refer to the same mPicture, so a test that changes a plane pointer there
        // changes it for list 0 and list 1 alike.
        mEntries[0] = {&mPicture, 0};
        mEntries[1] = {&mPicture, 0};
        // With a single entry per list, refIdx 0 is the only valid index in the frame view.
        mLists[0] = {&mEntries[0], 1};
        mLists[1] = {&mEntries[1], 1};
    }
    H2PredGeometry At(int mbX, int mbY) const { return {mLists, kW, 0, kW, kH, mbX, mbY, 0, false}; }
    const uint8_t* Y(int row, int col) const { return mY.data() + row * kW + col; }
    const uint8_t* Cb(int row, int col) const { return mCb.data() + row * kW / 2 + col; }
    // The index is stored plus one from bit 6 up, which leaves the word 0 free to mean that the
    // list is not used: refIdx 0 gives 0x40, refIdx 1 gives 0x80.
    static H2RefWord Ref(int refIdx) { return H2RefWord((refIdx + 1) << 6); }

    std::vector<uint8_t> mY, mCb, mCr;
    H2RefPicture mPicture{};
    H2RefEntry mEntries[2]{};
    H2RefList mLists[2]{};
};

TEST_F(H2PredBlockBuilderTest, IntegerSixteenBySixteenInTheMiddle)
{
    Builder b;
    // The arguments after the geometry are list, first block, width code, height code, reference
    // and vector. A size code is the log2 of the size in 4-sample blocks, so 2, 2 is 16x16.
    b.H2BuildPredBlocks(At(1, 1), 0, 0, 2, 2, Ref(0), 0);
    // Start bits run from the top: block n of list 0 is bit 31 - n, block n of list 1 is bit 15 -
    // n. Here only block 0 of list 0 starts a partition.
    b.Finish(0x80000000u);
    ASSERT_EQ(4, b.mLumaCursor);
    ASSERT_EQ(1, b.mChromaCursor);
    const uint8_t* expected[4] = {Y(16, 16), Y(16, 24), Y(24, 16), Y(24, 24)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i], b.mRecords[i].mLumaSrc) << i;
        EXPECT_EQ(0x140u, b.mRecords[i].mLumaWord & 0xFFFF) << i;
        // 39 is the luma code of a block that needs no vertical clamp; the chroma counterpart
        // checked below is 19.
        EXPECT_EQ(39, Code(b.mRecords[i].mLumaWord)) << i;
    }
    EXPECT_EQ(Cb(8, 8), b.mRecords[0].mCbSrc);
    EXPECT_EQ(0x280u, b.mRecords[0].mChromaWord & 0xFFFF);  // 8 wide, 8 rows, no fraction or clamp
    EXPECT_EQ(19, Code(b.mRecords[0].mChromaWord));
    // Each list owns 12 piece bits, list 0 the low ones. A 16x16 partition sets all of its list's
    // bits, and list 1 stays clear.
    EXPECT_EQ(0xFFFu, b.mPieceMask);
    EXPECT_EQ(4, b.mLumaEnd0);
    EXPECT_FALSE(b.mMixedChroma);
}

// A block starting 2 rows below the top takes the edge path but needs no
// clamp; 16 rows further down it takes the interior path. Every partition
// shape must give the same records there, 16 luma (8 chroma) rows apart.
TEST_F(H2PredBlockBuilderTest, InteriorBlocksMatchTheEdgePathForEveryShape)
{
    for (int hc = 0; hc < 3; ++hc)
        for (int wc = 0; wc < 3; ++wc)
            for (int blk = 0; blk < 16; ++blk) {
                const int bx = Builder::Motion::BlockX(blk), by = Builder::Motion::BlockY(blk);
                const int wBlocks = 1 << wc, hBlocks = 1 << hc;
                // A partition has to be aligned to its own size and stay within the macroblock.
                // What passes includes 4x16 and 16x4 as well as the usual shapes.
                if (bx % wBlocks != 0 || by % hBlocks != 0 || bx + wBlocks > 4 || by + hBlocks > 4)
                    continue;
                for (const int fraction : {0, 1, 2, 3}) {
                    // The vertical part cancels the block's own offset, so that every block lands
                    // on row 2 of its macroblock row: for by = 3 it is 4 * (2 - 12) = -40, ten
                    // rows up from row 12. The fractions run against each other, x from 0 to 3
                    // while y goes from 3 to 0, so both purely horizontal and purely vertical
                    // positions occur.
                    const H2PackedMv mv = H2PackMv(4 + fraction, 4 * (2 - 4 * by) + (3 - fraction));
                    Builder edge, interior;
                    edge.H2BuildPredBlocks(At(1, 0), 1, blk, wc, hc, Ref(0), mv);
                    interior.H2BuildPredBlocks(At(1, 1), 1, blk, wc, hc, Ref(0), mv);
                    SCOPED_TRACE(testing::Message() << "codes " << hc << "/" << wc << " block " << blk << " fraction "
                                                    << fraction);
                    // A luma record covers at most 8x8, so each dimension of 16 doubles the count,
                    // while chroma takes one record for the whole partition.
                    ASSERT_EQ(hBlocks == 4 ? (wBlocks == 4 ? 4 : 2) : (wBlocks == 4 ? 2 : 1), edge.mLumaCursor);
                    ASSERT_EQ(edge.mLumaCursor, interior.mLumaCursor);
                    ASSERT_EQ(1, interior.mChromaCursor);
                    for (int i = 0; i < edge.mLumaCursor; ++i) {
                        EXPECT_EQ(edge.mRecords[i].mLumaSrc + 16 * kW, interior.mRecords[i].mLumaSrc) << i;
                        EXPECT_EQ(edge.mRecords[i].mLumaWord, interior.mRecords[i].mLumaWord) << i;
                    }
                    EXPECT_EQ(edge.mRecords[0].mCbSrc + 8 * kW / 2, interior.mRecords[0].mCbSrc);
                    EXPECT_EQ(edge.mRecords[0].mCrSrc + 8 * kW / 2, interior.mRecords[0].mCrSrc);
                    EXPECT_EQ(edge.mRecords[0].mChromaWord, interior.mRecords[0].mChromaWord);
                    EXPECT_EQ(edge.mPieceMask, interior.mPieceMask);
                    EXPECT_EQ(39, Code(interior.mRecords[0].mLumaWord));
                }
            }
}

// Near the top the code is 32 plus the row, held at row -19: row -3 gives 29, row -30 gives 13.
// Near the bottom it is the row minus 63 for this 48-row plane, held at two rows below the last:
// row 47 gives -16, row 132 gives -14.
struct VerticalCase {
    const char* name;
    int mbY, mvy;        // 16x16 partition at column 1
    int32_t code;        // of the first row group
    int firstRow;        // plane row of the first group's pointer
    int secondRow;       // of the second group's
};

TEST_F(H2PredBlockBuilderTest, VerticalCodesAtTheTopAndBottomEdges)
{
    const VerticalCase cases[] = {
        {"3 rows above", 0, -12, 29, 0, 5},
        {"30 rows above: as 19 above", 0, -120, 13, 0, 0},
        {"on the last row", 2, 60, -16, 47, 47},
        {"one below", 2, 64, -15, 47, 47},
        {"two below", 2, 68, -14, 47, 47},
        {"far below", 2, 400, -14, 47, 47},
        {"2 rows down from the top: free", 0, 8, 39, 2, 10},
    };
    for (const VerticalCase& k : cases) {
        Builder b;
        b.H2BuildPredBlocks(At(1, k.mbY), 0, 0, 2, 2, Ref(0), H2PackMv(0, k.mvy));
        ASSERT_EQ(4, b.mLumaCursor) << k.name;
        EXPECT_EQ(k.code, Code(b.mRecords[0].mLumaWord)) << k.name;
        // The lower row group starts 8 rows further down, so a clamped code grows by 8: 29 becomes
        // 37, which matches plane row 5. An unclamped partition keeps 39 in both groups.
        EXPECT_EQ(k.code >= 34 ? 39 : k.code + 8, Code(b.mRecords[2].mLumaWord)) << k.name;
        EXPECT_EQ(Y(k.firstRow, 16), b.mRecords[0].mLumaSrc) << k.name;
        EXPECT_EQ(Y(k.secondRow, 16), b.mRecords[2].mLumaSrc) << k.name;
    }
}

TEST_F(H2PredBlockBuilderTest, HorizontalClampsAtTheLeftAndRightEdges)
{
    struct Case {
        const char* name;
        int mbX, mvx;
        // Bit 10 marks a clamp, bit 11 the right edge, and bits 12-15 hold the distance to the
        // edge column. A block at column 56 has 63 - 56 = 7, and it carries the clamp bits
        // although it still fits.
        uint32_t clampBits;  // bits 10-15 of the first record
        // May be negative: -71 quarter samples is column -18 plus a fraction, whose filter reaches
        // two columns further left to -20, and the pointer is held 12 before the row start. Using
        // row 16 keeps such pointers within the plane.
        int column;          // of its source pointer
    } const cases[] = {
        {"column -20, fractional: distance 12", 0, -71, 0x400 | (12 << 12), -12},
        {"column -20, integer: distance 7", 0, -80, 0x400 | (7 << 12), -7},
        {"beyond the width: last column, distance 0", 3, 80, 0xC00, 63},
        {"8 wide ending on the last column", 3, 32, 0xC00 | (7 << 12), 56},
        {"inside", 1, 4, 0, 17},
    };
    for (const Case& k : cases) {
        Builder b;
        b.H2BuildPredBlocks(At(k.mbX, 1), 0, 0, 1, 1, Ref(0), H2PackMv(k.mvx, 0));
        ASSERT_EQ(1, b.mLumaCursor) << k.name;
        EXPECT_EQ(k.clampBits, b.mRecords[0].mLumaWord & 0xFC00) << k.name;
        EXPECT_EQ(Y(16, 0) + k.column, b.mRecords[0].mLumaSrc) << k.name;
    }
}

TEST_F(H2PredBlockBuilderTest, EightBySixteenRecordsEndInRasterOrder)
{
    Builder b;
    b.H2BuildPredBlocks(At(1, 1), 0, 0, 1, 2, Ref(0), 0);
    // Block 4 is the top left block of the right half. Each 8x16 partition covers an upper and a
    // lower quadrant, so plain partition order would be left, left, right, right instead of the
    // raster order expected below.
    b.H2BuildPredBlocks(At(1, 1), 0, 4, 1, 2, Ref(0), 0);
    b.Finish(0x88000000u);
    const uint8_t* expected[4] = {Y(16, 16), Y(16, 24), Y(24, 16), Y(24, 24)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], b.mRecords[i].mLumaSrc) << i;
    // The chroma records stay in partition order: two 4x8 blocks.
    EXPECT_EQ(Cb(8, 8), b.mRecords[0].mCbSrc);
    // Luma and chroma fields of one record need not describe the same block: here record 1 holds
    // the upper right luma quadrant and the chroma of the whole right partition.
    EXPECT_EQ(Cb(8, 12), b.mRecords[1].mCbSrc);
    EXPECT_EQ(0x240u, b.mRecords[0].mChromaWord & 0xFFFF);
}

TEST_F(H2PredBlockBuilderTest, PlaceholdersPairQuadrantsOfDifferentLists)
{
    // B_8x8: quadrant 0 from list 0 only, quadrant 1 from list 1 only, the
    // lower quadrants from both.
    const uint32_t starts = (1u << 31) | (1u << 23) | (1u << 19) | (1u << 11) | (1u << 7) | (1u << 3);
    // List 0 starts block 0 but not its right neighbour 4, hence bit 27; list 1 starts block 4 but
    // not block 0, hence bit 15. The lower quadrants start in both lists and need no placeholder.
    const uint32_t holders = Builder::PlaceholderMask(starts, 0x80808080u);
    EXPECT_EQ((1u << 27) | (1u << 15), holders);
    EXPECT_EQ(0u, Builder::PlaceholderMask(starts, 0));
    EXPECT_EQ(1u << 27, Builder::PlaceholderMask(1u << 31, 0x80008000u));

    Builder b;
    b.H2BuildPredBlocks(At(1, 1), 0, 0, 1, 1, Ref(0), 0);
    // Placeholders go in where the absent quadrant would stand, after block 0 in list 0 and before
    // block 4 in list 1, so that each list has its two upper chroma slots in left, right order.
    b.AddPlaceholder(0, 1);
    b.AddPlaceholder(1, 1);
    b.H2BuildPredBlocks(At(1, 1), 1, 4, 1, 1, Ref(0), 0);
    b.Finish(starts | holders);
    EXPECT_TRUE(b.mMixedChroma);
    EXPECT_EQ(1, b.mLumaEnd0);
    // A placeholder takes a chroma slot but no luma slot, so list 0 ends after one luma record and
    // two chroma records.
    EXPECT_EQ(2, b.mChromaEnd0);
    EXPECT_EQ(nullptr, b.mRecords[1].mCbSrc);
    EXPECT_EQ(0xf0140u, b.mRecords[1].mChromaWord);
    EXPECT_EQ(nullptr, b.mRecords[2].mCbSrc);
    EXPECT_EQ(Cb(8, 12), b.mRecords[3].mCbSrc);
    // Pieces: list 0 block 0 and upper chroma; list 1 block 1 and upper chroma.
    EXPECT_EQ(0x503u | (0x50Cu << 12), b.mPieceMask);
}

TEST_F(H2PredBlockBuilderTest, UnusableReferencesGiveNoRecord)
{
    Builder b;
    b.H2BuildPredBlocks(At(1, 1), 0, 0, 2, 2, Ref(1), 0);       // beyond mRefCount
    b.H2BuildPredBlocks(At(1, 1), 0, 0, 2, 2, H2RefWord(0), 0);  // list not used
    // One absent chroma plane is enough to drop the whole partition, luma included.
    mPicture.mRefPlaneCr = nullptr;
    b.H2BuildPredBlocks(At(1, 1), 1, 0, 2, 2, Ref(0), 0);
    mLists[1].mRefEntries = nullptr;
    b.H2BuildPredBlocks(At(1, 1), 1, 0, 2, 2, Ref(0), 0);
    // The start bits claim a partition in both lists although no record was made; the cursors and
    // the piece mask must still stay zero.
    b.Finish(0x80008000u);
    EXPECT_EQ(0, b.mLumaCursor);
    EXPECT_EQ(0, b.mChromaCursor);
    EXPECT_EQ(0u, b.mPieceMask);
}

TEST_F(H2PredBlockBuilderTest, FieldRowsAndChromaOffsets)
{
    // Field views: doubled stride, a field of half the height.
    auto field = [&](int parity, bool mbaff) {
        // Macroblock row 1 is row 16 of the field, which is frame row 32 for a top field and 33
        // for a bottom field.
        return H2PredGeometry{mLists, 2 * kW, 1, kW, kH / 2, 1, 1, parity, mbaff};
    };
    struct Case {
        const char* name;
        int refParity;  // of the list entry
        int current;    // 1 top, 2 bottom
        bool mbaff;
        int refIdx;
        bool secondRow;
        // Added to the vertical chroma vector when the parities differ: -2 for a bottom field seen
        // from a top one, 2 for the reverse. Luma is unaffected.
        int dy;
    } const cases[] = {
        {"bottom reference, top picture", 2, 1, false, 0, true, -2},
        {"top reference, bottom picture", 1, 2, false, 0, false, 2},
        {"same parity", 2, 2, false, 0, true, 0},
        {"MBAFF top, refIdx 1: bottom field", 0, 1, true, 1, true, -2},
        {"MBAFF top, refIdx 0: top field", 0, 1, true, 0, false, 0},
        {"MBAFF bottom, refIdx 1: top field", 0, 2, true, 1, false, 2},
        {"MBAFF bottom, refIdx 0: bottom field", 0, 2, true, 0, true, 0},
    };
    for (const Case& k : cases) {
        // In the MBAFF cases the entry has parity 0 and the low bit of refIdx picks the field, 0
        // for the same parity and 1 for the opposite. That is why refIdx 1 is usable here with a
        // list of one entry.
        mEntries[0].mRefParity = k.refParity;
        Builder b;
        b.H2BuildPredBlocks(field(k.current, k.mbaff), 0, 0, 2, 2, Ref(k.refIdx), H2PackMv(0, 1));
        ASSERT_EQ(1, b.mChromaCursor) << k.name;
        // A bottom field begins one frame row down, which is kW bytes in luma and half of that in
        // chroma.
        const int row = k.secondRow ? kW : 0;
        EXPECT_EQ(mY.data() + row + 16 * 2 * kW + 16, b.mRecords[0].mLumaSrc) << k.name;
        // Chroma row (16 + ((mvy + dy) >> 2)) >> 1 of the field, its stride kW.
        const int chromaRow = (16 + ((1 + k.dy) >> 2)) >> 1;
        // With dy = -2 the vector 1 becomes -1, so the chroma row is (16 - 1) >> 1 = 7 with
        // fraction 7; with dy = 2 it is row 8 with fraction 3.
        EXPECT_EQ(mCb.data() + row / 2 + chromaRow * kW + 8, b.mRecords[0].mCbSrc) << k.name;
        EXPECT_EQ(uint32_t((1 + k.dy) & 7), (b.mRecords[0].mChromaWord >> 3) & 7) << k.name;
    }
}

}  // namespace
