// Inter prediction of whole macroblocks: random partitions, lists, reference
// indices and vectors go through the record builder, the fetch (copies,
// interpolation, joins) and the combination, and must equal a per-sample
// prediction by absolute position, for the default and the weighted paths.
#include "portable-core/decoderkernels/h264common/H2InterSamples.h"
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2PredBlockBuilder.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "tests/support/decoderkernels/h264host/CH2HostInterpolation.h"
#include "tests/support/decoderkernels/h264host/CH2HostInterpolationLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Config = H2KernelConfig<H2KernelKind::CavlcBSpatial, H2PixelSink, H2ScalarOps>;
using Builder = H2PredBlockBuilder<Config>;
using Samples = H2InterSamples<Config>;

// A rectangle of the macroblock with its motion. It starts at 4x4 block blkIdx and spans 4 <<
// widthCode by 4 << heightCode luma samples, so codes (2, 1) mean 16x8. A list that is not used
// carries refIdx -1 and vector 0, and the weight tables are indexed with that -1.
struct Partition {
    int blkIdx, widthCode, heightCode;
    bool uses[2];
    int refIdx[2];
    H2PackedMv mv[2];
};

// Predict produces a macroblock through the code under test, and Check recomputes it sample by
// sample from the same partitions and planes. The raw pointers set up in the constructor run from
// lists to entries to pictures to plane vectors, so those vectors must not be resized later.
class H2InterSamplesTest : public testing::Test {
protected:
    // Three by two macroblocks, which is why the tests draw mbX from 0..2 and mbY from 0..1. The
    // chroma planes are 24x16.
    static constexpr int kW = 48, kH = 32, kRefs = 2;
    H2InterSamplesTest()
    {
        // Pictures 0 and 1 serve list 0, pictures 2 and 3 serve list 1. The contents are
        // independent, so taking a block from the wrong list or index shows up as different
        // samples.
        for (int i = 0; i < 2 * kRefs; ++i) {
            for (int p = 0; p < 3; ++p) {
                mPlanes[i][p].resize(p == 0 ? kW * kH : kW * kH / 4);
                for (uint8_t& v : mPlanes[i][p])
                    v = uint8_t(mRandom());
            }
            mPictures[i] = {mPlanes[i][0].data(), mPlanes[i][1].data(), mPlanes[i][2].data()};
            mEntries[i] = {&mPictures[i], 0};
        }
        mLists[0] = {&mEntries[0], kRefs};
        mLists[1] = {&mEntries[kRefs], kRefs};
        CH2HostInterpolation::Install(mLuma, mChroma);
        // Filled once per fixture. Later macroblocks of the same test find the bytes of earlier
        // ones here, so a fetch must write each sample that the combination reads.
        mScratch.assign(4096, 0xEE);
    }

