// Damaged slices through the front-end CAVLC I kernels: the intra fixtures'
// slices truncated, and with seeded bit flips, their padding ending right
// before a guard page, on a large ring and on one that stops before every
// macroblock. Nothing is read or written outside the data, the ring memory,
// the planes and the arrays; the result is a normal stop or the complement
// of an address inside the slice; the scalar and vector forms hand on the
// same records, and the ring size changes none of them.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceMutation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name + ".264"; }

using Sample = CH2HostSliceMutation::Sample;

struct Outcome {
    int32_t result;
    int32_t bitPos;
    int32_t mbCount;
    std::vector<std::vector<uint8_t>> records;
};

Outcome RunChecked(const Sample& sample, int32_t capacity, int32_t (*kernel)(H2KernelContext*))
{
    const H2HostPreparedSlice& slice = sample.slice;
    CH2FrontSliceRig rig(slice.picWidthInMbs, sample.frameHeightInMbs, capacity);
    Outcome out;
    out.result = rig.RunThrough(slice, kernel, &out.records);
    out.bitPos = rig.BitReader().mBitPos;
    out.mbCount = rig.Context().picture->mbCount;
    if (out.result >= 0) {
        EXPECT_GE(out.result, slice.mbAddr);
    } else {
        EXPECT_GE(~out.result, slice.mbAddr);
        EXPECT_LT(~out.result, slice.endMbAddr);
    }
    EXPECT_EQ(int64_t(out.mbCount), int64_t(out.records.size()));
    EXPECT_TRUE(rig.Picture().MarginsIntact());
    EXPECT_TRUE(rig.Data().SpareBytesIntact());
    EXPECT_TRUE(rig.RingGuardIntact());
    return out;
}

void ExpectSame(const Outcome& a, const Outcome& b)
{
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.bitPos, b.bitPos);
    EXPECT_EQ(a.mbCount, b.mbCount);
    ASSERT_EQ(a.records.size(), b.records.size());
    for (size_t i = 0; i < a.records.size(); ++i)
        if (a.records[i] != b.records[i]) {
            size_t byte = 0;
            while (byte < a.records[i].size() && byte < b.records[i].size() && a.records[i][byte] == b.records[i][byte])
                ++byte;
            ADD_FAILURE() << "record " << i << " differs at byte " << byte;
            return;
        }
}

// Both forms and both ring sizes on one slice.
void RunAll(const Sample& sample)
{
    const int kind = int(sample.slice.kind);
    const int32_t large = sample.slice.picSizeInMbs * kH2RecordLongSlots + 1;
    const Outcome scalar = RunChecked(sample, large, H2FrontScalar::kKernels[kind]);
    ExpectSame(scalar, RunChecked(sample, kH2RecordLongSlots + 1, H2FrontScalar::kKernels[kind]));
    if ((NoxGetCpuFeatureFlags() & NoxCpuSSE41) != 0)
        ExpectSame(scalar, RunChecked(sample, large, H2FrontSse41::kKernels[kind]));
}

std::vector<Sample> Slices(const char* name)
{
    return CH2HostSliceMutation::Samples(Fixture(name), {H2KernelKind::CavlcI, H2KernelKind::CavlcIMbaff}, 2);
}

constexpr const char* kFixtures[] = {"cavlc-i-qp1", "cavlc-i-8x8dct", "cavlc-i-cqmjvt", "cavlc-i-slicemaxmbs7",
                                     "cavlc-i-720x64", "cavlc-i-mbaff"};

TEST(H2FrontMutation, TruncatedSlicesStayInsideTheirData)
{
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        for (const Sample& original : Slices(name)) {
            const size_t bytes = size_t(original.slice.bitLimit / 8);
            for (size_t cut = 1; cut < bytes; cut += 1 + bytes / 17) {
                Sample cutShort = original;
                CH2HostSliceMutation::CutShort(cutShort.slice, cut);
                SCOPED_TRACE(cut);
                RunAll(cutShort);
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }
}

TEST(H2FrontMutation, BitFlipsKeepTheResultInvariants)
{
    std::mt19937 random(61);
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        for (const Sample& original : Slices(name)) {
            for (int round = 0; round < 40; ++round) {
                Sample mutated = original;
                CH2HostSliceMutation::FlipBits(mutated.slice, random, round);
                SCOPED_TRACE(round);
                RunAll(mutated);
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }
}

}  // namespace
