// The deblocking filter's walk: calls that do nothing, boundary-strength
// counts per macroblock and edge kind, the motion thresholds, and damaged
// records and slice entries that must not read past the tables, on planes
// between guard pages with no margin.
#include "portable-core/decoderkernels/h264back/H2_DEBLOCK.h"
#include "portable-core/decoderkernels/h264common/H2DeblockMbInfo.h"
#include "portable-core/decoderkernels/h264common/H2DeblockTables.h"
#include "tests/support/GuardedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace {

// A 4x4-macroblock picture whose planes each fill exactly one page between
// guard pages (luma 64 x 64, chroma 32 rows of stride 128), grids and
// records for it, and tables that end at a guard page.
class H2DeblockRig {
public:
    static constexpr int kWidthInMbs = 4;
    static constexpr int kGrid = 2 * kWidthInMbs + 4;  // reference-index grid stride G

    H2DeblockRig()
        : mLuma(4096), mCb(4096), mCr(4096), mTables(sizeof(H2DeblockTables)), mInfo(size_t(kRecordStride) * 6),
          mRef0(size_t(kGrid) * 24), mRef1(mRef0.size()), mMv0(size_t(4 * kGrid) * 24), mMv1(mMv0.size())
    {
        std::memset(&mPicture, 0, sizeof(mPicture));
        mTablesRecord = reinterpret_cast<H2DeblockTables*>(mTables.End() - sizeof(H2DeblockTables));
        std::mt19937 random(3);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(mTablesRecord);
        for (size_t i = 0; i < sizeof(H2DeblockTables); ++i)
            bytes[i] = uint8_t(random());
        for (int i = 0; i < 76; ++i)
            mTablesRecord->chromaQpTable[i] = uint8_t(std::clamp(i - 12, 0, 51));
        for (GuardedMemory* plane : {&mLuma, &mCb, &mCr})
            for (uint8_t* p = plane->Begin(); p != plane->End(); ++p)
                *p = uint8_t(random());
        H2BackPlaneSet& set = mBuffers.planeSets[0];
        set.lumaBase = mLuma.Begin();
        set.cbBase = mCb.Begin();
        set.crBase = mCr.Begin();
        set.lumaStride = 64;
        set.chromaStride = set.crStride = 128;
        set.refIdxGridL0 = mRef0.data();
        set.refIdxGridL1 = mRef1.data();
        set.motionGridL0 = mMv0.data();
        set.motionGridL1 = mMv1.data();
        set.refIdxGridStride = kGrid;
        mBuffers.planeSets[1] = mBuffers.planeSets[2] = set;
        mPicture.frameBuffers = &mBuffers;
        mPicture.filterTables = mTablesRecord;
        mPicture.mbInfo = mInfo.data();
        mPicture.mbCount = 16;
        mPicture.widthInMbs = kWidthInMbs;
        mPicture.sliceCount = 1;
        mPicture.refPicIdsL0 = mIds;
        mPicture.refPicIdsL1 = mIds;
        mPicture.refPicCountL0 = mPicture.refPicCountL1 = 4;
        std::iota(mIds, mIds + 4, 100u);
        mPicture.sliceInfo[0] = {0, 0, 0x66};
    }

    H2BackPicture& Picture() { return mPicture; }
    H2DeblockTables& Tables() { return *mTablesRecord; }
    H2DeblockMbInfo& Info(int mbX, int mbY) { return mInfo[size_t((mbY + 1) * kRecordStride + mbX + 1)]; }
    void ForAll(const H2DeblockMbInfo& info)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                Info(x, y) = info;
    }
    // Reference-index and motion cells of 4x4 block (gx, gy) in picture 4x4 units.
    void SetBlock(int gx, int gy, int ref0, int ref1, uint32_t mv0, uint32_t mv1)
    {
        mRef0[size_t((2 * (gy >> 1) + 4) * kGrid + (gx >> 1) + 2)] = int16_t((ref0 + 1) << 6);
        mRef1[size_t((2 * (gy >> 1) + 4) * kGrid + (gx >> 1) + 2)] = int16_t((ref1 + 1) << 6);
        mMv0[size_t((gy + 4) * 4 * kGrid + gx + 4)] = mv0;
        mMv1[size_t((gy + 4) * 4 * kGrid + gx + 4)] = mv1;
    }
    std::vector<uint8_t> Samples() const
    {
        std::vector<uint8_t> all;
        for (const GuardedMemory* plane : {&mLuma, &mCb, &mCr})
            all.insert(all.end(), plane->Begin(), plane->End());
        return all;
    }
    std::vector<uint32_t> Counts() const { return {mPicture.bsCounts, mPicture.bsCounts + 5}; }
    uint32_t Total() const
    {
        uint32_t sum = 0;
        for (uint32_t c : mPicture.bsCounts)
            sum += c;
        return sum;
    }

private:
    static constexpr int kRecordStride = (kWidthInMbs + 3) & ~1;
    GuardedMemory mLuma, mCb, mCr, mTables;
    H2DeblockTables* mTablesRecord;
    std::vector<H2DeblockMbInfo> mInfo;
    std::vector<int16_t> mRef0, mRef1;
    std::vector<uint32_t> mMv0, mMv1;
    uint32_t mIds[4];
    H2BackPicture mPicture;
    H2BackFrameBuffers mBuffers{};
};

