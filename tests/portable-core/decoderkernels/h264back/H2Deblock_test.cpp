// The deblocking filter's walk: calls that do nothing, boundary-strength
// counts per macroblock and edge kind, the motion thresholds, and damaged
// records and slice entries that must not read past the tables, on planes
// between guard pages with no margin.
#include "portable-core/decoderkernels/h264back/H2_DEBLOCK.h"
#include "portable-core/decoderkernels/h264common/H2DeblockMbInfo.h"
#include "portable-core/decoderkernels/h264common/H2DeblockTables.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/portable-core/decoderkernels/h264back/H2LowpassForms.h"
#include "tests/support/GuardedMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The deblocking forms: scalar, then the vector forms the processor has (the
// SSE4.1 form with AVX2 masked off, where AVX2 picks the AVX2 form).
std::vector<H2LowpassForm> DeblockForms()
{
    std::vector<H2LowpassForm> forms = H2LowpassForms();
    const uint32_t detected = NoxGetCpuFeatureFlags();
    if (forms.size() > 1 && (detected & NoxCpuAVX2) != 0)
        forms.push_back({"sse41", detected & ~uint32_t(NoxCpuAVX2)});
    return forms;
}

// A picture of up to 4 x 4 macroblocks whose planes each fill exactly one
// page between guard pages (the row stride is the page over the rows), no
// margin; grids and records for it, and tables that end at a guard page.
class H2DeblockRig {
public:
    explicit H2DeblockRig(int widthInMbs = 4, int heightInMbs = 4)
        : kWidthInMbs(widthInMbs), kHeightInMbs(heightInMbs), kGrid(2 * widthInMbs + 4),
          kRecordStride((widthInMbs + 3) & ~1), mLuma(4096), mCb(4096), mCr(4096),
          mTables(sizeof(H2DeblockTables)), mInfo(size_t(kRecordStride) * size_t(heightInMbs + 2)),
          mRef0(size_t(kGrid) * size_t(4 * heightInMbs + 8)), mRef1(mRef0.size()),
          mMv0(size_t(4 * kGrid) * size_t(4 * heightInMbs + 8)), mMv1(mMv0.size())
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
        set.lumaStride = 4096 / (16 * heightInMbs);
        set.chromaStride = set.crStride = 4096 / (8 * heightInMbs);
        set.refIdxGridL0 = mRef0.data();
        set.refIdxGridL1 = mRef1.data();
        set.motionGridL0 = mMv0.data();
        set.motionGridL1 = mMv1.data();
        set.refIdxGridStride = kGrid;
        mBuffers.planeSets[1] = mBuffers.planeSets[2] = set;
        mPicture.frameBuffers = &mBuffers;
        mPicture.filterTables = mTablesRecord;
        mPicture.mbInfo = mInfo.data();
        mPicture.mbCount = widthInMbs * heightInMbs;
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
        for (int y = 0; y < kHeightInMbs; ++y)
            for (int x = 0; x < kWidthInMbs; ++x)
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

