// Luma motion vector prediction over hand-built motion maps: availability by
// sign and slice tag, the substitutions for C and B, the predictor rules,
// 16-bit wrap-around, P_Skip, and the direct-mode pieces.
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2MotionPrediction.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Motion = H2MotionPrediction<H2KernelConfig<H2KernelKind::CavlcP, H2PixelSink, H2ScalarOps>>;

// Maps of a picture of 3 x 3 macroblocks with a one-macroblock border, every
// word negative as a fresh picture's.
class H2MotionPredictionTest : public testing::Test {
protected:
    static constexpr int kW = 5;
    H2MotionPredictionTest()
    {
        for (int list = 0; list < 2; ++list) {
            mWords[list].assign(size_t(4 * kW * kW), kH2RefWordOutside);
            mMvs[list].assign(size_t(16 * kW * kW), 0x7FFF7FFFu);  // stale vectors
            mView.mRefWords[list] = mWords[list].data();
            mView.mMvs[list] = mMvs[list].data();
        }
        mView.mMotionWidth = kW;
    }
    // A decoded macroblock: every word refIdx (-1: intra) with the tag, every
    // vector mv.
    void Fill(int list, int mbX, int mbY, int tag, int refIdx, H2PackedMv mv)
    {
        const Motion::Place p = Motion::At(mView, mbX, mbY, tag);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                Motion::WordAt(p, list, x, y) = H2RefWord(((refIdx + 1) << 6) | tag);
                Motion::MvAt(p, list, x, y) = mv;
            }
    }
    // The current macroblock after its ref_idx parse and clearing.
    Motion::Place Current(int mbX, int mbY, int tag, int refIdx)
    {
        Fill(0, mbX, mbY, tag, refIdx, 0);
        Fill(1, mbX, mbY, tag, -1, 0);
        return Motion::At(mView, mbX, mbY, tag);
    }

    std::vector<H2RefWord> mWords[2];
    std::vector<H2PackedMv> mMvs[2];
    H2StructureView mView{};
};

TEST_F(H2MotionPredictionTest, BlockCoordinatesFollowTheBlockOrder)
{
    const int x[16] = {0, 1, 0, 1, 2, 3, 2, 3, 0, 1, 0, 1, 2, 3, 2, 3};
    const int y[16] = {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3};
    for (int blk = 0; blk < 16; ++blk) {
        EXPECT_EQ(x[blk], Motion::BlockX(blk)) << blk;
        EXPECT_EQ(y[blk], Motion::BlockY(blk)) << blk;
    }
}

TEST_F(H2MotionPredictionTest, PredictorPlusMvdWrapsToSixteenBits)
{
    Fill(0, 0, 1, 3, 0, H2PackMv(32767, -32768));
    const Motion::Place p = Current(1, 1, 3, 0);
    // A alone is available: B, C and D take its vector.
    const H2PackedMv predictor = Motion::Predict(p, 0, 0, 2, 2, 0);
    EXPECT_EQ(H2PackMv(32767, -32768), predictor);
    const H2PackedMv mv = Motion::AddMvd(predictor, 1, -1);
    EXPECT_EQ(-32768, H2MvX(mv));
    EXPECT_EQ(32767, H2MvY(mv));
    Motion::Store(p, 0, 0, 2, 2, mv);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mv, Motion::MvAt(p, 0, x, y));
    EXPECT_EQ(0u, Motion::MvAt(p, 1, 0, 0));
}

TEST_F(H2MotionPredictionTest, SliceStartingMidRowSeesNoNeighbour)
{
    // Row 0 and the left macroblock belong to the previous slice (tag 1).
    for (int x = 0; x < 3; ++x)
        Fill(0, x, 0, 1, 0, H2PackMv(12, -8));
    Fill(0, 0, 1, 1, 0, H2PackMv(20, 4));
    const Motion::Place p = Current(1, 1, 2, 0);
    EXPECT_EQ(0u, Motion::Predict(p, 0, 0, 2, 2, 0));
    // With the same tag the left macroblock's vector would be taken.
    const Motion::Place same = Current(1, 1, 1, 0);
    EXPECT_NE(0u, Motion::Predict(same, 0, 0, 2, 2, 0));
}

struct NeighbourCase {
    const char* name;
    int aRef, bRef, cRef, dRef;  // -2: not available (another slice), -1: intra
    int blkIdx, widthCode, heightCode, refIdx;
    H2PackedMv expected;
};

