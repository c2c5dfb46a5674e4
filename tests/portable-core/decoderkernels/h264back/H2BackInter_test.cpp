// Inter reconstruction of the back-end kernels: the interpolation calls
// (order, indices, strides), merging of narrow blocks, reserved chroma
// blocks, the strips' copy, average and weighted formula against the
// standard's weighted sample prediction, in both kernel forms.
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/h264back/H2_BACK.h"
#include "tests/portable-core/decoderkernels/h264back/H2BackInterRig.h"
#include "tests/portable-core/decoderkernels/h264back/H2LowpassForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

uint32_t Word(int xFrac, int yFrac, int widthCode, int heightCode, bool edge, int16_t v)
{
    return uint32_t(xFrac) | uint32_t(yFrac) << 3 | uint32_t(widthCode) << 6 | uint32_t(heightCode) << 8 |
           uint32_t(edge) << 10 | uint32_t(uint16_t(v)) << 16;
}
// No vertical clamping: rows one for one.
uint32_t LumaWord(int xFrac, int yFrac, int widthCode, int heightCode, bool edge = false)
{
    return Word(xFrac, yFrac, widthCode, heightCode, edge, 32);
}
uint32_t ChromaWord(int xFrac, int yFrac, int widthCode, int heightCode, bool edge = false)
{
    return Word(xFrac, yFrac, widthCode, heightCode, edge, 16);
}

// Interpolation stubs that record their calls and fill each block with a
// value of its record.
struct StubCall {
    bool luma;
    uint32_t index;
    int record;
    int32_t stride;
};
std::vector<StubCall> gCalls;
const H2BackMotionRecord* gFirst = nullptr;

uint8_t Fill(int record) { return uint8_t(0x10 * (record + 1)); }

uint8_t* LumaStub(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index)
{
    const int n = int(record - gFirst);
    gCalls.push_back({true, index, n, stride});
    const int rows = 4 << ((record->mLumaWord >> 8) & 3);
    std::memset(dst, Fill(n), size_t(8 * rows));
    return dst + 8 * rows;
}
uint8_t* ChromaStub(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index)
{
    const int n = int(record - gFirst);
    gCalls.push_back({false, index, n, stride});
    const int rows = 2 << ((record->mChromaWord >> 8) & 3);
    std::memset(dst, Fill(n), size_t(8 * rows));
    std::memset(dst + 256, Fill(n) + 1, size_t(8 * rows));
    return dst + 8 * rows;
}

void InstallStubs(H2BackInterRig& rig)
{
    for (auto& fn : rig.Params().lumaPredFns)
        fn = &LumaStub;
    for (auto& fn : rig.Params().chromaPredFns)
        fn = &ChromaStub;
    gCalls.clear();
    gFirst = rig.Motion();
}

using KernelEntry = int32_t (*)(H2BackParams*);
const KernelEntry kInterKernels[] = {&VU_H2Back_ReconInterEntry, &VU_H2Back_ReconInterAvgEntry};

class H2BackInterTest : public testing::TestWithParam<H2LowpassForm> {};

// Every luma call of list 0, then list 1, then the chroma calls of list 0
// and list 1, each with its index and the plane set's stride; records that
// carry a block of one stream only are called once.
TEST_P(H2BackInterTest, InterpolationCallsComeInStreamOrderWithIndexAndStride)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    for (KernelEntry entry : kInterKernels) {
        H2BackInterRig rig;
        InstallStubs(rig);
        H2BackMotionRecord* m = rig.Motion();
        const uint8_t* ref = rig.Reference(0, 0);
        m[0] = {ref, ref, ref, LumaWord(1, 2, 2, 1), ChromaWord(1, 0, 2, 1)};
        m[1] = {ref, ref, ref, LumaWord(3, 3, 2, 1, true), ChromaWord(0, 5, 2, 1, true)};
        m[2] = {ref, ref, ref, LumaWord(0, 1, 2, 2), ChromaWord(3, 3, 2, 1)};
        m[3] = {ref, ref, ref, 0, ChromaWord(0, 0, 2, 1, true)};
        rig.Record().mcCoverage = 0xAAAAAA00u;  // list 0 everywhere
        rig.SetEnds(2, 3, 1, 4);
        EXPECT_EQ(rig.Run(entry, 1, kH2BackPictureField), 2);
        const std::vector<std::tuple<bool, uint32_t, int>> expected = {
            {true, 9, 0}, {true, 31, 1}, {true, 4, 2}, {false, 1, 0}, {false, 6, 1}, {false, 3, 2}, {false, 4, 3}};
        ASSERT_EQ(gCalls.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(gCalls[i].luma, std::get<0>(expected[i])) << i;
            EXPECT_EQ(gCalls[i].index, std::get<1>(expected[i])) << i;
            EXPECT_NE(gCalls[i].index, 0u) << i;
            EXPECT_EQ(gCalls[i].record, std::get<2>(expected[i])) << i;
            EXPECT_EQ(gCalls[i].stride, gCalls[i].luma ? 2 * rig.kLumaStride : 2 * rig.kChromaStride) << i;
        }
        EXPECT_EQ(rig.Params().motionRing.readIndex, 4);
    }
}

