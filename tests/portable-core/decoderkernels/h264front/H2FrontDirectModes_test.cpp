// Direct prediction and the B macroblock layer of the front end on small
// hand-made CAVLC B slices: one macroblock of a 3x2 picture whose neighbours
// and co-located picture the test writes. Temporal direct scales co-located
// vectors in 32 bits (components beyond +-2048 included) and converts their
// vertical parts between frames and fields; spatial direct takes the
// neighbours' smallest reference index and the co-located zero test; a
// missing co-located picture leaves the direct quadrants without motion; an
// 8x16 macroblock of two lists gets one placeholder record per list.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264common/H2MotionPrediction.h"
#include "portable-core/decoderkernels/h264common/H2PredBlock.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostSyntaxWriter.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 3, kHeight = 2;
constexpr uint32_t kTag = 5;

struct Mv {
    int32_t x, y;
};
H2PackedMv Pack(Mv v) { return H2PackMv(v.x, v.y); }

class H2FrontDirectModes : public testing::Test {
protected:
    // A CAVLC B slice of one macroblock: column 1 of the last row of the
    // frame, or of the top field's only row; syntax writes its data.
    H2HostPreparedSlice Slice(H2KernelKind kind, bool field, const std::function<void(CH2HostSyntaxWriter&)>& syntax)
    {
        CKernelBitWriter bits;
        CH2HostSyntaxWriter writer(bits);
        syntax(writer);
        writer.TrailingBits();
        const int rows = field ? 1 : kHeight;
        H2HostPreparedSlice slice =
            CH2SingleSliceRig::IntraSlice(kWidth, rows, bits.Bytes(), int32_t(bits.Bytes().size() * 8), 26);
        slice.kind = kind;
        slice.view = field ? 1 : 0;
        if (field)
            slice.flags |= kH2FlagFieldPicture;
        slice.mbAddr = (rows - 1) * kWidth + 1;
        slice.endMbAddr = slice.mbAddr + 1;
        slice.sliceTag = kTag;
        return slice;
    }

    // Every macroblock of a structure of the co-located picture: both lists'
    // entries and vectors, the vector by 4x4 block within the macroblock.
    void FillColocated(const std::function<Mv(int list, int x4, int y4)>& mv, int16_t word0, int16_t word1)
    {
        H2StructureView& view = mColPicture.View(0);
        const ptrdiff_t w = view.mMotionWidth;
        for (int list = 0; list < 2; ++list) {
            for (int y = 0; y < 2 * kHeight; ++y)
                for (int x = 0; x < 2 * kWidth; ++x)
                    view.mRefWords[list][(y + 2) * 2 * w + x + 2] = list == 0 ? word0 : word1;
            for (int y = 0; y < 4 * kHeight; ++y)
                for (int x = 0; x < 4 * kWidth; ++x)
                    view.mMvs[list][(y + 4) * 4 * w + x + 4] = Pack(mv(list, x & 3, y & 3));
        }
        mMotion = {view.mRefWords[0], view.mRefWords[1], reinterpret_cast<const int32_t*>(view.mMvs[0]),
                   reinterpret_cast<const int32_t*>(view.mMvs[1])};
    }

    // The direct-mode records of every structure: the co-located planes,
    // list-0 blocks with refIdxCol 0 mapping to refIdxL0 0, one factor.
    void Direct(CH2FrontSliceRig& rig, int32_t colStructure, int16_t distScale, int32_t colZeroBlocked = 0,
                bool colocated = true)
    {
        mDistScale[0] = distScale;
        for (int k = 0; k < 3; ++k) {
            H2DirectModeInfo& info = rig.DirectInfo(k);
            info.colocated = colocated ? &mMotion : nullptr;
            info.colStructure = colStructure;
            info.colZeroBlocked = colZeroBlocked;
            info.colMaps[0] = {mMap, 1};
            info.colMaps[1] = {mMap, 1};
            info.distScaleFactors = mDistScale;
        }
    }