// Left (A, D for blocks of column 0) is macroblock (0, 1), above (B) (1, 0),
// above-right (C) (2, 0), above-left (D for the top row) (0, 0).
TEST_F(H2MotionPredictionTest, NeighbourRulesPickTheRightVector)
{
    const H2PackedMv va = H2PackMv(4, 1), vb = H2PackMv(-8, 2), vc = H2PackMv(16, 3), vd = H2PackMv(40, 40);
    const NeighbourCase cases[] = {
        {"only A available, other refIdx", 1, -2, -2, -2, 0, 2, 2, 0, va},
        {"B intra, A other refIdx: median of A, 0, 0", 1, -1, -2, -2, 0, 2, 2, 0, 0},
        {"single match on C", 1, 1, 0, 0, 0, 2, 2, 0, vc},
        {"C unavailable: D takes its place", 0, 0, -2, 1, 0, 2, 2, 1, vd},
        {"median of three matches", 0, 0, 0, 0, 0, 2, 2, 0, H2PackMv(4, 2)},
        {"16x8 first takes B of two matches", 0, 0, 1, 1, 0, 2, 1, 0, vb},
        {"8x16 first takes A of two matches", 0, 0, 1, 1, 0, 1, 2, 0, va},
        {"8x16 second takes C", 1, 0, 0, 1, 4, 1, 2, 0, vc},
        {"no match: median", 1, 1, 1, 1, 0, 2, 2, 0, H2PackMv(4, 2)},
    };
    for (const NeighbourCase& k : cases) {
        auto fill = [&](int mbX, int mbY, int ref, H2PackedMv mv) {
            Fill(0, mbX, mbY, ref == -2 ? 5 : 1, ref == -2 ? 0 : ref, ref == -1 ? 0 : mv);
        };
        fill(0, 1, k.aRef, va);
        fill(1, 0, k.bRef, vb);
        fill(2, 0, k.cRef, vc);
        fill(0, 0, k.dRef, vd);
        const Motion::Place p = Current(1, 1, 1, k.refIdx);
        EXPECT_EQ(k.expected, Motion::Predict(p, 0, k.blkIdx, k.widthCode, k.heightCode, k.refIdx)) << k.name;
    }
}

TEST_F(H2MotionPredictionTest, CInsideOrRightOfTheMacroblockIsNeverUsed)
{
    // The right macroblock (2, 1) is not decoded yet: its words are negative.
    Fill(0, 0, 1, 1, 1, H2PackMv(6, 6));  // left, refIdx 1: A and D of the second 16x8
    Motion::Place p = Current(1, 1, 1, 0);
    // Second 16x8 (blkIdx 8): B is the first partition's block, C lies right
    // and D (refIdx 1) stands in, so B is the single match.
    Motion::Store(p, 0, 0, 2, 1, H2PackMv(-4, 10));
    EXPECT_EQ(H2PackMv(-4, 10), Motion::Predict(p, 0, 8, 2, 1, 0));
    // blkIdx 3 of 4x4 partitions: C is blkIdx 4 (quadrant 1), written and with
    // the tag, yet decoded later; D (blkIdx 0) takes its place.
    Motion::Store(p, 0, 4, 0, 0, H2PackMv(100, 100));
    Motion::Store(p, 0, 0, 0, 0, H2PackMv(1, 1));
    Motion::Store(p, 0, 1, 0, 0, H2PackMv(2, 2));
    Motion::Store(p, 0, 2, 0, 0, H2PackMv(3, 3));
    EXPECT_EQ(H2PackMv(2, 2), Motion::Predict(p, 0, 3, 0, 0, 0));  // median of blk 2, 1, 0
}

TEST_F(H2MotionPredictionTest, PSkipZeroCases)
{
    // Top row: B lies in the border.
    Fill(0, 0, 0, 1, 0, H2PackMv(9, 9));
    EXPECT_EQ(0u, Motion::PSkip(Current(1, 0, 1, 0)));
    // A at refIdx 0 with (0, 0): zero whatever B holds.
    Fill(0, 0, 1, 1, 0, 0);
    Fill(0, 1, 0, 1, 0, H2PackMv(7, 7));
    EXPECT_EQ(0u, Motion::PSkip(Current(1, 1, 1, 0)));
    // B at refIdx 0 with (0, 0), A moving.
    Fill(0, 0, 1, 1, 0, H2PackMv(5, 5));
    Fill(0, 1, 0, 1, 0, 0);
    EXPECT_EQ(0u, Motion::PSkip(Current(1, 1, 1, 0)));
    // Neither: the 16x16 predictor (A, B, C all refIdx 0: median).
    Fill(0, 1, 0, 1, 0, H2PackMv(-3, 8));
    Fill(0, 2, 0, 1, 0, H2PackMv(1, 1));
    EXPECT_EQ(H2PackMv(1, 5), Motion::PSkip(Current(1, 1, 1, 0)));
    // A written by another slice: zero.
    Fill(0, 0, 1, 2, 0, H2PackMv(5, 5));
    EXPECT_EQ(0u, Motion::PSkip(Current(1, 1, 1, 0)));
}

