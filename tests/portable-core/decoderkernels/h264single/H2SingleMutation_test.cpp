// Damaged slices: the intra fixtures' slices truncated, and with seeded bit
// flips, each with its padding ending right before a guard page. No read or
// write leaves the data, the pictures or the arrays; the status is a normal
// end or the complement of an address inside the slice (CABAC: or of the end
// address, which the data-end check names), CABAC positions are whole bytes
// inside the data; the scalar and the vector form agree on every status,
// position and sample.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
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
    struct Sample {
        H2HostPreparedSlice slice;
        int frameHeightInMbs;
    };
    static std::vector<Sample> Slices(const char* name)
    {
        std::vector<Sample> out;
        const CH2HostStream stream = CH2HostStream::Load(Fixture(name));
        for (const CH2HostStream::Slice& s : stream.Slices()) {
            Sample sample;
            if (CH2HostSliceSetup::Prepare(s, {}, sample.slice).IsOk() &&
                (sample.slice.kind == H2KernelKind::CavlcI || sample.slice.kind == H2KernelKind::CavlcIMbaff ||
                 sample.slice.kind == H2KernelKind::CabacI || sample.slice.kind == H2KernelKind::CabacIMbaff)) {
                sample.frameHeightInMbs = int(s.sps.FrameHeightInMbs());
                out.push_back(std::move(sample));
            }
            if (out.size() >= 3)
                break;
        }
        return out;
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
                                                "cabac-i-mbaff"};
};

// The data cut short: its limit at the cut, eight zero bytes after it, then
// the guard page. A reader that trusted the slice would run into the guard.
TEST_F(H2SingleMutation, TruncatedSlicesStayInsideTheirData)
{
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        for (const Sample& original : Slices(name)) {
            const size_t bytes = size_t(original.slice.bitLimit / 8);
            for (size_t cut = 1; cut < bytes; cut += 1 + bytes / 23) {
                Sample cutShort = original;
                cutShort.slice.data.assign(original.slice.data.begin(), original.slice.data.begin() + cut);
                cutShort.slice.data.resize(cut + 8, 0);
                cutShort.slice.bitLimit = int32_t(cut * 8);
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
            const uint32_t bits = uint32_t(original.slice.bitLimit - original.slice.bitPos);
            for (int round = 0; round < 100; ++round) {
                Sample mutated = original;
                const int flips = 1 + int(random() % 8);
                for (int i = 0; i < flips; ++i) {
                    const uint32_t bit = uint32_t(original.slice.bitPos) + random() % bits;
                    mutated.slice.data[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
                }
                if (round % 3 == 0) {
                    // Also cut short at a random byte.
                    const size_t cut = 1 + random() % size_t(original.slice.bitLimit / 8);
                    mutated.slice.data.resize(cut);
                    mutated.slice.data.resize(cut + 8, 0);
                    mutated.slice.bitLimit = int32_t(cut * 8);
                }
                SCOPED_TRACE(round);
                RunBoth(mutated);
                if (HasFailure())
                    return;
            }
        }
    }
}

}  // namespace