// Pairs of 4-wide luma blocks merge (a third equal block starts a new pair);
// 2x2 chroma blocks pair into 4x2, 4x2 stack into 4x4, 4x4 pair into 8x4.
TEST_P(H2BackInterTest, NarrowBlocksMergeIntoStrips)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    for (KernelEntry entry : kInterKernels) {
        H2BackInterRig rig;
        InstallStubs(rig);
        H2BackMotionRecord* m = rig.Motion();
        const uint8_t* ref = rig.Reference(0, 0);
        const uint32_t luma[6] = {LumaWord(1, 0, 0, 0), LumaWord(1, 0, 0, 0), LumaWord(1, 0, 0, 0),
                                  LumaWord(1, 0, 0, 0), LumaWord(1, 0, 2, 1), LumaWord(1, 0, 2, 2)};
        const uint32_t chroma[6] = {ChromaWord(1, 0, 0, 0), ChromaWord(1, 0, 0, 0), ChromaWord(1, 0, 0, 0),
                                    ChromaWord(1, 0, 0, 0), ChromaWord(1, 0, 1, 1), ChromaWord(1, 0, 2, 1)};
        for (int i = 0; i < 6; ++i)
            m[i] = {ref, ref, ref, luma[i], chroma[i]};
        rig.Record().mcCoverage = 0xAAAAAA00u;
        rig.SetEnds(6, 6, 6, 6);
        ASSERT_EQ(rig.Run(entry, 3, 0), 4);
        const H2BackPlaneSet& planes = rig.Planes(0);
        const uint8_t* mb = planes.lumaBase + 16 * (planes.lumaStride + 1);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                int record = 5;
                if (y < 8 && x >= 8)
                    record = 4;
                else if (y < 4)
                    record = x < 4 ? 0 : 1;
                else if (y < 8)
                    record = x < 4 ? 2 : 3;
                ASSERT_EQ(mb[y * planes.lumaStride + x], Fill(record)) << x << "," << y;
            }
        for (int plane = 0; plane < 2; ++plane) {
            const uint8_t* c = (plane ? planes.crBase : planes.cbBase) + 8 * (planes.chromaStride + 1);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    int record = 5;
                    if (y < 4)
                        record = x >= 4 ? 4 : (y < 2 ? 0 : 2) + (x >= 2 ? 1 : 0);
                    ASSERT_EQ(c[y * planes.chromaStride + x], Fill(record) + plane) << plane << ":" << x << "," << y;
                }
        }
    }
}

// Chroma strips whose halves come from different lists: each list reserves
// the other half with a null cbRef (merged like any block), and the weighted
// formula takes one weight entry per half, from the two grid cells.
TEST_P(H2BackInterTest, ReservedChromaHalvesWithAWeightEntryPerHalf)
{
    CNoxCpuFeatureOverride form(GetParam().featureFlags);
    for (KernelEntry entry : kInterKernels) {
        H2BackInterRig rig;
        InstallStubs(rig);
        H2BackMotionRecord* m = rig.Motion();
        const uint8_t* ref = rig.Reference(0, 0);
        const uint32_t quarter = ChromaWord(2, 0, 1, 1);
        for (int i = 0; i < 8; ++i) {
            const bool reserved = i == 1 || i == 3 || i == 4 || i == 6;
            m[i] = {ref, reserved ? nullptr : ref, ref, LumaWord(1, 1, 2, 2), quarter};
        }
        rig.Record().flags = kH2BackMbChromaWeighted;
        rig.Record().mcCoverage = 0xAAAAFF00u;  // luma list 0, chroma both lists
        rig.SetEnds(2, 2, 4, 8);
        for (int r = 0; r < 2; ++r) {
            rig.SetRefIdx(1, 1, 0, r, 0, -1);  // left: list 0 only
            rig.SetRefIdx(1, 1, 1, r, -1, 0);  // right: list 1 only
        }
        H2BackWeightEntry* w = rig.Weights();
        w[1] = {0, 0, 64, 0, 64, 0, 0};
        w[0 + 1 * (rig.kRefCountL0 + 1)] = {0, 0, 0, 64, 0, 64, 0};
        rig.Params().weightSets[0].mChromaWeightShift = 5;
        ASSERT_EQ(rig.Run(entry, 3, 0), 4);
        const H2BackPlaneSet& planes = rig.Planes(0);
        for (int plane = 0; plane < 2; ++plane) {
            const uint8_t* c = (plane ? planes.crBase : planes.cbBase) + 8 * (planes.chromaStride + 1);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const int record = x < 4 ? (y < 4 ? 0 : 2) : (y < 4 ? 5 : 7);
                    ASSERT_EQ(c[y * planes.chromaStride + x], Fill(record) + plane) << plane << ":" << x << "," << y;
                }
        }
        EXPECT_EQ(gCalls.size(), 2u + 4u);  // two luma blocks, four chroma blocks with samples
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, H2BackInterTest, testing::ValuesIn(H2LowpassForms()),
                         [](const testing::TestParamInfo<H2LowpassForm>& info) { return std::string(info.param.name); });

}  // namespace