TEST(H2MotionDirect, MinPositiveSortsNegativeLast)
{
    struct Case {
        int a, b, c, expected;
    } const cases[] = {{-1, -1, -1, -1}, {-1, 2, 1, 1}, {0, 3, -1, 0}, {5, -1, -1, 5}, {2, 2, 2, 2}};
    for (const Case& k : cases)
        EXPECT_EQ(k.expected, Motion::MinPositive(k.a, k.b, k.c)) << k.a << " " << k.b << " " << k.c;
}

TEST(H2MotionDirect, ColZeroNeedsRefIdxZeroAndSmallVector)
{
    EXPECT_TRUE(Motion::ColZero(1, H2PackMv(-1, 1)));
    EXPECT_TRUE(Motion::ColZero(1, 0));
    EXPECT_FALSE(Motion::ColZero(1, H2PackMv(2, 0)));
    EXPECT_FALSE(Motion::ColZero(1, H2PackMv(0, -2)));
    EXPECT_FALSE(Motion::ColZero(2, 0));
    EXPECT_FALSE(Motion::ColZero(0, 0));
}

TEST(H2MotionDirect, TemporalScalingAndVerticalConversion)
{
    const H2PackedMv mvCol = H2PackMv(-37, 21);
    H2PackedMv l0, l1;
    Motion::TemporalVectors(mvCol, 8192, l0, l1);  // DistScaleFactor 256
    EXPECT_EQ(mvCol, l0);
    EXPECT_EQ(0u, l1);
    Motion::TemporalVectors(mvCol, 0, l0, l1);
    EXPECT_EQ(0u, l0);
    EXPECT_EQ(H2PackMv(37, -21), l1);
    Motion::TemporalVectors(mvCol, 32 * 128, l0, l1);  // half: (128 x -37 + 128) >> 8 = -18
    EXPECT_EQ(H2PackMv(-18, 11), l0);
    EXPECT_EQ(H2PackMv(19, -10), l1);

    // Frame co-located, field current: halved toward zero.
    EXPECT_EQ(H2PackMv(7, -1), Motion::ScaleColVertical(H2PackMv(7, -3), 3, 1));
    EXPECT_EQ(H2PackMv(7, 2), Motion::ScaleColVertical(H2PackMv(7, 5), 3, 1));
    // Field co-located, frame current: doubled; like structures: unchanged.
    EXPECT_EQ(H2PackMv(7, -6), Motion::ScaleColVertical(H2PackMv(7, -3), 2, 0));
    EXPECT_EQ(H2PackMv(7, -3), Motion::ScaleColVertical(H2PackMv(7, -3), 1, 1));
    EXPECT_EQ(H2PackMv(7, -3), Motion::ScaleColVertical(H2PackMv(7, -3), 3, 0));
}

TEST(H2MotionDirect, QuadrantsMergeIntoTheLargestEqualBlocks)
{
    const H2PackedMv a = H2PackMv(1, 0), b = H2PackMv(2, 0);
    struct Case {
        H2PackedMv mv[2][4];
        uint32_t starts;
        int widthCode, heightCode;
    } const cases[] = {
        {{{a, a, a, a}, {b, b, b, b}}, 0x1, 1, 1},
        {{{a, a, b, b}, {0, 0, 0, 0}}, 0x5, 1, 0},
        {{{a, b, a, b}, {0, 0, 0, 0}}, 0x3, 0, 1},
        {{{a, a, a, a}, {a, b, a, b}}, 0x3, 0, 1},  // list 1 decides
        {{{a, a, a, b}, {0, 0, 0, 0}}, 0xF, 0, 0},
    };
    for (const Case& k : cases) {
        const Motion::Merge m = Motion::MergeQuadrant(k.mv, 2);
        EXPECT_EQ(k.starts, m.starts);
        EXPECT_EQ(k.widthCode, m.widthCode);
        EXPECT_EQ(k.heightCode, m.heightCode);
    }
}