    // A random macroblock type with its partitions; pairMask for the
    // placeholders.
    std::vector<Partition> RandomMacroblock(bool bSlice, uint32_t& pairMask)
    {
        std::vector<Partition> parts;
        // Kind 0 uses list 0 only, 1 uses list 1 only, 2 uses both, so no partition is left
        // without a list. Outside B slices the kind is fixed at 0.
        auto uses = [&](Partition& p) {
            const int kind = bSlice ? int(mRandom() % 3) : 0;
            p.uses[0] = kind != 1;
            p.uses[1] = kind != 0;
            for (int l = 0; l < 2; ++l) {
                p.refIdx[l] = p.uses[l] ? int(mRandom() % kRefs) : -1;
                // Vectors are in quarter samples: 60 reaches 15 luma samples, and 600 reaches 150,
                // well past the edges of a 48x32 picture.
                const int range = mRandom() % 4 == 0 ? 600 : 60;
                p.mv[l] = p.uses[l] ? H2PackMv(int(mRandom() % (2 * range + 1)) - range,
                                               int(mRandom() % (2 * range + 1)) - range)
                                    : 0;
            }
        };
        const int type = int(mRandom() % 4);
        // Types 0 to 3 are 16x16, 16x8, 8x16 and four quadrants. The mask uses the bit numbering
        // of starts in Predict: 0x80808080 marks blkIdx 0 and 8 of both lists, 0x80008000 just
        // blkIdx 0 of both. These are the left members of the 8-wide pairs standing side by side.
        pairMask = type == 3 ? 0x80808080u : type == 2 ? 0x80008000u : 0;
        if (type < 3) {
            const int n = type == 0 ? 1 : 2;
            for (int i = 0; i < n; ++i) {
                Partition p{};
                // The second 16x8 partition starts at block 8, halfway down; the second 8x16 one
                // at block 4, halfway across.
                p.blkIdx = type == 0 ? 0 : type == 1 ? 8 * i : 4 * i;
                p.widthCode = type == 1 || type == 0 ? 2 : 1;
                p.heightCode = type == 2 || type == 0 ? 2 : 1;
                uses(p);
                parts.push_back(p);
            }
            return parts;
        }
        for (int q = 0; q < 4; ++q) {
            Partition quadrant{};
            // Lists and reference indices are drawn once per quadrant and shared by its
            // sub-partitions, since Predict stores a single reference word per quadrant and list.
            uses(quadrant);
            const int sub = int(mRandom() % 4);  // 8x8, 8x4, 4x8, 4x4
            // Block offsets inside the quadrant run left to right, then down: the second 8x4 lies
            // below the first (+2), the second 4x8 to its right (+1).
            const int offsets[4][4] = {{0}, {0, 2}, {0, 1}, {0, 1, 2, 3}};
            const int count = sub == 0 ? 1 : sub == 3 ? 4 : 2;
            for (int k = 0; k < count; ++k) {
                Partition p = quadrant;
                p.blkIdx = 4 * q + offsets[sub][k];
                p.widthCode = sub == 0 || sub == 1 ? 1 : 0;
                p.heightCode = sub == 0 || sub == 2 ? 1 : 0;
                // The first sub-partition keeps the quadrant's vector, possibly a far one; the
                // others get their own within 15 samples.
                for (int l = 0; l < 2; ++l)
                    if (p.uses[l] && k > 0)
                        p.mv[l] = H2PackMv(int(mRandom() % 121) - 60, int(mRandom() % 121) - 60);
                parts.push_back(p);
            }
        }
        return parts;
    }

    // The partition covering luma sample (x, y) of the macroblock.
    static const Partition& Covering(const std::vector<Partition>& parts, int x, int y)
    {
        // The partitions tile the macroblock without overlap, so for x and y in 0..15 the first
        // hit is the sole one and the fallback below is not reached.
        for (const Partition& p : parts) {
            const int bx = 4 * Builder::Motion::BlockX(p.blkIdx), by = 4 * Builder::Motion::BlockY(p.blkIdx);
            if (x >= bx && x < bx + (4 << p.widthCode) && y >= by && y < by + (4 << p.heightCode))
                return p;
        }
        return parts.front();
    }

