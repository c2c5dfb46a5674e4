#include "portable-core/base/NoxCpuFeatures.h"

#include "platform/posix/testing/PosixCpuInfoTesting.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>

namespace {

// A machine described by its CPUID leaves and system counts.
class FakeCpuInfoSource final : public PosixCpuInfoSource {
public:
    std::map<uint32_t, std::array<uint32_t, 4>> leaves;
    bool hasCpuId = true;
    bool is64BitAbi = false;
    int logical = 1;
    int physical = 1;
    int64_t frequencyHz = 0;

    bool CpuId(uint32_t leaf, uint32_t, uint32_t regs[4]) const override
    {
        regs[0] = regs[1] = regs[2] = regs[3] = 0;
        if (!hasCpuId)
            return false;
        auto it = leaves.find(leaf);
        if (it != leaves.end())
            for (int i = 0; i < 4; ++i)
                regs[i] = it->second[i];
        return true;
    }
    bool Is64BitAbi() const override { return is64BitAbi; }
    int LogicalCpuCount() const override { return logical; }
    int PhysicalCpuCount() const override { return physical; }
    int64_t CpuFrequencyHz() const override { return frequencyHz; }
};

class CpuFeaturesTest : public ::testing::Test {
protected:
    void Detect()
    {
        PosixSetCpuInfoSourceForTesting(&fake);
        NoxRedetectCpuFeaturesForTesting();
    }
    void TearDown() override
    {
        PosixSetCpuInfoSourceForTesting(nullptr);
        NoxRedetectCpuFeaturesForTesting();
    }
    FakeCpuInfoSource fake;
};

TEST_F(CpuFeaturesTest, EightLogicalFourPhysicalWithoutLeaf7)
{
    fake.leaves[0] = {1, 0, 0, 0};
    // SSE2, CMPXCHG8B; SSE3, SSSE3, SSE4.1, SSE4.2, CMPXCHG16B, AVX.
    fake.leaves[1] = {0, 0, (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 13) | (1u << 28),
                      (1u << 26) | (1u << 8)};
    fake.leaves[7] = {0, 1u << 5, 0, 0};  // present but beyond the maximum leaf
    fake.leaves[0x80000000u] = {0x80000001u, 0, 0, 0};
    fake.leaves[0x80000001u] = {0, 0, 1u << 6, 1u << 29};
    fake.logical = 8;
    fake.physical = 4;
    fake.frequencyHz = 2'400'000'000;
    Detect();

    const uint32_t expected = NoxCpuSSE2 | NoxCpuSSE3 | NoxCpuSSSE3 | NoxCpuSSE41 | NoxCpuSSE42 | NoxCpuSSE4a |
                              NoxCpu64Bit | NoxCpuMultiCore | NoxCpuManyCore | NoxCpuHyperThreading | NoxCpuAVX |
                              NoxCpuCMPXCHG8B | NoxCpuCMPXCHG16B;
    EXPECT_EQ(NoxGetCpuFeatureFlags(), expected);
    EXPECT_EQ(NoxHasCpuFeature(NoxCpuBitAVX2), 0);
    EXPECT_EQ(NoxGetLogicalCpuCount(), 8);
    EXPECT_EQ(NoxGetCpuMHz(), 2400);
}

TEST_F(CpuFeaturesTest, MaximumLeafZeroAssumesTheBaseline)
{
    fake.leaves[0] = {0, 0, 0, 0};
    fake.leaves[1] = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};  // must not be read
    Detect();
    EXPECT_EQ(NoxGetCpuFeatureFlags(), NoxCpuSSE2 | NoxCpu64Bit | NoxCpuCMPXCHG8B);
    EXPECT_EQ(NoxGetLogicalCpuCount(), 1);
    EXPECT_EQ(NoxGetCpuMHz(), 0);
}

TEST_F(CpuFeaturesTest, Avx2AndCountsFromTheSystem)
{
    struct Case {
        int logical, physical;
        uint32_t leaf1Edx;
        uint32_t expectedCountBits;
    };
    const Case cases[] = {
        {0, 0, 0, 0},                                   // unknown count becomes 1
        {2, 2, 0, NoxCpuMultiCore},
        {4, 4, 0, NoxCpuMultiCore | NoxCpuManyCore},
        {4, 0, 0, NoxCpuMultiCore | NoxCpuManyCore},    // unknown physical = logical
        {2, 2, 1u << 28, NoxCpuMultiCore | NoxCpuHyperThreading},
    };
    for (const Case& c : cases) {
        fake.leaves[0] = {7, 0, 0, 0};
        fake.leaves[1] = {0, 0, 0, c.leaf1Edx};
        fake.leaves[7] = {0, 1u << 5, 0, 0};
        fake.leaves[0x80000000u] = {0x80000001u, 0, 0, 0};
        fake.leaves[0x80000001u] = {0, 0, 0, 0};
        fake.is64BitAbi = true;
        fake.logical = c.logical;
        fake.physical = c.physical;
        Detect();
        const uint32_t countBits = NoxCpuMultiCore | NoxCpuManyCore | NoxCpuHyperThreading;
        EXPECT_EQ(NoxGetCpuFeatureFlags() & countBits, c.expectedCountBits) << c.logical << "/" << c.physical;
        EXPECT_EQ(NoxHasCpuFeature(NoxCpuBitAVX2), 1);
        EXPECT_EQ(NoxHasCpuFeature(NoxCpuBit64Bit), 1);
        EXPECT_GE(NoxGetLogicalCpuCount(), 1);
    }
}

TEST_F(CpuFeaturesTest, NoCpuIdInstruction)
{
    fake.hasCpuId = false;
    fake.logical = 2;
    fake.physical = 2;
    Detect();
    EXPECT_EQ(NoxGetCpuFeatureFlags(), NoxCpuSSE2 | NoxCpu64Bit | NoxCpuCMPXCHG8B | NoxCpuMultiCore);
}

TEST(CpuFeatures, OverrideReplacesAndRestoresTheWord)
{
    const uint32_t detected = NoxGetCpuFeatureFlags();
    {
        CNoxCpuFeatureOverride scalarOnly(0);
        EXPECT_EQ(NoxCpuInfo.featureFlags, 0u);
        EXPECT_EQ(NoxHasCpuFeature(NoxCpuBitSSE2), 0);
    }
    EXPECT_EQ(NoxGetCpuFeatureFlags(), detected);
}

TEST(CpuFeatures, ThisMachineWasDetectedBeforeMain)
{
    EXPECT_EQ(NoxCpuInfoDetected, 1);
    EXPECT_GE(NoxCpuInfo.logicalProcessors, 1u);
    EXPECT_EQ(NoxDetectCpuFeatures(), 1);
#if defined(__x86_64__)
    EXPECT_EQ(NoxHasCpuFeature(NoxCpuBitSSE2), 1);
    EXPECT_EQ(NoxHasCpuFeature(NoxCpuBit64Bit), 1);
    uint32_t regs[4];
    EXPECT_GE(NoxCpuId(0, 0, regs), 1u);
#endif
    EXPECT_EQ(NoxGetCpuFeatureFlags() & ~0x7CEFCu, 0u) << "only the listed bits are ever set";
}

} // namespace