TEST(H2MotionMbaff, NeighboursOfTheOtherKindAreConverted)
{
    struct Case {
        bool currentField;
        int refIdx, y;
        int expectedRefIdx, expectedY;
    } const cases[] = {
        {false, 3, 5, 1, 10},         // field neighbour into a frame macroblock
        {true, 1, -3, 2, -1},         // frame neighbour into a field macroblock
        {true, 0, 1, 0, 0},           // P_Skip's zero test sees vertical 0
        {false, 1, -1, 0, -2},        // refIdx 1 of a field counts as 0
        {true, -1, 0, -1, 0},         // unused stays unused
        {false, 2, 20000, 1, -25536}, // doubled in 16 bits
    };
    for (const Case& k : cases) {
        const Motion::Neighbour n =
            Motion::ConvertKind({k.refIdx, H2PackMv(7, k.y), true}, k.currentField);
        EXPECT_EQ(k.expectedRefIdx, n.refIdx) << k.refIdx << " " << k.y;
        EXPECT_EQ(H2PackMv(7, k.expectedY), n.mv) << k.refIdx << " " << k.y;
    }
}

alignas(16) constexpr int16_t kOnes[8] = {1, 1, 1, 1, 1, 1, 1, 1};

// Three views over one frame-organised store of a picture two pairs wide and
// two pairs high: the field views present every other row, with twice the
// width and their own border.
class H2MotionMbaffViews : public testing::Test {
protected:
    static constexpr int kW = 4;  // frame map width in macroblocks
    H2MotionMbaffViews()
    {
        // One extra macroblock row on top for the field views' borders.
        for (int list = 0; list < 2; ++list) {
            mWords[list].assign(size_t(4 * kW * 7), kH2RefWordOutside);
            mMvs[list].assign(size_t(16 * kW * 7), 0);
            H2RefWord* words = mWords[list].data() + 4 * kW;
            H2PackedMv* mvs = mMvs[list].data() + 16 * kW;
            mViews[0].mRefWords[list] = words;
            mViews[0].mMvs[list] = mvs;
            for (int p = 1; p <= 2; ++p) {
                mViews[p].mRefWords[list] = words - 4 * kW + 2 * kW * (p - 1);
                mViews[p].mMvs[list] = mvs - 16 * kW + 4 * kW * (p - 1);
            }
        }
        mViews[0].mMotionWidth = kW;
        mViews[1].mMotionWidth = mViews[2].mMotionWidth = 2 * kW;
        mViews[1].mFieldView = mViews[2].mFieldView = 1;
    }
    // Every word and vector of a macroblock in view k, as an MBAFF kernel
    // writes them (bit 5 for field macroblocks).
    void Fill(int k, int mbX, int row, int refIdx, H2PackedMv mv)
    {
        const Motion::Place p = Motion::At(mViews[k], mbX, row, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                Motion::WordAt(p, 0, x, y) = H2RefWord(((refIdx + 1) << 6) | ((k != 0) << 5) | 1);
                Motion::MvAt(p, 0, x, y) = mv;
            }
    }

    std::vector<H2RefWord> mWords[2];
    std::vector<H2PackedMv> mMvs[2];
    H2StructureView mViews[3]{};
};

TEST_F(H2MotionMbaffViews, FrameMacroblockSeesItsFieldCodedLeftPairConverted)
{
    // Pair 0 field-coded: top field refIdx 3, vertical 5; bottom field other.
    Fill(1, 0, 0, 3, H2PackMv(6, 5));
    Fill(2, 0, 0, 0, H2PackMv(-9, -9));
    // The frame macroblocks of pair 1 read A from the top field macroblock.
    for (int b = 0; b < 2; ++b) {
        const Motion::MbaffPlace m{mViews, 0, 1, b, 1};
        const Motion::Neighbour a = Motion::ReadMbaff(m, 0, -1, 0, true);
        ASSERT_TRUE(a.available) << b;
        EXPECT_EQ(1, a.refIdx) << b;
        EXPECT_EQ(H2PackMv(6, 10), a.mv) << b;
    }
}

