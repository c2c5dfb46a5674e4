// The host's interpolation functions through the prediction block records
// against interpolation by absolute position with clipped coordinates: every
// edge rule of the records must reproduce the clipped reads, for vectors far
// outside the picture too. The logging table records what it is given.
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2PredBlockBuilder.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "tests/support/decoderkernels/h264host/CH2HostInterpolation.h"
#include "tests/support/decoderkernels/h264host/CH2HostInterpolationLog.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Builder = H2PredBlockBuilder<H2KernelConfig<H2KernelKind::CavlcP, H2PixelSink, H2ScalarOps>>;

// A 48-sample wide plane of kH rows (16: lower than a block's reach from the
// top, as in a 16x16 picture or a field of a 32-row frame).
class H2HostInterpolationTest : public testing::TestWithParam<int> {
protected:
    // Three macroblocks, so mbX 0..2 puts blocks at the left edge, in the middle and at the right
    // edge.
    static constexpr int kW = 48;
    // Must be declared before the planes: members are initialised in declaration order, and the
    // constructor sizes mY, mCb and mCr from it.
    const int kH = GetParam();
    H2HostInterpolationTest() : mY(kW * kH), mCb(kW * kH / 4), mCr(kW * kH / 4)
    {
        // With random samples a read that is one position off almost always gives a different
        // value; the fixed seed keeps the data the same in each run.
        for (auto* plane : {&mY, &mCb, &mCr})
            for (uint8_t& v : *plane)
                v = uint8_t(mRandom());
        mPicture = {mY.data(), mCb.data(), mCr.data()};
        mEntry = {&mPicture, 0};
        mLists[0] = {&mEntry, 1};
        mLists[1] = {nullptr, 0};
    }
    H2PredGeometry At(int mbX, int mbY) const { return {mLists, kW, 0, kW, kH, mbX, mbY, 0, false}; }

    std::mt19937 mRandom{59};
    std::vector<uint8_t> mY, mCb, mCr;
    H2RefPicture mPicture{};
    H2RefEntry mEntry{};
    H2RefList mLists[2]{};
};

TEST_P(H2HostInterpolationTest, RecordsReproduceClippedReadsAtEveryEdge)
{
    for (int round = 0; round < 3000; ++round) {
        const int mbX = int(mRandom() % 3), mbY = int(mRandom() % (kH / 16));
        const int widthCode = int(mRandom() % 3), heightCode = int(mRandom() % 3);
        // Vectors mostly near the picture, sometimes far outside it.
        const int range = round % 4 == 0 ? 2000 : 200;
        // Spread over -range..range quarter samples: 200 reaches 50 samples away, 2000 reaches
        // 500, about ten times the plane's width.
        const int mvx = int(mRandom() % (2 * range + 1)) - range, mvy = int(mRandom() % (2 * range + 1)) - range;
        Builder b;
        b.H2BuildPredBlocks(At(mbX, mbY), 0, 0, widthCode, heightCode, H2RefWord(1 << 6), H2PackMv(mvx, mvy));
        const int wPart = 4 << widthCode, hPart = 4 << heightCode;
        // A luma record covers at most 8x8 samples, so a 16x16 partition gives four records, 8x16
        // two and 4x8 one.
        const int columns = wPart == 16 ? 2 : 1, w = wPart >= 8 ? 8 : 4, rows = hPart == 16 ? 8 : hPart;
        ASSERT_EQ(columns * (hPart == 16 ? 2 : 1), b.mLumaCursor);
        for (int i = 0; i < b.mLumaCursor; ++i) {
            uint8_t out[64];
            CH2HostInterpolation::Luma(out, &b.mRecords[i], kW);
            // The shift rounds down and the mask is never negative, so the two fit together for
            // negative vectors: -71 is -18 whole samples and fraction 1, as 4 * -18 + 1 = -71.
            const int x0 = 16 * mbX + 8 * (i % columns) + (mvx >> 2), y0 = 16 * mbY + 8 * (i / columns) + (mvy >> 2);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(CH2HostInterpolation::LumaAt(mY.data(), kW, kW, kH, x0 + x, y0 + y, mvx & 3, mvy & 3),
                              out[8 * y + x])
                        << "round " << round << " record " << i << " at " << x << ", " << y << " mv " << mvx << ", " << mvy;
        }
        // Chroma needs one record for the whole partition, at most 8x8 samples a plane. Cr lies
        // 256 bytes after Cb in the output, with rows 8 bytes apart.
        ASSERT_EQ(1, b.mChromaCursor);
        uint8_t out[512];
        CH2HostInterpolation::Chroma(out, &b.mRecords[0], kW / 2);
        // The chroma planes have half the size, so the same vector counts eighths of a sample
        // there.
        const int xc0 = 8 * mbX + (mvx >> 3), yc0 = 8 * mbY + (mvy >> 3);
        for (int plane = 0; plane < 2; ++plane)
            for (int y = 0; y < hPart / 2; ++y)
                for (int x = 0; x < wPart / 2; ++x)
                    ASSERT_EQ(CH2HostInterpolation::ChromaAt((plane ? mCr : mCb).data(), kW / 2, kW / 2, kH / 2, xc0 + x,
                                                             yc0 + y, mvx & 7, mvy & 7),
                              out[256 * plane + 8 * y + x])
                        << "round " << round << " chroma " << plane << " at " << x << ", " << y << " mv " << mvx << ", "
                        << mvy;
    }
}

