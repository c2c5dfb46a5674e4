// Damaged slices through the front-end CAVLC and CABAC I and P kernels: the
// fixtures' slices truncated, and with seeded bit flips, their padding ending
// right before a guard page, on large rings and on rings (the macroblock ring,
// then the motion ring) that stop before every macroblock. Nothing is read or written outside the data, the ring memory,
// the planes and the arrays; the result is a normal stop or the complement
// of an address inside the slice; the scalar and vector forms hand on the
// same records, and the ring size changes none of them.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "tests/portable-core/decoderkernels/h264front/H2FrontMutationRun.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceMutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name + ".264"; }

using Sample = CH2HostSliceMutation::Sample;

using Outcome = H2FrontMutationOutcome;

Outcome RunChecked(const Sample& sample, int32_t capacity, int32_t motionCapacity, int32_t (*kernel)(H2KernelContext*))
{
    const H2HostPreparedSlice& slice = sample.slice;
    const Outcome out = RunFrontMutationChecked(sample, nullptr, capacity, motionCapacity, kernel);
    // MBAFF CABAC slices end after pairs.
    if (slice.cabac && slice.mbaff && out.result >= 0 && out.result < slice.endMbAddr) {
        EXPECT_EQ(out.result % 2, 0);
    }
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
    const int32_t largeMotion = sample.slice.picSizeInMbs * CH2FrontSliceRig::kMotionMargin + 1;
    const Outcome scalar = RunChecked(sample, large, largeMotion, H2FrontScalar::kKernels[kind]);
    ExpectSame(scalar, RunChecked(sample, kH2RecordLongSlots + 1, largeMotion, H2FrontScalar::kKernels[kind]));
    if ((int(sample.slice.kind) & 3) == 1)  // P kinds write motion records
        ExpectSame(scalar,
                   RunChecked(sample, large, CH2FrontSliceRig::kMotionMargin + 1, H2FrontScalar::kKernels[kind]));
    if ((NoxGetCpuFeatureFlags() & NoxCpuSSE41) != 0)
        ExpectSame(scalar, RunChecked(sample, large, largeMotion, H2FrontSse41::kKernels[kind]));
}

std::vector<Sample> Slices(const char* name)
{
    return CH2HostSliceMutation::Samples(Fixture(name),
                                         {H2KernelKind::CavlcI, H2KernelKind::CavlcIMbaff, H2KernelKind::CabacI,
                                          H2KernelKind::CabacIMbaff, H2KernelKind::CavlcP, H2KernelKind::CavlcPMbaff,
                                          H2KernelKind::CabacP, H2KernelKind::CabacPMbaff},
                                         2);
}

constexpr const char* kFixtures[] = {"cavlc-i-qp1",    "cavlc-i-8x8dct", "cavlc-i-cqmjvt", "cavlc-i-slicemaxmbs7",
                                     "cavlc-i-720x64", "cavlc-i-mbaff",  "cabac-i-qp1",    "cabac-i-8x8dct",
                                     "cabac-i-cqmjvt", "cabac-i-slicemaxmbs7", "cabac-i-720x64", "cabac-i-mbaff",
                                     "cavlc-p-ref4-partitions", "cavlc-p-scroll",   "cavlc-pb-mbaff",
                                     "cabac-p-ref4-partitions", "cabac-p-scroll",   "cabac-pb-mbaff"};

TEST(H2FrontMutation, TruncatedSlicesStayInsideTheirData)
{
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        const std::vector<Sample> samples = Slices(name);
        // P fixtures give P slices.
        const bool p = std::string(name).find("-p") != std::string::npos;
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(),
                                [&](const Sample& sample) { return ((int(sample.slice.kind) & 3) == 1) == p; }));
        for (const Sample& original : samples) {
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