TEST_F(H2MotionMbaffViews, FieldMacroblockSeesItsFrameCodedLeftPairConverted)
{
    Fill(0, 0, 0, 1, H2PackMv(2, -3));  // top frame macroblock
    Fill(0, 0, 1, 0, H2PackMv(8, 8));   // bottom frame macroblock
    // Both field macroblocks of pair 1 take A at row 0 from the top frame
    // macroblock, at row 8 from the bottom one.
    for (int k = 1; k <= 2; ++k) {
        const Motion::MbaffPlace m{mViews, k, 1, 0, 1};
        const Motion::Neighbour a = Motion::ReadMbaff(m, 0, -1, 0, true);
        ASSERT_TRUE(a.available) << k;
        EXPECT_EQ(2, a.refIdx) << k;
        EXPECT_EQ(H2PackMv(2, -1), a.mv) << k;
        const Motion::Neighbour lower = Motion::ReadMbaff(m, 0, -1, 8, true);
        EXPECT_EQ(0, lower.refIdx) << k;
        EXPECT_EQ(H2PackMv(8, 4), lower.mv) << k;
    }
    // The same kind is read as it is: a frame macroblock above its pair's
    // bottom one.
    const Motion::MbaffPlace bottom{mViews, 0, 0, 1, 1};
    const Motion::Neighbour b = Motion::ReadMbaff(bottom, 0, 0, -1, false);
    EXPECT_EQ(1, b.refIdx);
    EXPECT_EQ(H2PackMv(2, -3), b.mv);
}

// The positions of the neighbours in MBAFF pairs: B of bottom macroblocks,
// D in place of a C not decoded yet, and P_Skip's zero test on converted
// neighbours.
TEST_F(H2MotionMbaffViews, BottomMacroblocksFindBAndD)
{
    // Pair (1, 0) field-coded above pair (1, 1).
    Fill(1, 1, 0, 0, H2PackMv(1, 1));
    Fill(2, 1, 0, 0, H2PackMv(2, 2));
    // Frame pair (1, 1): its bottom macroblock takes B from its top one.
    Fill(0, 1, 2, 0, H2PackMv(3, 3));
    const Motion::MbaffPlace bottomFrame{mViews, 0, 1, 3, 1};
    EXPECT_EQ(H2PackMv(3, 3), Motion::ReadMbaff(bottomFrame, 0, 0, -1, false).mv);
    // Field pair (1, 1): its bottom macroblock takes B from the bottom field
    // macroblock above.
    const Motion::MbaffPlace bottomField{mViews, 2, 1, 1, 1};
    EXPECT_EQ(H2PackMv(2, 2), Motion::ReadMbaff(bottomField, 0, 0, -1, false).mv);

    // Its C, the top macroblock of the pair to the right, is not decoded
    // (negative words), so D takes its place: the last row of the left
    // pair's top macroblock.
    Fill(0, 0, 2, 1, H2PackMv(4, 4));  // left pair (0, 1), frame-coded
    Fill(0, 0, 3, 1, H2PackMv(5, 5));
    Motion::Neighbour a, b, c;
    Motion::Neighbours(bottomFrame, 0, 0, 4, a, b, c);
    EXPECT_EQ(H2PackMv(5, 5), a.mv);  // the left bottom macroblock
    EXPECT_EQ(H2PackMv(3, 3), b.mv);
    ASSERT_TRUE(c.available);
    EXPECT_EQ(H2PackMv(4, 4), c.mv) << "D: the left top macroblock's last row";
}

TEST_F(H2MotionMbaffViews, PSkipTestsConvertedNeighbours)
{
    // Pair (1, 0) frame-coded above pair (1, 1), which is field-coded.
    Fill(0, 1, 0, 0, H2PackMv(5, 5));
    Fill(0, 1, 1, 0, H2PackMv(5, 6));
    for (const int16_t y : {int16_t(1), int16_t(2)}) {
        // Left pair (0, 1) frame-coded: refIdx 0, vertical y.
        Fill(0, 0, 2, 0, H2PackMv(0, y));
        Fill(0, 0, 3, 0, H2PackMv(0, y));
        const Motion::MbaffPlace top{mViews, 1, 1, 1, 1};
        const H2PackedMv mv = Motion::PSkip(top);
        if (y == 1)
            EXPECT_EQ(0u, mv) << "vertical 1 halves to 0";
        else
            EXPECT_NE(0u, mv);
    }
    // A frame macroblock whose left pair is field-coded with refIdx 1 and a
    // zero vector: refIdx 0 after conversion, so P_Skip is (0, 0).
    Fill(0, 1, 2, 0, H2PackMv(9, 9));
    Fill(1, 0, 1, 1, 0);
    Fill(2, 0, 1, 1, 0);
    const Motion::MbaffPlace frame{mViews, 0, 1, 3, 1};
    EXPECT_EQ(0u, Motion::PSkip(frame));
}