    // Builds, fetches and combines one macroblock at (mbX, mbY) into out.
    void Predict(const std::vector<Partition>& parts, uint32_t pairMask, int mbX, int mbY, const H2WeightEntry& weights,
                 uint8_t* outY, uint8_t* outCb, uint8_t* outCr, H2RefWord (&words)[2][4])
    {
        // One bit per partition and used list, at 31 - (16 * list + blkIdx). A list 1 partition at
        // blkIdx 4 sets bit 11.
        uint32_t starts = 0;
        for (const Partition& p : parts)
            for (int l = 0; l < 2; ++l)
                if (p.uses[l])
                    starts |= 1u << (31 - (16 * l + p.blkIdx));
        const uint32_t holders = Builder::PlaceholderMask(starts, pairMask);
        for (int l = 0; l < 2; ++l)
            for (int q = 0; q < 4; ++q) {
                // The quadrant's top left sample is enough to find its reference index. The word
                // holds refIdx + 1 from bit 6 up: index 1 gives 0x80, an unused list gives 0.
                const Partition& p = Covering(parts, 8 * (q & 1), 8 * (q >> 1));
                words[l][q] = H2RefWord((p.refIdx[l] + 1) << 6);
            }
        const H2PredGeometry g{mLists, kW, 0, kW, kH, mbX, mbY, 0, false};
        Builder b;
        // Going from the top bit down visits list 0 before list 1 and blocks in ascending order
        // within each. Bit 11 decodes back to list 1, blkIdx 15 - 11 = 4.
        for (int bit = 31; bit >= 0; --bit) {
            const int list = bit < 16 ? 1 : 0, blkIdx = 15 - (bit & 15);
            // A placeholder is added at its own position in the order, before any later piece. The
            // second argument is 2 for the 16-row partitions of 8x16 and 1 for the 8-row
            // quadrants.
            if ((holders >> bit) & 1)
                b.AddPlaceholder(list, pairMask == 0x80008000u ? 2 : 1);
            if (!((starts >> bit) & 1))
                continue;
            // Partitions have distinct blkIdx values, so one matches. Its start bit was set only
            // for a used list, which makes mv[list] a real vector.
            for (const Partition& p : parts)
                if (p.blkIdx == blkIdx)
                    b.H2BuildPredBlocks(g, list, blkIdx, p.widthCode, p.heightCode, words[list][blkIdx >> 2],
                                        p.mv[list]);
        }
        // Finish runs once all pieces are in, and before the fetch reads the records and cursors.
        b.Finish(starts);
        const Samples::Starts s =
            Samples::H2FetchPredSamples(b.mRecords, b.mLumaEnd0, b.mLumaCursor, b.mChromaEnd0, b.mChromaCursor,
                                        mScratch.data(), mLuma, mChroma, kW, kW / 2, b.mDropped);
        const H2RefWord* wordMaps[2] = {words[0], words[1]};
        Samples::H2CombinePrediction(s, b.mPieceMask, b.mMixedChroma, weights, kRefs, wordMaps, 2, nullptr, outY, outCb,
                                     outCr, 16, 8, mHeld);
    }

    // Explicit weights with offsets for every pair; single-list pairs weigh
    // the unused list by 0. defaults: some pairs weigh exactly as the
    // default prediction does (copy or average), beside others that do not.
    std::vector<H2WeightPair> RandomPairs(int shift, int limit, bool defaults)
    {
        // Nine pairs, indexed by (r0 + 1) + (r1 + 1) * 3, where -1 stands for an unused list.
        // References 1 and 0 give 2 + 3 = 5; list 0 alone with reference 1 gives 2.
        std::vector<H2WeightPair> pairs((kRefs + 1) * (kRefs + 1));
        for (int r1 = -1; r1 < kRefs; ++r1)
            for (int r0 = -1; r0 < kRefs; ++r0) {
                H2WeightPair& pair = pairs[size_t((r0 + 1) + (r1 + 1) * (kRefs + 1))];
                // The six weights are walked as one array from the first member: even positions
                // belong to list 0, odd ones to list 1, two per plane. Weighted depends on the
                // same layout.
                int16_t* w = &pair.mWeight0Y;
                // With limit 64 the weights lie in -32..95, with limit 128 in -64..191.
                for (int i = 0; i < 6; ++i)
                    w[i] = (i & 1 ? r1 : r0) < 0 ? 0 : int16_t(int(mRandom() % (2 * limit)) - limit / 2);
                // Three signed 10-bit offsets, one per plane from the low bits up, each in
                // -512..511.
                pair.mWeightOffsets = uint32_t(mRandom()) & 0x3FFFFFFFu;
                if (defaults && mRandom() % 2 == 0) {
                    // Weighted halves the shifted sum, so a single list needs 2 << shift to come
                    // out as a copy, while two lists at 1 << shift give the rounded average.
                    for (int i = 0; i < 6; ++i)
                        w[i] = (i & 1 ? r1 : r0) < 0 ? 0 : int16_t((r0 < 0 || r1 < 0 ? 2 : 1) << shift);
                    pair.mWeightOffsets = 0;
                }
            }
        return pairs;
    }

    // The expected weighted sample of a partition from its pair.
    static int Weighted(const std::vector<H2WeightPair>& pairs, int shift, const int* s, const Partition& p, int plane)
    {
        const H2WeightPair& pair = pairs[size_t((p.refIdx[0] + 1) + (p.refIdx[1] + 1) * (kRefs + 1))];
        const int16_t* w = &pair.mWeight0Y + 2 * plane;
        // Moves the plane's 10 bits to the top and shifts back arithmetically to extend the sign:
        // 0x3FF becomes -1.
        const int o = int32_t(((pair.mWeightOffsets >> (10 * plane)) & 0x3FF) << 22) >> 22;
        // Shifting first and rounding in the next step equals (sum + (1 << shift)) >> (shift + 1).
        // Weights 32 and 32 with shift 5 and samples 10 and 13 give 736 >> 5 = 23, then 24 >> 1 =
        // 12.
        const int t = (w[0] * s[0] + w[1] * s[1]) >> shift;
        return std::clamp(((t + 1) >> 1) + o, 0, 255);
    }