    const int kWidthInMbs, kHeightInMbs, kGrid, kRecordStride;
    std::vector<int16_t>& Ref0() { return mRef0; }
    std::vector<uint32_t>& Mv0() { return mMv0; }
    uint32_t* Ids() { return mIds; }
    const H2BackPlaneSet& Planes() const { return mBuffers.planeSets[0]; }

private:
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

// Vertical edge 2 of one macroblock lies between blocks of reference index 0
// and index 1: pictures whose identities differ only in bits 30 and 31 are
// the same picture (bS 0), another picture gives bS 1 on its 4 segments.
TEST(H2DeblockTest, IdentitiesDifferingInTheTopBitsAreOnePicture)
{
    const struct {
        uint32_t second;
        uint32_t bs1;
    } cases[] = {{100u | 0x40000000u, 0}, {100u | 0x80000000u, 0}, {100u | 0xC0000000u, 0}, {101u, 4}};
    for (const auto& c : cases) {
        H2DeblockRig rig;
        rig.ForAll({0, 20, 0});
        rig.Picture().mbCount = 1;
        rig.Ids()[1] = c.second;
        for (int gy = 0; gy < 4; ++gy)
            for (int gx = 0; gx < 4; ++gx)
                rig.SetBlock(gx, gy, gx < 2 ? 0 : 1, -1, 0, 0);
        VU_H2Deblock_FilterPicture(&rig.Picture());
        EXPECT_EQ(rig.Picture().bsCounts[1], c.bs1) << std::hex << c.second;
        EXPECT_EQ(rig.Total(), 32u);
    }
}

// Intra macroblocks, the right half in a second slice: with filterIdc 2 the
// left edges of the second slice's first column (4 macroblocks, 4 segments
// each) are left unfiltered and their samples unchanged; with filterIdc 0
// they get bS 4.
TEST(H2DeblockTest, FilterIdcTwoLeavesEdgesToOtherSlices)
{
    for (uint8_t idc : {uint8_t(0), uint8_t(2)}) {
        H2DeblockRig rig;
        rig.ForAll({0, 0x80 | 30, 0});
        rig.Picture().sliceCount = 2;
        rig.Picture().sliceInfo[0] = {0, idc, 0x66};
        rig.Picture().sliceInfo[1] = {0, idc, 0x66};
        for (int y = 0; y < 4; ++y)
            for (int x = 2; x < 4; ++x)
                rig.Info(x, y).sliceIndex = 1;
        H2DeblockTables& t = rig.Tables();
        std::fill(std::begin(t.alphaTable), std::end(t.alphaTable), uint8_t(255));
        std::fill(std::begin(t.betaTable), std::end(t.betaTable), uint8_t(18));
        const H2BackPlaneSet& planes = rig.Planes();
        for (int k = 0; k < 4096; ++k)
            planes.lumaBase[k] = uint8_t(k % planes.lumaStride < 32 ? 100 : 110);
        VU_H2Deblock_FilterPicture(&rig.Picture());
        const uint32_t sliceEdges = idc == 2 ? 16 : 0;
        EXPECT_EQ(rig.Picture().bsCounts[0], 32u + sliceEdges) << int(idc);
        EXPECT_EQ(rig.Picture().bsCounts[4], 12u * 4 + 12u * 4 - sliceEdges) << int(idc);
        // Column 31 | 32 is the slice edge: the step of 10 stays only with filterIdc 2.
        for (int y = 0; y < 64; ++y) {
            const int step = planes.lumaBase[y * planes.lumaStride + 32] - planes.lumaBase[y * planes.lumaStride + 31];
            if (idc == 2)
                EXPECT_EQ(step, 10) << y;
            else
                EXPECT_LT(step, 10) << y;
        }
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

// Clause 8.7 for frame or field pictures of P slices with list-0 prediction
// (one reference per block, so neither the SP/SI rule nor the pairing of
// two lists comes into play), written from the standard's process: edge
// flags, bS of clause 8.7.2.1, thresholds of 8.7.2.2, filters of 8.7.2.3
// and 8.7.2.4, macroblocks in raster order.
class H2DeblockModel {
public:
    H2DeblockModel(H2DeblockRig& rig, const std::vector<H2DeblockMbInfo>& mbs) : mRig(rig), mMbs(mbs) {}

    void Run(std::vector<uint8_t>& luma, std::vector<uint8_t>& cb, std::vector<uint8_t>& cr, uint32_t* counts)
    {
        const int w = mRig.kWidthInMbs, h = mRig.kHeightInMbs;
        const H2BackPicture& picture = mRig.Picture();
        const bool field = (picture.pictureFlags >> 5) & 1;
        const int skip = picture.filterSkipLevel;
        const ptrdiff_t ls = mRig.Planes().lumaStride, cs = mRig.Planes().chromaStride;
        const H2DeblockTables& t = mRig.Tables();
        for (int mbY = 0; mbY < h; ++mbY)
            for (int mbX = 0; mbX < w; ++mbX) {
                const H2DeblockMbInfo& q = Mb(mbX, mbY);
                const H2DeblockSliceInfo& slice = picture.sliceInfo[q.sliceIndex];
                if (slice.filterIdc == 1)
                    continue;
                const bool leftOn = mbX > 0 && !(slice.filterIdc == 2 && Mb(mbX - 1, mbY).sliceIndex != q.sliceIndex);
                const bool topOn = mbY > 0 && !(slice.filterIdc == 2 && Mb(mbX, mbY - 1).sliceIndex != q.sliceIndex);
                int bs[2][4][16];  // [vertical][edge][line of 16 luma samples]
                for (int vertical = 1; vertical >= 0; --vertical)
                    for (int e = 0; e < 4; ++e)
                        for (int k = 0; k < 4; ++k) {
                            const int gx = 4 * mbX + (vertical ? e : k), gy = 4 * mbY + (vertical ? k : e);
                            const int px = vertical ? gx - 1 : gx, py = vertical ? gy : gy - 1;
                            const bool on = e != 0 || (vertical ? leftOn : topOn);
                            const int value = on ? Strength(px, py, gx, gy, e == 0, vertical, field, skip) : 0;
                            counts[value] += 1;
                            for (int i = 0; i < 4; ++i)
                                bs[vertical][e][4 * k + i] = value;
                        }
                const int fa = 2 * (slice.filterOffsets >> 4) - 12, fb = 2 * (slice.filterOffsets & 15) - 12;
                for (int plane = 0; plane < 3; ++plane) {
                    const int n = plane == 0 ? 16 : 8;
                    std::vector<uint8_t>& samples = plane == 0 ? luma : plane == 1 ? cb : cr;
                    const ptrdiff_t stride = plane == 0 ? ls : cs;
                    uint8_t* origin = samples.data() + n * (mbY * stride + mbX);
                    for (int vertical = 1; vertical >= 0; --vertical)
                        for (int e = 0; e < (plane == 0 ? 4 : 2); ++e) {
                            const int lumaEdge = plane == 0 ? e : 2 * e;
                            const int px = vertical ? (e == 0 ? mbX - 1 : mbX) : mbX;
                            const int py = vertical ? mbY : (e == 0 ? mbY - 1 : mbY);
                            if (px < 0 || py < 0)
                                continue;
                            int qpP = Mb(px, py).qpFlags & 63, qpQ = q.qpFlags & 63;
                            if (plane > 0) {
                                const int off = plane == 1 ? (slice.sliceBits >> 3) & 31 : (slice.sliceBits >> 8) & 31;
                                qpP = t.chromaQpTable[qpP + off];
                                qpQ = t.chromaQpTable[qpQ + off];
                            }
                            const int qpAv = (qpP + qpQ + 1) >> 1;
                            const int indexA = std::clamp(qpAv + fa, 0, 51), indexB = std::clamp(qpAv + fb, 0, 51);
                            const int alpha = t.alphaTable[indexA], beta = t.betaTable[indexB];
                            for (int line = 0; line < n; ++line) {
                                const int value = bs[vertical][lumaEdge][plane == 0 ? line : 2 * line];
                                if (value <= skip)
                                    continue;
                                uint8_t* s0 = vertical ? origin + line * stride + 4 * e : origin + 4 * e * stride + line;
                                const ptrdiff_t step = vertical ? 1 : stride;
                                Line(s0, step, value, alpha, beta, value < 4 ? t.tc0Table[value - 1][indexA] : 0, plane > 0);
                            }
                        }
                }
            }
    }

private:
    const H2DeblockMbInfo& Mb(int x, int y) const { return mMbs[size_t(y * mRig.kWidthInMbs + x)]; }
    static int BlockIndex(int x, int y) { return 8 * (y >> 1) + 4 * (x >> 1) + 2 * (y & 1) + (x & 1); }

    // skip: the filter skip level; above 0 no reference or motion comparison is made.
    int Strength(int px, int py, int qx, int qy, bool mbEdge, bool vertical, bool field, int skip) const
    {
        const H2DeblockMbInfo& p = Mb(px >> 2, py >> 2);
        const H2DeblockMbInfo& q = Mb(qx >> 2, qy >> 2);
        if ((p.qpFlags | q.qpFlags) & 0x80)
            return mbEdge && (vertical || !field) ? 4 : 3;
        if (((p.codedMask >> BlockIndex(px & 3, py & 3)) & 1) || ((q.codedMask >> BlockIndex(qx & 3, qy & 3)) & 1))
            return 2;
        if (skip > 0)
            return 0;
        const int g = mRig.kGrid;
        auto picture = [&](int x, int y) {
            return mRig.Ids()[(mRig.Ref0()[size_t((2 * (y >> 1) + 4) * g + (x >> 1) + 2)] >> 6) - 1] & 0x3FFFFFFFu;
        };
        if (picture(px, py) != picture(qx, qy))
            return 1;
        const uint32_t a = mRig.Mv0()[size_t((py + 4) * 4 * g + px + 4)], b = mRig.Mv0()[size_t((qy + 4) * 4 * g + qx + 4)];
        const int dv = std::abs(int16_t(a & 0xFFFF) - int16_t(b & 0xFFFF)), dh = std::abs(int16_t(a >> 16) - int16_t(b >> 16));
        return dh >= 4 || dv >= (field ? 2 : 4) ? 1 : 0;
    }

    static uint8_t Clip1(int v) { return uint8_t(std::clamp(v, 0, 255)); }
    static void Line(uint8_t* q, ptrdiff_t step, int bS, int alpha, int beta, int tc0, bool chroma)
    {
        const int p0 = q[-step], p1 = q[-2 * step], q0 = q[0], q1 = q[step];
        if (!(std::abs(p0 - q0) < alpha && std::abs(p1 - p0) < beta && std::abs(q1 - q0) < beta))
            return;
        const int p2 = chroma ? 0 : q[-3 * step], q2 = chroma ? 0 : q[2 * step];
        const int ap = std::abs(p2 - p0), aq = std::abs(q2 - q0);
        if (bS < 4) {
            const int tc = chroma ? tc0 + 1 : tc0 + (ap < beta) + (aq < beta);
            const int delta = std::clamp((((q0 - p0) << 2) + (p1 - q1) + 4) >> 3, -tc, tc);
            q[-step] = Clip1(p0 + delta);
            q[0] = Clip1(q0 - delta);
            if (!chroma && ap < beta)
                q[-2 * step] = uint8_t(p1 + std::clamp((p2 + ((p0 + q0 + 1) >> 1) - (p1 << 1)) >> 1, -tc0, tc0));
            if (!chroma && aq < beta)
                q[step] = uint8_t(q1 + std::clamp((q2 + ((p0 + q0 + 1) >> 1) - (q1 << 1)) >> 1, -tc0, tc0));
            return;
        }
        const bool strongP = !chroma && ap < beta && std::abs(p0 - q0) < ((alpha >> 2) + 2);
        const bool strongQ = !chroma && aq < beta && std::abs(p0 - q0) < ((alpha >> 2) + 2);
        if (strongP) {
            const int p3 = q[-4 * step];
            q[-step] = uint8_t((p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
            q[-2 * step] = uint8_t((p2 + p1 + p0 + q0 + 2) >> 2);
            q[-3 * step] = uint8_t((2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
        } else {
            q[-step] = uint8_t((2 * p1 + p0 + q1 + 2) >> 2);
        }
        if (strongQ) {
            const int q3 = q[3 * step];
            q[0] = uint8_t((p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
            q[step] = uint8_t((p0 + q0 + q1 + q2 + 2) >> 2);
            q[2 * step] = uint8_t((2 * q3 + 3 * q2 + q1 + q0 + p0 + 4) >> 3);
        } else {
            q[0] = uint8_t((2 * q1 + q0 + p1 + 2) >> 2);
        }
    }

    H2DeblockRig& mRig;
    const std::vector<H2DeblockMbInfo>& mMbs;
};

// Hand-built 2x2 and 3x2-macroblock pictures with random records, grids,
// slice table and skip level equal the model in samples and strength counts.
TEST(H2DeblockTest, RandomPicturesEqualTheStandardsFilter)
{
    for (const H2LowpassForm& form : DeblockForms()) {
    CNoxCpuFeatureOverride use(form.featureFlags);
    std::mt19937 random(61);
    for (int i = 0; i < 400; ++i) {
        const int w = i % 2 ? 3 : 2, h = 2;
        H2DeblockRig rig(w, h);
        H2BackPicture& picture = rig.Picture();
        picture.pictureFlags = random() % 3 == 0 ? 1u << 5 : 0u;
        // Every fifth picture with a skip level of 1 to 3.
        picture.filterSkipLevel = i % 5 == 4 ? 1 + (i / 5) % 3 : 0;
        H2DeblockTables& t = rig.Tables();
        for (int k = 0; k < 52; ++k) {
            t.alphaTable[k] = uint8_t(random() % 90);
            t.betaTable[k] = uint8_t(random() % 24);
            for (int r = 0; r < 3; ++r)
                t.tc0Table[r][k] = uint8_t(random() % 14);
        }
        const uint16_t chroma = uint16_t((random() % 25) << 3 | (random() % 25) << 8);
        picture.sliceCount = 3;
        for (int s = 0; s < 3; ++s)
            picture.sliceInfo[s] = {uint16_t(chroma | 0), uint8_t(random() % 4 == 0 ? random() % 3 : 0),
                                    uint8_t((random() % 13) << 4 | random() % 13)};
        rig.Ids()[2] = rig.Ids()[0] | 0x40000000u;  // the same picture as index 0
        std::vector<H2DeblockMbInfo> mbs(size_t(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint16_t coded = 0;
                for (int b = 0; b < 16; ++b)
                    coded = uint16_t(coded | (random() % 5 == 0 ? 1u << b : 0u));
                H2DeblockMbInfo info{coded, uint8_t(random() % 52 | (random() % 5 == 0 ? 0x80 : 0)),
                                     uint8_t(random() % 3)};
                mbs[size_t(y * w + x)] = info;
                rig.Info(x, y) = info;
            }
        for (int gy = 0; gy < 4 * h; ++gy)
            for (int gx = 0; gx < 4 * w; ++gx)
                rig.SetBlock(gx, gy, int(random() % 4), -1,
                             uint32_t(uint16_t(int(random() % 11) - 5)) << 16 | uint16_t(int(random() % 11) - 5), 0);
        // Smooth samples with small steps, so that many lines pass the thresholds.
        const H2BackPlaneSet& planes = rig.Planes();
        for (uint8_t* base : {planes.lumaBase, planes.cbBase, planes.crBase})
            for (int k = 0; k < 4096; ++k)
                base[k] = uint8_t(120 + int(random() % 24) + (k % 7 == 0 ? int(random() % 40) : 0));
        std::vector<uint8_t> luma(planes.lumaBase, planes.lumaBase + 4096), cb(planes.cbBase, planes.cbBase + 4096),
            cr(planes.crBase, planes.crBase + 4096);
        uint32_t counts[5] = {};
        H2DeblockModel(rig, mbs).Run(luma, cb, cr, counts);

        VU_H2Deblock_FilterPicture(&picture);
        ASSERT_EQ(rig.Counts(), std::vector<uint32_t>(counts, counts + 5)) << form.name << " " << i;
        ASSERT_TRUE(std::equal(luma.begin(), luma.end(), planes.lumaBase)) << form.name << " " << i;
        ASSERT_TRUE(std::equal(cb.begin(), cb.end(), planes.cbBase)) << form.name << " " << i;
        ASSERT_TRUE(std::equal(cr.begin(), cr.end(), planes.crBase)) << form.name << " " << i;
    }
    }
}

// Both lists in use, either one missing, pictures repeated across the lists
// (so that blocks pair crosswise) and vectors near the thresholds: the
// vector form's strengths and samples equal the scalar reference's.
TEST(H2DeblockTest, VectorFormEqualsScalarWithBothLists)
{
    const std::vector<H2LowpassForm> forms = DeblockForms();
    if (forms.size() < 2)
        GTEST_SKIP() << "no vector form on this processor";
    std::mt19937 random(83);
    for (int i = 0; i < 450; ++i) {
        std::vector<std::vector<uint8_t>> samples(forms.size());
        std::vector<std::vector<uint32_t>> counts(forms.size());
        const unsigned seed = unsigned(random());
        for (int f = 0; f < int(forms.size()); ++f) {
            std::mt19937 same(seed);  // the same picture for both forms
            H2DeblockRig rig(3, 2);
            H2BackPicture& picture = rig.Picture();
            picture.pictureFlags = same() % 3 == 0 ? 1u << 5 : 0u;
            picture.filterSkipLevel = same() % 6 == 0 ? 1 : 0;
            rig.Ids()[1] = 300;
            rig.Ids()[2] = rig.Ids()[0] | 0x80000000u;
            rig.Ids()[3] = same() % 2 ? 300 : 301;
            H2DeblockTables& t = rig.Tables();
            for (int k = 0; k < 52; ++k) {
                t.alphaTable[k] = uint8_t(same() % 90);
                t.betaTable[k] = uint8_t(same() % 24);
            }
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    rig.Info(x, y) = {uint16_t(same() % 4 == 0 ? same() : 0), uint8_t(same() % 52 | (same() % 4 == 0 ? 0x40 : 0)), 0};
            auto vector = [&]() {
                const int spread = int(same() % 3) == 0 ? 9 : 3;
                return uint32_t(uint16_t(int(same() % spread) - spread / 2)) << 16 | uint16_t(int(same() % spread) - spread / 2);
            };
            if (i < 300) {
                for (int gy = 0; gy < 8; ++gy)
                    for (int gx = 0; gx < 12; ++gx) {
                        const int ref0 = int(same() % 5) - 1, ref1 = ref0 < 0 ? int(same() % 4) : int(same() % 5) - 1;
                        const uint32_t mv0 = vector();
                        rig.SetBlock(gx, gy, ref0, ref1, mv0, same() % 2 ? mv0 : vector());
                    }
            } else {
                // One motion per macroblock, mostly its left or upper
                // neighbour's, list 1 often unused, and now and then one block
                // off it: the forms' shortcuts for alike macroblocks.
                struct Motion {
                    int ref0, ref1;
                    uint32_t mv0, mv1;
                } mbs[2][3];
                for (int my = 0; my < 2; ++my)
                    for (int mx = 0; mx < 3; ++mx) {
                        Motion& m = mbs[my][mx];
                        if (mx > 0 && same() % 3 != 0) {
                            m = mbs[my][mx - 1];
                        } else if (my > 0 && same() % 2 != 0) {
                            m = mbs[my - 1][mx];
                        } else {
                            m.ref0 = int(same() % 3) - 1;
                            m.ref1 = same() % 2 ? -1 : int(same() % 3) - 1;
                            m.mv0 = vector();
                            m.mv1 = vector();
                        }
                    }
                for (int gy = 0; gy < 8; ++gy)
                    for (int gx = 0; gx < 12; ++gx) {
                        const Motion& m = mbs[gy / 4][gx / 4];
                        rig.SetBlock(gx, gy, m.ref0, m.ref1, m.mv0, m.mv1);
                    }
                if (same() % 2 != 0) {
                    const int gx = int(same() % 12), gy = int(same() % 8);
                    const Motion& m = mbs[gy / 4][gx / 4];
                    const bool vectorOff = same() % 2 != 0;
                    rig.SetBlock(gx, gy, vectorOff ? m.ref0 : m.ref0 + 1, m.ref1, vectorOff ? m.mv0 ^ 4 : m.mv0, m.mv1);
                }
            }
            const H2BackPlaneSet& planes = rig.Planes();
            for (uint8_t* base : {planes.lumaBase, planes.cbBase, planes.crBase})
                for (int k = 0; k < 4096; ++k)
                    base[k] = uint8_t(120 + int(same() % 16));
            CNoxCpuFeatureOverride use(forms[size_t(f)].featureFlags);
            VU_H2Deblock_FilterPicture(&picture);
            samples[f] = rig.Samples();
            counts[f] = rig.Counts();
        }
        for (size_t f = 1; f < forms.size(); ++f) {
            ASSERT_EQ(counts[0], counts[f]) << forms[f].name << " " << i;
            ASSERT_TRUE(samples[0] == samples[f]) << forms[f].name << " " << i;
        }
    }
}

}  // namespace