// A frame co-located with MBAFF pairs: a field-coded pair is read as a field
// (rows 0, 0, 2, 2 by frame macroblocks, bottom rows for bottom field
// macroblocks or where the caller found the bottom field nearer); a frame
// pair as a frame.
TEST_F(H2MotionMbaffViews, ColocatedPairsOfAnMbaffFrame)
{
    for (int p = 1; p <= 2; ++p)
        mViews[p].mColRowOffset = -kW;
    // Pair (0, 0) field-coded: vector rows numbered per field macroblock.
    for (int k = 1; k <= 2; ++k) {
        const Motion::Place p = Motion::At(mViews[k], 0, 0, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                Motion::WordAt(p, 0, x, y) = H2RefWord((1 << 6) | (1 << 5) | 1);
                Motion::MvAt(p, 0, x, y) = H2PackMv(10 * k, y);
            }
    }
    // Pair (1, 0) frame-coded.
    for (int b = 0; b < 2; ++b) {
        const Motion::Place p = Motion::At(mViews[0], 1, b, 1);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                Motion::WordAt(p, 0, x, y) = H2RefWord((1 << 6) | 1);
                Motion::MvAt(p, 0, x, y) = H2PackMv(30 + b, y);
            }
    }
    const void* maps[4] = {mViews[0].mRefWords[0], mViews[0].mRefWords[1], mViews[0].mMvs[0], mViews[0].mMvs[1]};
    H2Colocated col{};
    col.mColMaps = maps;
    col.mColStructure = 3;
    auto rows = [&](int k, int mbX, int row, int bottomPair) {
        col.mColBottomPair = bottomPair;
        Motion::ColPlace c{};
        EXPECT_TRUE(Motion::ColAtMbaff(col, mViews[k], k, kW, mbX, row, c));
        std::vector<int> out;
        for (int y = 0; y < 4; ++y) {
            H2PackedMv mv;
            int list;
            Motion::ColBlock(c, 0, y, mv, list);
            out.push_back(100 * H2MvX(mv) + H2MvY(mv));
        }
        return std::pair{c.colField, out};
    };
    using Rows = std::vector<int>;
    // Frame macroblocks over the field-coded pair: the top field's rows 0, 0,
    // 1, 1 (top macroblock) and 2, 2, 3, 3 (bottom one); the bottom field's
    // when it is nearer.
    EXPECT_EQ(rows(0, 0, 0, 0), std::pair(true, Rows{1000, 1000, 1001, 1001}));
    EXPECT_EQ(rows(0, 0, 1, 0), std::pair(true, Rows{1002, 1002, 1003, 1003}));
    EXPECT_EQ(rows(0, 0, 0, 1), std::pair(true, Rows{2000, 2000, 2001, 2001}));
    // Field macroblocks over it: their own field.
    EXPECT_EQ(rows(1, 0, 0, 0), std::pair(true, Rows{1000, 1001, 1002, 1003}));
    EXPECT_EQ(rows(2, 0, 0, 1), std::pair(true, Rows{2000, 2001, 2002, 2003}));
    // Field macroblocks over the frame pair: rows 0 and 2 of each frame
    // macroblock, the same for both parities; frame macroblocks: their own.
    EXPECT_EQ(rows(1, 1, 0, 0), std::pair(false, Rows{3000, 3002, 3100, 3102}));
    EXPECT_EQ(rows(2, 1, 0, 0), std::pair(false, Rows{3000, 3002, 3100, 3102}));
    EXPECT_EQ(rows(0, 1, 1, 1), std::pair(false, Rows{3100, 3101, 3102, 3103}));
}

// Direct prediction over a co-located frame with the same layout.
class H2MotionDirectTest : public H2MotionPredictionTest {
protected:
    H2MotionDirectTest()
    {
        for (int list = 0; list < 2; ++list) {
            mColWords[list].assign(size_t(4 * kW * kW), H2RefWord(0));  // intra: neither list
            mColMvs[list].assign(size_t(16 * kW * kW), 0);
        }
        mColMapPointers[0] = mColWords[0].data();
        mColMapPointers[1] = mColWords[1].data();
        mColMapPointers[2] = mColMvs[0].data();
        mColMapPointers[3] = mColMvs[1].data();
        mCol.mColMaps = mColMapPointers;
        mCol.mColStructure = 3;
        mCol.mColRefKind = 0;
        for (int list = 0; list < 2; ++list) {
            mCol.mColToL0[list] = mColToL0;
            mCol.mColToL0Count[list] = 2;
        }
        mCol.mDistScale = mDistScale;
    }
    // Co-located block (x, y) of macroblock (mbX, mbY) in list: refIdx and vector.
    void SetCol(int list, int mbX, int mbY, int x, int y, int refIdx, H2PackedMv mv)
    {
        const ptrdiff_t wordRow = 2 * kW, mvRow = 4 * kW;
        mColWords[list][size_t(4 * kW * (mbY + 1) + 2 * (mbX + 1) + (y >> 1) * wordRow + (x >> 1))] =
            H2RefWord((refIdx + 1) << 6);
        mColMvs[list][size_t(16 * kW * (mbY + 1) + 4 * (mbX + 1) + y * mvRow + x)] = mv;
    }
    Motion::ColPlace Col(int mbX, int mbY)
    {
        Motion::ColPlace c{};
        EXPECT_TRUE(Motion::ColAt(mCol, mView, kW - 2, mbX, mbY, c));
        return c;
    }