TEST(H2DeblockTest, SkipLevelAboveThreeOrNoMacroblocksChangesNothing)
{
    for (int variant = 0; variant < 3; ++variant) {
        H2DeblockRig rig;
        rig.ForAll({0xFFFF, 0x80 | 30, 0});
        if (variant == 0)
            rig.Picture().filterSkipLevel = 4;
        else
            rig.Picture().mbCount = variant == 1 ? 0 : -3;
        const std::vector<uint8_t> before = rig.Samples();
        VU_H2Deblock_FilterPicture(&rig.Picture());
        EXPECT_TRUE(rig.Samples() == before) << variant;
        EXPECT_EQ(rig.Total(), 0u) << variant;
    }
}

// Intra macroblocks: the first one filters no outer edge (8 segments at 0,
// 24 inner at 3); in the first row only the left edge is on, in the first
// column only the top one; elsewhere macroblock edges get 4 in a frame and,
// in a field picture, 3 on horizontal ones.
TEST(H2DeblockTest, IntraMacroblocksCountTheirStrengthsPerEdgeKind)
{
    for (bool field : {false, true}) {
        H2DeblockRig rig;
        rig.ForAll({0, 0x80 | 30, 0});
        rig.Picture().pictureFlags = field ? 1u << 5 : 0u;
        VU_H2Deblock_FilterPicture(&rig.Picture());
        // Off: first MB 8, first row 3 x 4 top, first column 3 x 4 left = 32.
        const uint32_t vertical4 = 12 * 4, horizontal = 12 * 4;
        EXPECT_EQ(rig.Counts(), (std::vector<uint32_t>{32, 0, 0, 16 * 24 + (field ? horizontal : 0),
                                                        vertical4 + (field ? 0 : horizontal)}))
            << field;
        EXPECT_EQ(rig.Total(), 16u * 32u);
    }
}

// filterIdc 1 and passed-over macroblocks add nothing; every other
// macroblock adds 32.
TEST(H2DeblockTest, EachFilteredMacroblockAddsThirtyTwoSegments)
{
    H2DeblockRig rig;
    rig.ForAll({0, 20, 0});
    rig.Picture().sliceCount = 2;
    rig.Picture().sliceInfo[1] = {0, 1, 0x66};
    rig.Info(1, 0).sliceIndex = 1;  // not filtered
    rig.Info(2, 2).sliceIndex = 7;  // passed over
    rig.Info(3, 3).sliceIndex = 200;
    VU_H2Deblock_FilterPicture(&rig.Picture());
    EXPECT_EQ(rig.Total(), 13u * 32u);
}

// Motion of block column 1 against columns 0 and 2 (edges 1 and 2): a horizontal
// difference of 4 gives bS 1 and of 3 gives 0; a vertical difference of 2
// gives 1 in a field macroblock and 0 in a frame one.
TEST(H2DeblockTest, MotionDifferencesAgainstTheThresholds)
{
    struct Case {
        uint32_t mv;
        bool fieldMb;
        uint32_t bs1;
    };
    const Case cases[] = {{4u << 16, false, 8}, {3u << 16, false, 0}, {2u, true, 8}, {2u, false, 0}, {3u, false, 0}};
    for (const Case& c : cases) {
        H2DeblockRig rig;
        rig.ForAll({0, uint8_t(20 | (c.fieldMb ? 0x40 : 0)), 0});
        rig.Picture().mbCount = 1;
        for (int gy = 0; gy < 4; ++gy)
            for (int gx = 0; gx < 4; ++gx)
                rig.SetBlock(gx, gy, 0, -1, gx == 1 ? c.mv : 0, 0);
        VU_H2Deblock_FilterPicture(&rig.Picture());
        EXPECT_EQ(rig.Picture().bsCounts[1], c.bs1) << c.mv << " " << c.fieldMb;
        EXPECT_EQ(rig.Total(), 32u);
    }
}

// Every byte value of qpFlags, of either byte of sliceBits and of
// filterOffsets filters without reading past the tables (they end at a
// guard page); slice counts above 256 read only the 256 entries.
TEST(H2DeblockTest, DamagedFieldsStayInsideTheTables)
{
    std::mt19937 random(9);
    for (int value = 0; value < 256; ++value)
        for (int field = 0; field < 4; ++field) {
            H2DeblockRig rig;
            H2DeblockMbInfo info{uint16_t(random()), uint8_t(random()), 0};
            H2DeblockSliceInfo slice{uint16_t(random()), uint8_t(random() % 3 == 0 ? 0 : random()), uint8_t(random())};
            if (field == 0)
                info.qpFlags = uint8_t(value);
            else if (field == 1)
                slice.sliceBits = uint16_t((slice.sliceBits & 0xFF00) | value);
            else if (field == 2)
                slice.sliceBits = uint16_t((slice.sliceBits & 0x00FF) | value << 8);
            else
                slice.filterOffsets = uint8_t(value);
            rig.ForAll(info);
            rig.Picture().sliceInfo[0] = slice;
            rig.Picture().sliceCount = field == 3 ? 1000 : 1;
            VU_H2Deblock_FilterPicture(&rig.Picture());
            ASSERT_EQ(rig.Total() % 32, 0u);
        }
}

}  // namespace
