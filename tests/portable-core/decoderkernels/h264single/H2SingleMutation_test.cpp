// Damaged slices: the intra and inter fixtures' slices of all sixteen kernel
// kinds (inter ones over a fixed reference set) truncated, and with seeded bit
// flips, each with its padding ending right before a guard page. No read or
// write leaves the data, the pictures or the arrays; the status is a normal
// end or the complement of an address inside the slice (CABAC: or of the end
// address, which the data-end check names), CABAC positions are whole bytes
// inside the data; the scalar and the vector form agree on every status,
// position and sample.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceMutation.h"
#include "tests/support/decoderkernels/h264single/CH2SingleSliceRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name + ".264"; }

struct Outcome {
    int32_t status;
    int32_t bitPos;
    int32_t mbCount;
    std::vector<uint8_t> frame;
};

// Runs a slice on a fresh picture with one form and checks the invariants.
Outcome RunChecked(const H2HostPreparedSlice& slice, int frameHeightInMbs, int32_t (*kernel)(H2SliceContext*))
{
    CH2SingleSliceRig rig(slice.picWidthInMbs, frameHeightInMbs);
    Outcome out;
    out.status = rig.Run(slice, kernel);
    out.bitPos = rig.Reader().mBitPos;
    out.mbCount = rig.Context().mPicture->mMbCount;
    out.frame = rig.Picture().FrameBytes();
    if (out.status >= 0) {
        EXPECT_GE(out.status, slice.mbAddr);
    } else {
        EXPECT_GE(~out.status, slice.mbAddr);
        // CABAC: the data-end check names the macroblock after the last one.
        if (slice.cabac) {
            EXPECT_LE(~out.status, slice.endMbAddr);
        } else {
            EXPECT_LT(~out.status, slice.endMbAddr);
        }
    }
    if (slice.cabac) {
        // Byte-granular and inside the data; MBAFF slices end after pairs.
        EXPECT_EQ(out.bitPos % 8, 0);
        EXPECT_LE(out.bitPos, slice.bitLimit);
        if (slice.mbaff && out.status >= 0 && out.status < slice.endMbAddr) {
            EXPECT_EQ(out.status % 2, 0);
        }
    }
    EXPECT_TRUE(rig.Picture().MarginsIntact());
    EXPECT_TRUE(rig.Data().SpareBytesIntact());
    return out;
}

class H2SingleMutation : public testing::Test {
protected:
    using Sample = CH2HostSliceMutation::Sample;
    // The first intra slices of an intra fixture, the first inter ones of
    // an inter fixture.
    static std::vector<Sample> Slices(const char* name)
    {
        if (std::string(name).find("-i-") == std::string::npos)
            return CH2HostSliceMutation::Samples(
                Fixture(name),
                {H2KernelKind::CavlcP, H2KernelKind::CavlcBSpatial, H2KernelKind::CavlcBTemporal, H2KernelKind::CabacP,
                 H2KernelKind::CabacBSpatial, H2KernelKind::CabacBTemporal, H2KernelKind::CavlcPMbaff,
                 H2KernelKind::CavlcBSpatialMbaff, H2KernelKind::CavlcBTemporalMbaff, H2KernelKind::CabacPMbaff,
                 H2KernelKind::CabacBSpatialMbaff, H2KernelKind::CabacBTemporalMbaff},
                3);
        return CH2HostSliceMutation::Samples(Fixture(name),
                                             {H2KernelKind::CavlcI, H2KernelKind::CavlcIMbaff, H2KernelKind::CabacI,
                                              H2KernelKind::CabacIMbaff},
                                             3);
    }
    // Both forms (the vector one when the processor has it) on one slice.
    static void RunBoth(const Sample& sample)
    {
        const int kind = int(sample.slice.kind);
        const Outcome scalar = RunChecked(sample.slice, sample.frameHeightInMbs, H2SingleScalar::kKernels[kind]);
        if ((NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            return;
        const Outcome vector = RunChecked(sample.slice, sample.frameHeightInMbs, H2SingleSse41::kKernels[kind]);
        EXPECT_EQ(scalar.status, vector.status);
        EXPECT_EQ(scalar.bitPos, vector.bitPos);
        EXPECT_EQ(scalar.mbCount, vector.mbCount);
        EXPECT_TRUE(scalar.frame == vector.frame);
    }
    static constexpr const char* kFixtures[] = {"cavlc-i-qp1",     "cavlc-i-qp26",        "cavlc-i-8x8dct",
                                                "cavlc-i-cqmjvt",  "cavlc-i-slicemaxmbs7", "cavlc-i-720x64",
                                                "cavlc-i-mbaff",   "cabac-i-qp26",        "cabac-i-8x8dct",
                                                "cabac-i-cqmjvt",  "cabac-i-slicemaxmbs7", "cabac-i-720x64",
                                                "cabac-i-mbaff",   "cavlc-p-ref4-partitions", "cavlc-p-scroll",
                                                "cavlc-b-spatial", "cavlc-b-temporal",    "cavlc-pb-slicemaxmbs1",
                                                "cavlc-pb-mbaff",  "cavlc-b-temporal-mbaff",
                                                "cabac-p-ref4-partitions", "cabac-p-scroll", "cabac-p-weightp",
                                                "cabac-b-spatial", "cabac-b-temporal", "cabac-b-partitions",
                                                "cabac-pb-slicemaxmbs1", "cabac-pb-cqm255-qp51", "cabac-pb-mbaff",
                                                "cabac-b-temporal-mbaff"};
};

// The data cut short: its limit at the cut, eight zero bytes after it, then
// the guard page. A reader that trusted the slice would run into the guard.
TEST_F(H2SingleMutation, TruncatedSlicesStayInsideTheirData)
{
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        const std::vector<Sample> slices = Slices(name);
        ASSERT_FALSE(slices.empty());
        for (const Sample& original : slices) {
            const size_t bytes = size_t(original.slice.bitLimit / 8);
            for (size_t cut = 1; cut < bytes; cut += 1 + bytes / 23) {
                Sample cutShort = original;
                CH2HostSliceMutation::CutShort(cutShort.slice, cut);
                SCOPED_TRACE(cut);
                RunBoth(cutShort);
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST_F(H2SingleMutation, BitFlipsKeepTheStatusInvariants)
{
    std::mt19937 random(57);
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        for (const Sample& original : Slices(name)) {
            for (int round = 0; round < 100; ++round) {
                Sample mutated = original;
                CH2HostSliceMutation::FlipBits(mutated.slice, random, round);
                SCOPED_TRACE(round);
                RunBoth(mutated);
                if (HasFailure())
                    return;
            }
        }
    }
}

}  // namespace