    std::vector<H2RefWord> mColWords[2];
    std::vector<H2PackedMv> mColMvs[2];
    const void* mColMapPointers[4]{};
    int16_t mColToL0[2] = {1, 0};
    int16_t mDistScale[2] = {8192, 32 * 128};
    H2Colocated mCol{};
};

TEST_F(H2MotionDirectTest, SpatialWithoutNeighboursUsesRefIdxZeroAndZeroVectors)
{
    const Motion::Place p = Current(1, 1, 1, -1);
    const Motion::Spatial d = Motion::SpatialDirect(p, Col(1, 1), mCol, false, 0xF, kOnes);
    EXPECT_EQ(0, d.refIdx[0]);
    EXPECT_EQ(0, d.refIdx[1]);
    EXPECT_TRUE(d.uses[0] && d.uses[1]);
    for (int list = 0; list < 2; ++list) {
        EXPECT_EQ(H2RefWord(0x40 | 1 | 0x10), Motion::WordAt(p, list, 3, 3));
        EXPECT_EQ(0u, Motion::MvAt(p, list, 2, 1));
    }
    EXPECT_EQ(0x1u, d.merge[3].starts);
}

TEST_F(H2MotionDirectTest, SpatialColZeroZeroesOnlyStaticBlocks)
{
    // Neighbours in list 0 at refIdx 0 with (8, 8); list 1 unused by them.
    Fill(0, 0, 1, 1, 0, H2PackMv(8, 8));
    Fill(0, 1, 0, 1, 0, H2PackMv(8, 8));
    Fill(1, 0, 1, 1, -1, 0);
    Fill(1, 1, 0, 1, -1, 0);
    // A static co-located block at (1, 0), moving ones at (0, 0) and (2, 0);
    // the rest of quadrant 0 is static (refIdxCol 0, vector 0).
    SetCol(0, 1, 1, 0, 0, 0, H2PackMv(0, 2));
    SetCol(0, 1, 1, 1, 0, 0, H2PackMv(1, -1));
    SetCol(0, 1, 1, 2, 0, 0, H2PackMv(2, 0));
    const Motion::Place p = Current(1, 1, 1, -1);
    const Motion::Spatial d = Motion::SpatialDirect(p, Col(1, 1), mCol, false, 0xF, kOnes);
    EXPECT_EQ(0, d.refIdx[0]);
    EXPECT_EQ(-1, d.refIdx[1]);
    EXPECT_FALSE(d.uses[1]);
    EXPECT_EQ(0u, Motion::MvAt(p, 0, 1, 0));
    EXPECT_EQ(H2PackMv(8, 8), Motion::MvAt(p, 0, 2, 0));
    EXPECT_EQ(H2PackMv(8, 8), Motion::MvAt(p, 0, 0, 0));
    EXPECT_EQ(H2RefWord(0x40 | 1 | 0x10), Motion::WordAt(p, 0, 0, 0));
    EXPECT_EQ(H2RefWord(1 | 0x10), Motion::WordAt(p, 1, 0, 0));
    EXPECT_EQ(0u, Motion::MvAt(p, 0, 0, 1));
    EXPECT_EQ(0xFu, d.merge[0].starts);  // (8, 8) and three zeros: four 4x4 blocks
    // With direct_8x8_inference_flag quadrant 0 takes the moving corner
    // (0, 0) for all its blocks.
    const Motion::Place r = Current(1, 1, 1, -1);
    Motion::SpatialDirect(r, Col(1, 1), mCol, true, 0x1, kOnes);
    EXPECT_EQ(H2PackMv(8, 8), Motion::MvAt(r, 0, 1, 0));
    EXPECT_EQ(H2PackMv(8, 8), Motion::MvAt(r, 0, 1, 1));
    // A long-term co-located reference keeps the predictor.
    mCol.mColRefKind = 3;
    const Motion::Place q = Current(1, 1, 1, -1);
    Motion::SpatialDirect(q, Col(1, 1), mCol, false, 0xF, kOnes);
    EXPECT_EQ(H2PackMv(8, 8), Motion::MvAt(q, 0, 1, 0));
}