    // The position is absolute in the plane and may lie outside it. Fractions are quarters for
    // luma and eighths for chroma.
    int Reference(int list, int refIdx, int plane, int x, int y, int fx, int fy) const
    {
        const auto& planes = mPlanes[kRefs * list + refIdx];
        if (plane == 0)
            return CH2HostInterpolation::LumaAt(planes[0].data(), kW, kW, kH, x, y, fx, fy);
        return CH2HostInterpolation::ChromaAt(planes[plane].data(), kW / 2, kW / 2, kH / 2, x, y, fx, fy);
    }

    // Every sample of the macroblock against the per-sample prediction;
    // weigh(list samples, pair of the partition, plane) forms the expected one.
    template <class Weigh>
    void Check(const std::vector<Partition>& parts, int mbX, int mbY, const uint8_t* outY, const uint8_t* outCb,
               const uint8_t* outCr, Weigh weigh, int round)
    {
        for (int plane = 0; plane < 3; ++plane) {
            const int n = plane == 0 ? 16 : 8;
            const uint8_t* out = plane == 0 ? outY : plane == 1 ? outCb : outCr;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    // A chroma sample follows the partition of the luma sample at twice its
                    // coordinates, so a 4x4 partition owns 2x2 chroma samples.
                    const Partition& p = plane == 0 ? Covering(parts, x, y) : Covering(parts, 2 * x, 2 * y);
                    int s[2] = {0, 0};
                    for (int l = 0; l < 2; ++l) {
                        if (!p.uses[l])
                            continue;
                        // The arithmetic shift rounds down and the mask keeps the fraction
                        // non-negative: -3 is luma sample -1 plus 1/4, and chroma sample -1 plus
                        // 5/8.
                        const int mvx = H2MvX(p.mv[l]), mvy = H2MvY(p.mv[l]);
                        s[l] = plane == 0 ? Reference(l, p.refIdx[l], 0, 16 * mbX + x + (mvx >> 2),
                                                      16 * mbY + y + (mvy >> 2), mvx & 3, mvy & 3)
                                          : Reference(l, p.refIdx[l], plane, 8 * mbX + x + (mvx >> 3),
                                                      8 * mbY + y + (mvy >> 3), mvx & 7, mvy & 7);
                    }
                    // A fatal assertion leaves Check alone, so callers running many rounds test
                    // HasFatalFailure to stop.
                    ASSERT_EQ(weigh(s, p, plane), out[n * y + x])
                        << "round " << round << " plane " << plane << " at " << x << ", " << y;
                }
        }
    }

    // The fixed seed makes runs repeatable; each test gets a new fixture and so starts from the
    // same planes.
    std::mt19937 mRandom{591};
    std::vector<uint8_t> mPlanes[2 * kRefs][3];
    H2RefPicture mPictures[2 * kRefs]{};
    H2RefEntry mEntries[2 * kRefs]{};
    H2RefList mLists[2]{};
    H2InterpFunction mLuma[32]{}, mChroma[32]{};
    std::vector<uint8_t> mScratch;
    Samples::PairLanes* mHeld = nullptr;  // lanes kept from macroblock to macroblock, or none
};

// The default pairs: (1, 1), (2, 0) and (0, 2), shift 0, for mixed-chroma
// macroblocks; no piece weighted.
std::vector<H2WeightPair> DefaultPairs(int n)
{
    std::vector<H2WeightPair> pairs(size_t((n + 1) * (n + 1)));
    for (int r1 = -1; r1 < n; ++r1)
        for (int r0 = -1; r0 < n; ++r0) {
            // An unused list weighs 0, and the other then weighs 2.
            const int16_t w0 = r0 < 0 ? 0 : r1 < 0 ? 2 : 1, w1 = r1 < 0 ? 0 : r0 < 0 ? 2 : 1;
            pairs[size_t((r0 + 1) + (r1 + 1) * (n + 1))] = {w0, w1, w0, w1, w0, w1, 0};
        }
    return pairs;
}