    // Macroblock (mbX, mbY) of the current frame: list's four entries and
    // sixteen vectors.
    static void SetNeighbour(CH2FrontSliceRig& rig, int mbX, int mbY, int list, int16_t word, Mv mv)
    {
        H2StructureView& view = rig.Picture().View(0);
        const ptrdiff_t w = view.mMotionWidth;
        for (int k = 0; k < 4; ++k)
            view.mRefWords[list][(2 * mbY + 2 + (k >> 1)) * 2 * w + 2 * mbX + 2 + (k & 1)] = word;
        for (int k = 0; k < 16; ++k)
            view.mMvs[list][(4 * mbY + 4 + (k >> 2)) * 4 * w + 4 * mbX + 4 + (k & 3)] = Pack(mv);
    }

    // The macroblock's sixteen vectors of list, raster order.
    static std::vector<H2PackedMv> Vectors(CH2FrontSliceRig& rig, const H2HostPreparedSlice& slice, int list)
    {
        std::vector<H2PackedMv> out;
        const int row = slice.view == 0 ? kHeight - 1 : 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                out.push_back(rig.Picture().Mv(slice.view, list, 4 + x, 4 * row + y));
        return out;
    }
    static H2RefWord Word(CH2FrontSliceRig& rig, const H2HostPreparedSlice& slice, int list, int q)
    {
        const int row = slice.view == 0 ? kHeight - 1 : 0;
        return rig.Picture().RefWord(slice.view, list, 2 + (q & 1), 2 * row + (q >> 1));
    }

    // The motion records of the only macroblock: luma ones, then how many of
    // the chroma ones before and after the first list-1 chroma record are
    // placeholders with chroma word pattern.
    struct Motion {
        int lumaRecords;
        int placeholders[2];
        uint32_t flags;
    };
    static Motion Records(CH2FrontSliceRig& rig, uint32_t pattern)
    {
        const H2MacroblockRecord* record = rig.Reader().Peek();
        EXPECT_NE(record, nullptr);
        if (record == nullptr)
            return {};
        const uint8_t* first = rig.MotionRing().base;
        Motion out{int((record->mcLumaEnd - first) / 32), {0, 0}, record->flags};
        for (const uint8_t* at = first; at < record->mcChromaEnd; at += 32) {
            const auto* block = reinterpret_cast<const H2PredBlock*>(at);
            if (block->mCbSrc == nullptr && block->mCrSrc == nullptr && block->mChromaWord == pattern)
                ++out.placeholders[at < record->mcList1Chroma ? 0 : 1];
        }
        return out;
    }

    CH2HostPicture mColPicture{kWidth, kHeight};
    H2ColocatedMotion mMotion{};
    int16_t mMap[1] = {0};
    int16_t mDistScale[1] = {8192};
};

// B_Skip: a skip run of one, nothing after it.
void Skip(CH2HostSyntaxWriter& w) { w.Ue(1); }

struct TemporalCase {
    const char* name;
    bool field;            // the current picture is a top field
    int32_t colStructure;  // 1 top field, 3 frame
    int16_t entry;         // 32 x DistScaleFactor
    Mv mvCol, mvL0, mvL1;
};