TEST_F(H2MotionDirectTest, TemporalOverIntraAndWithFullScale)
{
    const Motion::Place p = Current(1, 1, 1, -1);
    const Motion::ColPlace c = Col(1, 1);
    // Intra co-located quadrant 0: refIdxL0 0, both vectors 0.
    Motion::Merge m = Motion::TemporalQuadrant(p, c, mCol, 0, false, 0);
    EXPECT_EQ(H2RefWord(0x40 | 1 | 0x10), Motion::WordAt(p, 0, 0, 0));
    EXPECT_EQ(H2RefWord(0x40 | 1 | 0x10), Motion::WordAt(p, 1, 0, 0));
    EXPECT_EQ(0u, Motion::MvAt(p, 0, 1, 1));
    EXPECT_EQ(0u, Motion::MvAt(p, 1, 1, 1));
    EXPECT_EQ(0x1u, m.starts);
    // Quadrant 1 co-located with refIdxCol 0 (maps to refIdxL0 1, S = 32 x 128)
    // and quadrant 2 with refIdxCol 1 (refIdxL0 0, S = 8192).
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            SetCol(0, 1, 1, x, y, 0, H2PackMv(-40, 20));
    for (int y = 2; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            SetCol(0, 1, 1, x, y, 1, H2PackMv(-40 + x, 20));
    m = Motion::TemporalQuadrant(p, c, mCol, 0, false, 1);
    EXPECT_EQ(H2RefWord(0x80 | 1 | 0x10), Motion::WordAt(p, 0, 2, 0));
    EXPECT_EQ(H2PackMv(-20, 10), Motion::MvAt(p, 0, 3, 1));
    EXPECT_EQ(H2PackMv(20, -10), Motion::MvAt(p, 1, 3, 1));
    EXPECT_EQ(0x1u, m.starts);
    m = Motion::TemporalQuadrant(p, c, mCol, 0, false, 2);
    EXPECT_EQ(H2PackMv(-39, 20), Motion::MvAt(p, 0, 1, 2));
    EXPECT_EQ(0u, Motion::MvAt(p, 1, 1, 2));
    EXPECT_EQ(0x3u, m.starts);  // columns differ: two 4x8 blocks
    // With direct_8x8_inference_flag quadrant 2 takes the corner (0, 3).
    m = Motion::TemporalQuadrant(p, c, mCol, 0, true, 2);
    EXPECT_EQ(H2PackMv(-40, 20), Motion::MvAt(p, 0, 1, 2));
    EXPECT_EQ(0x1u, m.starts);
    // A refIdxCol without a list-0 counterpart: refIdxL0 0, S 0.
    mColToL0[1] = -1;
    Motion::TemporalQuadrant(p, c, mCol, 0, false, 2);
    EXPECT_EQ(0u, Motion::MvAt(p, 0, 0, 2));
    EXPECT_EQ(H2PackMv(40, -20), Motion::MvAt(p, 1, 0, 2));
}

TEST_F(H2MotionDirectTest, ColocatedAddressingOfFieldsAndNoPicture)
{
    // A bottom co-located field read from a field view: rows follow the top
    // field's by mMbStride words.
    mCol.mColStructure = 2;
    mView.mFieldView = 1;
    Motion::ColPlace c{};
    ASSERT_TRUE(Motion::ColAt(mCol, mView, 3, 0, 0, c));
    EXPECT_EQ(mColWords[0].data() + 4 * kW + 2 + 2 * 3, c.words[0]);
    EXPECT_EQ(mColMvs[1].data() + 16 * kW + 4 + 4 * 3, c.mvs[1]);
    EXPECT_EQ(1, c.s);
    // A field co-located with the frame view steps no row.
    mView.mFieldView = 0;
    ASSERT_TRUE(Motion::ColAt(mCol, mView, 3, 0, 0, c));
    EXPECT_EQ(0, c.s);
    mCol.mColMaps = nullptr;
    EXPECT_FALSE(Motion::ColAt(mCol, mView, 3, 0, 0, c));
}

}  // namespace