TEST_F(H2InterSamplesTest, DefaultPredictionOfRandomMacroblocks)
{
    const std::vector<H2WeightPair> pairs = DefaultPairs(kRefs);
    const H2WeightEntry weights{pairs.data(), 0, 0, 0, {}};
    for (int round = 0; round < 1500; ++round) {
        uint32_t pairMask;
        // Every fifth round is restricted to list 0, as in a P slice.
        const std::vector<Partition> parts = RandomMacroblock(round % 5 != 0, pairMask);
        const int mbX = int(mRandom() % 3), mbY = int(mRandom() % 2);
        uint8_t y[256], cb[64], cr[64];
        H2RefWord words[2][4];
        Predict(parts, pairMask, mbX, mbY, weights, y, cb, cr, words);
        Check(parts, mbX, mbY, y, cb, cr,
              [](const int* s, const Partition& p, int) {
                  return p.uses[0] && p.uses[1] ? (s[0] + s[1] + 1) >> 1 : p.uses[0] ? s[0] : s[1];
              },
              round);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(H2InterSamplesTest, WeightedPredictionOfRandomMacroblocks)
{
    for (int round = 0; round < 1000; ++round) {
        // Every fourth round uses weights large enough to need the 32-bit
        // path; every third mixes in pairs equal to the default prediction.
        const int shift = int(mRandom() % 7);
        const int limit = round % 4 == 0 ? 128 : 64;
        const std::vector<H2WeightPair> pairs = RandomPairs(shift, limit, round % 3 == 1);
        // Both shift fields get the same value because Weighted applies one shift to all three
        // planes.
        const H2WeightEntry weights{pairs.data(), int8_t(shift), int8_t(shift), 0xFFF, {}};
        uint32_t pairMask;
        const std::vector<Partition> parts = RandomMacroblock(true, pairMask);
        const int mbX = int(mRandom() % 3), mbY = int(mRandom() % 2);
        uint8_t y[256], cb[64], cr[64];
        H2RefWord words[2][4];
        Predict(parts, pairMask, mbX, mbY, weights, y, cb, cr, words);
        Check(parts, mbX, mbY, y, cb, cr,
              [&](const int* s, const Partition& p, int plane) { return Weighted(pairs, shift, s, p, plane); }, round);
        if (HasFatalFailure())
            return;
    }
}

// One weight table for a run of macroblocks, as in a slice: the lanes kept
// from a uniformly weighted macroblock must not serve a later one with
// another pair (the 16x16 ones change pairs often).
TEST_F(H2InterSamplesTest, WeightedMacroblocksOfOneTableKeepEachPairsLanes)
{
    for (int table = 0; table < 8; ++table) {
        const int shift = int(mRandom() % 7);
        const std::vector<H2WeightPair> pairs = RandomPairs(shift, table % 2 == 0 ? 128 : 64, table % 3 == 1);
        const H2WeightEntry weights{pairs.data(), int8_t(shift), int8_t(shift), 0xFFF, {}};
        // The lanes live as long as one table. Each table starts with a new object, so nothing
        // kept under the previous weights is carried over.
        Samples::PairLanes held;
        mHeld = &held;
        for (int round = 0; round < 200; ++round) {
            uint32_t pairMask;
            const std::vector<Partition> parts = RandomMacroblock(true, pairMask);
            const int mbX = int(mRandom() % 3), mbY = int(mRandom() % 2);
            uint8_t y[256], cb[64], cr[64];
            H2RefWord words[2][4];
            Predict(parts, pairMask, mbX, mbY, weights, y, cb, cr, words);
            // The round number passed on is unique over all tables: table 3, round 7 reports 607.
            Check(parts, mbX, mbY, y, cb, cr,
                  [&](const int* s, const Partition& p, int plane) { return Weighted(pairs, shift, s, p, plane); },
                  200 * table + round);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(H2InterSamplesTest, IntegerSixteenBySixteenInBothListsIsCopiedAndAveraged)
{
    H2InterpFunction luma[32], chroma[32];
    CH2HostInterpolationLog log(luma, chroma);
    // Replaces the functions installed by the constructor with the logging ones, so any
    // interpolation call made by Predict is recorded.
    std::copy(std::begin(luma), std::end(luma), std::begin(mLuma));
    std::copy(std::begin(chroma), std::end(chroma), std::begin(mChroma));
    const std::vector<H2WeightPair> pairs = DefaultPairs(kRefs);
    const H2WeightEntry weights{pairs.data(), 0, 0, 0, {}};
    // All components are multiples of 8, hence whole samples in chroma as well as luma; a 4 would
    // be a half sample in chroma. The list 0 block covers luma rows 18 to 33, two past the last
    // row, so the empty log also covers a block crossing the edge.
    const std::vector<Partition> parts = {{0, 2, 2, {true, true}, {0, 1}, {H2PackMv(-8, 8), H2PackMv(16, -8)}}};
    uint8_t y[256], cb[64], cr[64];
    H2RefWord words[2][4];
    Predict(parts, 0, 1, 1, weights, y, cb, cr, words);
    EXPECT_TRUE(log.Calls().empty());
    Check(parts, 1, 1, y, cb, cr, [](const int* s, const Partition&, int) { return (s[0] + s[1] + 1) >> 1; }, 0);
}

TEST_F(H2InterSamplesTest, PiecesWithoutUsableReferencePredict128)
{
    const std::vector<H2WeightPair> pairs = DefaultPairs(kRefs);
    const H2WeightEntry weights{pairs.data(), 0, 0, 0, {}};
    mLists[0].mRefCount = 1;  // refIdx 1 of list 0 is beyond the list
    // 8x16: the left partition from the missing reference, the right one
    // from refIdx 0.
    const std::vector<Partition> parts = {{0, 1, 2, {true, false}, {1, -1}, {H2PackMv(4, 4), 0}},
                                          {4, 1, 2, {true, false}, {0, -1}, {H2PackMv(-3, 5), 0}}};
    uint8_t y[256], cb[64], cr[64];
    H2RefWord words[2][4];
    Predict(parts, 0x80008000u, 1, 1, weights, y, cb, cr, words);
    for (int row = 0; row < 16; ++row)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(128, y[16 * row + x]) << x << ", " << row;
    // The right half still comes from its reference.
    const int expected = Reference(0, 0, 0, 16 + 8 + (-3 >> 2), 16 + (5 >> 2), -3 & 3, 5 & 3);
    EXPECT_EQ(expected, y[8]);
}

TEST_F(H2InterSamplesTest, EqualExplicitWeightsGiveTheDefaultAverage)
{
    // (32, 32), shift 5, offset 0 on every pair.
    std::vector<H2WeightPair> pairs((kRefs + 1) * (kRefs + 1));
    // By the formula in Weighted, (32 * a + 32 * b) >> 5 is a + b, and the final rounding makes it
    // (a + b + 1) >> 1, the default average.
    for (H2WeightPair& p : pairs)
        p = {32, 32, 32, 32, 32, 32, 0};
    const H2WeightEntry weighted{pairs.data(), 5, 5, 0xFFF, {}};
    const std::vector<H2WeightPair> defaults = DefaultPairs(kRefs);
    const H2WeightEntry plain{defaults.data(), 0, 0, 0, {}};
    const std::vector<Partition> parts = {{0, 2, 2, {true, true}, {1, 0}, {H2PackMv(-9, 6), H2PackMv(13, -7)}}};
    uint8_t y0[256], cb0[64], cr0[64], y1[256], cb1[64], cr1[64];
    H2RefWord words[2][4];
    // Both calls use the same partitions and position, so only the weight entry differs; the
    // second overwrites words.
    Predict(parts, 0, 2, 0, weighted, y0, cb0, cr0, words);
    Predict(parts, 0, 2, 0, plain, y1, cb1, cr1, words);
    EXPECT_EQ(0, std::memcmp(y0, y1, 256));
    EXPECT_EQ(0, std::memcmp(cb0, cb1, 64));
    EXPECT_EQ(0, std::memcmp(cr0, cr1, 64));
}

}  // namespace