TEST_F(H2FrontDirectModes, TemporalDirectScalesColocatedVectors)
{
    const TemporalCase cases[] = {
        {"DistScaleFactor -1024", false, 3, -32768, {4, 4}, {-16, -16}, {-20, -20}},
        // The 16-bit product of the literal form wraps for 3000.
        {"horizontal 3000 at 128", false, 3, 32 * 128, {3000, 0}, {1500, 0}, {-1500, 0}},
        {"large negative at 200", false, 3, 32 * 200, {-8000, 100}, {-6250, 78}, {1750, -22}},
        {"equal order", false, 3, 8192, {-8192, 511}, {-8192, 511}, {0, 0}},
        {"frame over a field", false, 1, 8192, {5, 3}, {5, 6}, {0, 0}},
        {"field over a frame, -3", true, 3, 8192, {5, -3}, {5, -1}, {0, 0}},
        {"field over a frame, 3", true, 3, 8192, {5, 3}, {5, 1}, {0, 0}},
        // Any structure of 3 or more is a frame, any other a top field.
        {"frame over structure 4", false, 4, 8192, {5, 3}, {5, 3}, {0, 0}},
        {"field over structure 7", true, 7, 8192, {5, -3}, {5, -1}, {0, 0}},
        {"frame over structure 0", false, 0, 8192, {5, 3}, {5, 6}, {0, 0}},
    };
    for (const TemporalCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        for (bool vector : {false, true}) {
            if (vector && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
                continue;
            CNoxCpuFeatureOverride cpu(vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
            const H2HostPreparedSlice slice = Slice(H2KernelKind::CavlcBTemporal, tc.field, Skip);
            FillColocated([&](int list, int, int) { return list == 0 ? tc.mvCol : Mv{77, 77}; }, 1 << 6, 0);
            CH2FrontSliceRig rig(kWidth, kHeight);
            rig.Start(slice);
            Direct(rig, tc.colStructure, tc.entry);
            // A field's planes begin one macroblock row of the frame store
            // later than the frame's, where the co-located planes begin.
            if (tc.field)
                rig.Context().picture->planeSets[1].colocatedOffset = -rig.Picture().MbStride();
            ASSERT_EQ(rig.Resume(), slice.endMbAddr);
            for (H2PackedMv v : Vectors(rig, slice, 0))
                EXPECT_EQ(v, Pack(tc.mvL0));
            for (H2PackedMv v : Vectors(rig, slice, 1))
                EXPECT_EQ(v, Pack(tc.mvL1));
            for (int q = 0; q < 4; ++q) {
                EXPECT_EQ(Word(rig, slice, 0, q), H2RefWord((1 << 6) | 0x10 | kTag));
                EXPECT_EQ(Word(rig, slice, 1, q), H2RefWord((1 << 6) | 0x10 | kTag));
            }
            // Equal vectors: one 8x8 block per quadrant and list.
            EXPECT_EQ(Records(rig, 0).lumaRecords, 8);
        }
    }
}

// The co-located vectors are scaled by the multipliers the host put in the
// tables and the left cache, whatever they hold: here (-1 AND 2) OR 4 = 6
// in the vertical lanes and 4 in the horizontal ones, halved: x 3 and x 2.
TEST_F(H2FrontDirectModes, TemporalDirectScalesByTheHostsMultipliers)
{
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector" : "scalar");
        if (vector && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            continue;
        CNoxCpuFeatureOverride cpu(vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
        const H2HostPreparedSlice slice = Slice(H2KernelKind::CavlcBTemporal, false, Skip);
        FillColocated([&](int list, int, int) { return list == 0 ? Mv{10, -4} : Mv{77, 77}; }, 1 << 6, 0);
        CH2FrontSliceRig rig(kWidth, kHeight);
        rig.Start(slice);
        Direct(rig, 3, 8192);
        const auto tables = std::make_unique<H2DecodeTables>(*rig.Context().tables);
        for (int lane = 0; lane < 8; ++lane) {
            tables->mTemporalYMask[lane] = lane & 1 ? 0 : -1;
            rig.Context().leftCache->mTemporalXFactor[lane] = 4;
        }
        rig.Context().tables = tables.get();
        ASSERT_EQ(rig.Resume(), slice.endMbAddr);
        for (H2PackedMv v : Vectors(rig, slice, 0))
            EXPECT_EQ(v, Pack({20, -12}));
        for (H2PackedMv v : Vectors(rig, slice, 1))
            EXPECT_EQ(v, Pack({0, 0}));
    }
}

TEST_F(H2FrontDirectModes, TemporalDirectOverAnIntraMacroblockUsesReferenceZeroAndNoMotion)
{
    const H2HostPreparedSlice slice = Slice(H2KernelKind::CavlcBTemporal, false, Skip);
    // Neither list used; the vectors stored there do not count.
    FillColocated([](int, int x, int y) { return Mv{x * 40, y * 40}; }, 0, 0);
    CH2FrontSliceRig rig(kWidth, kHeight);
    rig.Start(slice);
    Direct(rig, 3, 32 * 100);
    ASSERT_EQ(rig.Resume(), slice.endMbAddr);
    for (int list = 0; list < 2; ++list) {
        for (H2PackedMv v : Vectors(rig, slice, list))
            EXPECT_EQ(v, 0u);
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(Word(rig, slice, list, q), H2RefWord((1 << 6) | 0x10 | kTag));
    }
    EXPECT_EQ(Records(rig, 0).lumaRecords, 8);
}

TEST_F(H2FrontDirectModes, WithoutAColocatedPictureDirectQuadrantsHaveNoMotion)
{
    for (H2KernelKind kind : {H2KernelKind::CavlcBTemporal, H2KernelKind::CavlcBSpatial}) {
        SCOPED_TRACE(int(kind));
        const H2HostPreparedSlice slice = Slice(kind, false, Skip);
        FillColocated([](int, int, int) { return Mv{8, 8}; }, 1 << 6, 0);
        CH2FrontSliceRig rig(kWidth, kHeight);
        rig.Start(slice);
        Direct(rig, 3, 8192, 0, false);
        ASSERT_EQ(rig.Resume(), slice.endMbAddr);
        for (int list = 0; list < 2; ++list) {
            for (H2PackedMv v : Vectors(rig, slice, list))
                EXPECT_EQ(v, 0u);
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ(Word(rig, slice, list, q), H2RefWord(kTag));
        }
        const Motion motion = Records(rig, 0);
        EXPECT_EQ(motion.lumaRecords, 0);
        EXPECT_EQ(motion.flags & kH2MbHalfRowList, 0u);
    }
}

// Neighbours A (left), B (above), C (above right) of the macroblock at
// column 1 of row 1, per list: entry and vector.
struct SpatialNeighbours {
    int16_t words[3][2];
    Mv mvs[3][2];
};

TEST_F(H2FrontDirectModes, SpatialDirectTakesTheNeighboursReferencesAndPredictor)
{
    const int16_t unused = int16_t(kTag);  // the tag alone: list not used
    struct Case {
        const char* name;
        SpatialNeighbours n;
        H2RefWord words[2];  // the direct quadrants' entries
        Mv mvs[2];
    } cases[] = {
        // Two list-0 neighbours match refIdx 1: the median decides.
        {"B_Skip neighbour mix",
         {{{int16_t((3 << 6) | kTag), unused},
           {int16_t((2 << 6) | kTag), int16_t((1 << 6) | kTag)},
           {int16_t((2 << 6) | kTag), int16_t((1 << 6) | kTag)}},
          {{{10, 10}, {0, 0}}, {{20, -4}, {5, 5}}, {{30, 8}, {7, 1}}}},
         {H2RefWord((2 << 6) | 0x10 | kTag), H2RefWord((1 << 6) | 0x10 | kTag)},
         {{20, 8}, {5, 1}}},
        {"all intra",
         {{{unused, unused}, {unused, unused}, {unused, unused}}, {}},
         {H2RefWord((1 << 6) | 0x10 | kTag), H2RefWord((1 << 6) | 0x10 | kTag)},
         {{0, 0}, {0, 0}}},
        // Only one neighbour uses list 1: its vector.
        {"one match",
         {{{int16_t((1 << 6) | kTag), unused},
           {int16_t((1 << 6) | kTag), int16_t((2 << 6) | kTag)},
           {int16_t((1 << 6) | kTag), unused}},
          {{{4, 0}, {0, 0}}, {{6, 2}, {-9, 3}}, {{8, 4}, {0, 0}}}},
         {H2RefWord((1 << 6) | 0x10 | kTag), H2RefWord((2 << 6) | 0x10 | kTag)},
         {{6, 2}, {-9, 3}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const H2HostPreparedSlice slice = Slice(H2KernelKind::CavlcBSpatial, false, Skip);
        // Intra co-located blocks: no vector is zeroed.
        FillColocated([](int, int, int) { return Mv{0, 0}; }, 0, 0);
        CH2FrontSliceRig rig(kWidth, kHeight);
        rig.Start(slice);
        Direct(rig, 3, 8192);
        const int at[3][2] = {{0, 1}, {1, 0}, {2, 0}};
        for (int n = 0; n < 3; ++n)
            for (int list = 0; list < 2; ++list)
                SetNeighbour(rig, at[n][0], at[n][1], list, tc.n.words[n][list], tc.n.mvs[n][list]);
        ASSERT_EQ(rig.Resume(), slice.endMbAddr);
        for (int list = 0; list < 2; ++list) {
            for (int q = 0; q < 4; ++q)
                EXPECT_EQ(Word(rig, slice, list, q), tc.words[list]) << "list " << list;
            for (H2PackedMv v : Vectors(rig, slice, list))
                EXPECT_EQ(v, Pack(tc.mvs[list])) << "list " << list;
        }
    }
}

TEST_F(H2FrontDirectModes, SpatialColocatedZeroTestZeroesStaticBlocksUnlessBlocked)
{
    for (int32_t blocked : {0, 3}) {
        SCOPED_TRACE(blocked);
        const H2HostPreparedSlice slice = Slice(H2KernelKind::CavlcBSpatial, false, Skip);
        // refIdxCol 0 everywhere; quadrant 0 of each macroblock moves by
        // (1, -1), the rest by (2, 0).
        FillColocated([](int, int x, int y) { return x < 2 && y < 2 ? Mv{1, -1} : Mv{2, 0}; }, 1 << 6, 1 << 6);
        CH2FrontSliceRig rig(kWidth, kHeight);
        rig.Start(slice);
        Direct(rig, 3, 8192, blocked);
        const int at[3][2] = {{0, 1}, {1, 0}, {2, 0}};
        for (const auto& n : at) {
            SetNeighbour(rig, n[0], n[1], 0, int16_t((1 << 6) | kTag), {9, 9});
            SetNeighbour(rig, n[0], n[1], 1, int16_t(kTag), {0, 0});
        }
        ASSERT_EQ(rig.Resume(), slice.endMbAddr);
        const std::vector<H2PackedMv> l0 = Vectors(rig, slice, 0);
        for (int k = 0; k < 16; ++k) {
            const bool still = blocked != 3 && (k & 3) < 2 && k < 8;
            EXPECT_EQ(l0[size_t(k)], still ? 0u : Pack({9, 9})) << "block " << k;
        }
        // List 1 is not used: direct mark and tag alone.
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(Word(rig, slice, 1, q), H2RefWord(0x10 | kTag));
    }
}

// B_L0_L1_8x16 and B_L0_L1_16x8 with zero mvds: the 8x16 pair of quadrants
// has one list each, so each list gets a placeholder for the other
// quadrant; the 16x8 halves need none.
TEST_F(H2FrontDirectModes, TwoListEightBySixteenGetsOnePlaceholderPerList)
{
    struct Case {
        uint32_t mbType;
        int placeholders;
        uint32_t pattern;
    } cases[] = {{9, 1, (2u << 8) | 0xF0040}, {8, 0, (2u << 8) | 0xF0040}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.mbType);
        const H2HostPreparedSlice slice = Slice(H2KernelKind::CavlcBSpatial, false, [&](CH2HostSyntaxWriter& w) {
            w.Ue(0);  // mb_skip_run
            w.Ue(tc.mbType);
            for (int i = 0; i < 4; ++i)
                w.Se(0);  // mvd_l0 and mvd_l1 of the two partitions
            w.Ue(0);      // coded_block_pattern 0
        });
        CH2FrontSliceRig rig(kWidth, kHeight);
        ASSERT_EQ(rig.Run(slice), slice.endMbAddr);
        const Motion motion = Records(rig, tc.pattern);
        EXPECT_EQ(motion.placeholders[0], tc.placeholders);
        EXPECT_EQ(motion.placeholders[1], tc.placeholders);
        EXPECT_EQ((motion.flags & kH2MbHalfRowList) != 0, tc.placeholders != 0);
    }
}

}  // namespace
