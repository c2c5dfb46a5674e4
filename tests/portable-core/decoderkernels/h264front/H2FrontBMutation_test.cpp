// Damaged B slices through the front-end CAVLC and CABAC B kernels (spatial
// and temporal direct, plain and MBAFF) over a patterned co-located picture:
// the fixtures' slices truncated and with seeded bit flips, their padding
// ending right before a guard page, on large rings and on rings of random
// sizes that stop the kernel at random macroblocks. Nothing is read or
// written outside the data, the ring memory, the planes and the arrays; the
// result is a normal stop or the complement of an address inside the slice;
// the scalar and vector forms and every ring size hand on the same records.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "tests/portable-core/decoderkernels/h264front/H2FrontMutationRun.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceMutation.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name + ".264"; }

using Sample = CH2HostSliceMutation::Sample;

using Outcome = H2FrontMutationOutcome;

Outcome RunChecked(const Sample& sample, const H2SliceTables& colocated, int32_t capacity, int32_t motionCapacity,
                   int32_t (*kernel)(H2KernelContext*))
{
    return RunFrontMutationChecked(sample, &colocated, capacity, motionCapacity, kernel);
}

void ExpectSame(const Outcome& a, const Outcome& b)
{
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.bitPos, b.bitPos);
    EXPECT_EQ(a.mbCount, b.mbCount);
    ASSERT_EQ(a.records.size(), b.records.size());
    for (size_t i = 0; i < a.records.size(); ++i)
        ASSERT_EQ(a.records[i], b.records[i]) << "record " << i;
}

// Both forms, large rings and random small ones, on one slice.
void RunAll(const Sample& sample, std::mt19937& random)
{
    const H2HostPreparedSlice& slice = sample.slice;
    // The single-pass rig's patterned reference serves as co-located picture.
    CH2SingleSliceRig single(slice.picWidthInMbs, sample.frameHeightInMbs);
    single.Run(slice);
    const int kind = int(slice.kind);
    const int32_t large = slice.picSizeInMbs * kH2RecordLongSlots + 1;
    const int32_t largeMotion = slice.picSizeInMbs * CH2FrontSliceRig::kMotionMargin + 1;
    const Outcome scalar = RunChecked(sample, single.SliceTables(), large, largeMotion, H2FrontScalar::kKernels[kind]);
    const int32_t capacity = kH2RecordLongSlots + 1 + int32_t(random() % 400);
    const int32_t motionCapacity = CH2FrontSliceRig::kMotionMargin + 1 + int32_t(random() % 200);
    ExpectSame(scalar,
               RunChecked(sample, single.SliceTables(), capacity, motionCapacity, H2FrontScalar::kKernels[kind]));
    if ((NoxGetCpuFeatureFlags() & NoxCpuSSE41) != 0)
        ExpectSame(scalar, RunChecked(sample, single.SliceTables(), large, largeMotion, H2FrontSse41::kKernels[kind]));
}

std::vector<Sample> Slices(const char* name)
{
    return CH2HostSliceMutation::Samples(
        Fixture(name),
        {H2KernelKind::CavlcBSpatial, H2KernelKind::CavlcBTemporal, H2KernelKind::CabacBSpatial,
         H2KernelKind::CabacBTemporal, H2KernelKind::CavlcBSpatialMbaff, H2KernelKind::CavlcBTemporalMbaff,
         H2KernelKind::CabacBSpatialMbaff, H2KernelKind::CabacBTemporalMbaff},
        2);
}

// Spatial and temporal direct of both coders, frames and MBAFF.
constexpr const char* kFixtures[] = {"cavlc-b-spatial", "cavlc-b-temporal", "cavlc-b-partitions",
                                     "cavlc-b-temporal-mbaff", "cavlc-pb-mbaff", "cabac-b-spatial",
                                     "cabac-b-temporal", "cabac-b-partitions", "cabac-b-temporal-mbaff",
                                     "cabac-pb-mbaff"};

TEST(H2FrontBMutation, TruncatedSlicesStayInsideTheirData)
{
    std::mt19937 random(66);
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        const std::vector<Sample> samples = Slices(name);
        EXPECT_FALSE(samples.empty());
        for (const Sample& original : samples) {
            const size_t bytes = size_t(original.slice.bitLimit / 8);
            for (size_t cut = 1; cut < bytes; cut += 1 + bytes / 17) {
                Sample cutShort = original;
                CH2HostSliceMutation::CutShort(cutShort.slice, cut);
                SCOPED_TRACE(cut);
                RunAll(cutShort, random);
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }
}

TEST(H2FrontBMutation, BitFlipsKeepTheResultInvariants)
{
    std::mt19937 random(6601);
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        for (const Sample& original : Slices(name)) {
            for (int round = 0; round < 60; ++round) {
                Sample mutated = original;
                CH2HostSliceMutation::FlipBits(mutated.slice, random, round);
                SCOPED_TRACE(round);
                RunAll(mutated, random);
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }
}

}  // namespace