TEST_P(H2HostInterpolationTest, IndexesFollowFractionsAndClamps)
{
    // The luma index is the x fraction plus 4 times the y fraction, plus 16 for 0x400; the bits of
    // 0x140 must not count. Chroma only tells zero from non-zero fractions: 1 for x, 2 for y, 4
    // for 0x400, so fractions 5 and 7 give 3.
    EXPECT_EQ(0, CH2HostInterpolation::LumaIndex(0x140));
    EXPECT_EQ(1 + 4 * 2, CH2HostInterpolation::LumaIndex(0x01 | (2 << 3)));
    EXPECT_EQ(16 + 3, CH2HostInterpolation::LumaIndex(0x403));
    EXPECT_EQ(0, CH2HostInterpolation::ChromaIndex(0x280));
    EXPECT_EQ(3, CH2HostInterpolation::ChromaIndex(0x05 | (7 << 3)));
    EXPECT_EQ(4 + 2, CH2HostInterpolation::ChromaIndex(0x400 | (1 << 3)));
}

TEST_P(H2HostInterpolationTest, LogRecordsEveryCallAndCountsWrongIndexes)
{
    H2InterpFunction luma[32], chroma[32];
    CH2HostInterpolationLog log(luma, chroma);
    EXPECT_EQ(nullptr, luma[0]);
    EXPECT_EQ(nullptr, chroma[0]);
    EXPECT_EQ(nullptr, chroma[8]);
    Builder b;
    // Clamped left, fractional.
    b.H2BuildPredBlocks(At(0, 1), 0, 0, 1, 1, H2RefWord(1 << 6), H2PackMv(-71, 2));
    // The vector -71 starts the block 18 samples left of the plane with fraction 1, and 2 is y
    // fraction 2: 16 + 1 + 8 = 25. In chroma both fractions are non-zero, hence 4 + 1 + 2 = 7.
    const int lumaIndex = CH2HostInterpolation::LumaIndex(b.mRecords[0].mLumaWord);
    const int chromaIndex = CH2HostInterpolation::ChromaIndex(b.mRecords[0].mChromaWord);
    EXPECT_EQ(16 + 1 + 4 * 2, lumaIndex);
    EXPECT_EQ(4 + 1 + 2, chromaIndex);
    uint8_t area[1024];
    // The mismatch count is reached through the class and not through the log object, so it must
    // start from zero here.
    CH2HostInterpolation::ResetMismatches();
    EXPECT_EQ(area + 64, luma[lumaIndex](area, &b.mRecords[0], kW));
    EXPECT_EQ(area + 32, chroma[chromaIndex](area, &b.mRecords[0], kW / 2));
    EXPECT_EQ(0, CH2HostInterpolation::Mismatches());
    // The record's word asks for entry 25, so this call counts as a mismatch, but it is still
    // logged: three calls below.
    luma[1](area, &b.mRecords[0], kW);  // the wrong entry
    EXPECT_EQ(1, CH2HostInterpolation::Mismatches());
    ASSERT_EQ(3u, log.Calls().size());
    EXPECT_FALSE(log.Calls()[0].chroma);
    EXPECT_EQ(lumaIndex, log.Calls()[0].index);
    EXPECT_EQ(b.mRecords[0].mLumaWord, log.Calls()[0].block.mLumaWord);
    EXPECT_EQ(kW, log.Calls()[0].stride);
    EXPECT_TRUE(log.Calls()[1].chroma);
    EXPECT_EQ(kW / 2, log.Calls()[1].stride);
}

INSTANTIATE_TEST_SUITE_P(Heights, H2HostInterpolationTest, testing::Values(32, 16));

}  // namespace
