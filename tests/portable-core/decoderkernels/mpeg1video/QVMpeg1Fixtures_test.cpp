// The committed MPEG-1 fixtures through the host into the I-slice kernels:
// intra pictures lie within 2 of ffmpeg's and mpeg2dec's decodes, every
// slice ends cleanly at the next address, the scalar and SIMD forms give the
// same pictures; and the kernel of MPEG-2 rules equals the MPEG-2 unit's
// intra kernel sample for sample on the MPEG-2 intra fixture.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFixtureDecodes.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The directory comes from a macro that the build has to define.
const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

// Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that cannot
// be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Holds the frames and records by value, so they outlive the kernel and host that are local to
// DecodeFixture.
struct Decoded {
    std::vector<MpegDecodedFrame> frames;
    std::vector<QVMpeg1SliceRecord> records;
};

Decoded DecodeFixture(const std::string& name, QVMpeg1Entry intra = VU_QVMpeg1_DecodeISliceEntry)
{
    CQVMpeg1SliceKernelAdapter kernel(intra);
    CMpegVideoHost host(kernel);
    host.Decode(ReadFile(kFixtures + "/" + name));
    // A fatal assertion needs a function returning void, so this helper can only record the
    // failure and still return what it decoded.
    EXPECT_EQ(kernel.MalformedResults(), 0) << name;
    return {host.Frames(), kernel.Records()};
}

// Largest absolute sample difference over the three planes. Planes of different size are reported
// as a failure, and the loop then stops at the shorter one so that neither is read past its end.
int MaxDifference(const MpegDecodedFrame& a, const MpegDecodedFrame& b)
{
    int max = 0;
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(a.planes[c].size(), b.planes[c].size());
        for (size_t i = 0; i < a.planes[c].size() && i < b.planes[c].size(); ++i)
            max = std::max(max, std::abs(int(a.planes[c][i]) - int(b.planes[c][i])));
    }
    return max;
}

TEST(QVMpeg1Fixtures, IntraPicturesLieWithinTwoOfBothOracles)
{
    using D = CMpegFixtureDecodes::Decoder;
    // Both decoders are needed; with either one absent the whole test is skipped, not run against
    // the other alone.
    if (!CMpegFixtureDecodes::Available(D::Ffmpeg) || !CMpegFixtureDecodes::Available(D::Mpeg2dec))
        GTEST_SKIP() << "ffmpeg or mpeg2dec is not installed (scripts/setup.sh installs both)";
    // Only the I pictures count here: the P and B pictures are checked open loop against ffmpeg.
    for (const char* name : {"mpeg1-352x288-intra.m1v", "mpeg1-352x288-ipb.m1v"}) {
        const Decoded ours = DecodeFixture(name);
        int intraFrames = 0;
        for (const D oracle : {D::Ffmpeg, D::Mpeg2dec}) {
            std::string error;
            const auto reference = CMpegFixtureDecodes::Decode(kFixtures + "/" + name, oracle, &error);
            ASSERT_TRUE(reference) << name << ": " << error;
            // Frames are paired by index below, so the counts must match first.
            ASSERT_EQ(reference->size(), ours.frames.size()) << name;
            for (size_t i = 0; i < ours.frames.size(); ++i) {
                if (ours.frames[i].pictureCodingType != 1)
                    continue;
                ++intraFrames;
                EXPECT_FALSE(ours.frames[i].damaged) << name;
                // Decoders may round the inverse transform differently, so intra pictures are not
                // compared for equality: 100 against 102 passes, 100 against 103 fails.
                EXPECT_LE(MaxDifference((*reference)[i], ours.frames[i]), 2)
                    << name << " frame " << i << (oracle == D::Ffmpeg ? " ffmpeg" : " mpeg2dec");
            }
        }
        EXPECT_GT(intraFrames, 0) << name;
    }
}

TEST(QVMpeg1Fixtures, EverySliceEndsAtTheNextAddress)
{
    const Decoded ours = DecodeFixture("mpeg1-352x288-intra.m1v");
    ASSERT_FALSE(ours.records.empty());
    for (const QVMpeg1SliceRecord& r : ours.records) {
        ASSERT_EQ(r.kind, MpegSliceKernelKind::S);
        // One slice of 18 rows a picture: it ends at the picture's end.
        EXPECT_EQ(r.result, QVMPEG1_RESULT_START_CODE | uint32_t(r.mbLimit));
        EXPECT_EQ(r.firstMbAddress, 0);
        EXPECT_EQ(r.macroblocks, r.mbLimit);
        EXPECT_GT(r.bitPositionAfter, r.bitPositionBefore);
    }
}

TEST(QVMpeg1Fixtures, ScalarAndSimdFormsGiveTheSamePictures)
{
    // Without SSE4.1 both runs would take the scalar form and their equality would show nothing.
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) == 0)
        GTEST_SKIP() << "the processor has no SSE4.1";
    for (QVMpeg1Entry entry : {VU_QVMpeg1_DecodeISliceEntry, VU_QVMpeg1_DecodeISliceMapEntry}) {
        const Decoded simd = DecodeFixture("mpeg1-352x288-intra.m1v", entry);
        // Declared outside the block so that the result outlasts the override, which must end
        // before the next entry's SIMD run.
        Decoded scalar;
        {
            CNoxCpuFeatureOverride plain(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
            scalar = DecodeFixture("mpeg1-352x288-intra.m1v", entry);
        }
        ASSERT_EQ(simd.frames.size(), scalar.frames.size());
        for (size_t i = 0; i < simd.frames.size(); ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(simd.frames[i].planes[c], scalar.frames[i].planes[c]) << "frame " << i;
    }
}

TEST(QVMpeg1Fixtures, Mpeg2RulesKernelEqualsTheMpeg2UnitsIntraKernel)
{
    const std::string name = "mpeg2-352x288-intra.m2v";
    const Decoded ours = DecodeFixture(name, VU_QVMpeg1_DecodeISlice_Mpeg2Entry);
    // The other unit's adapter sits behind the same host class and reads the same bytes, so a
    // difference points to the kernels or their adapters.
    CMpeg2SliceKernelAdapter mpeg2;
    CMpegVideoHost host(mpeg2);
    host.Decode(ReadFile(kFixtures + "/" + name));
    const std::vector<MpegDecodedFrame>& theirs = host.Frames();
    ASSERT_EQ(ours.frames.size(), theirs.size());
    // Two empty lists would compare as equal, so at least one frame is required.
    ASSERT_FALSE(theirs.empty());
    for (size_t i = 0; i < theirs.size(); ++i) {
        EXPECT_FALSE(ours.frames[i].damaged);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(ours.frames[i].planes[c], theirs[i].planes[c]) << "frame " << i << " plane " << c;
    }
    // Equal pictures are not enough: both kernels must also report the same number of slices with
    // the same result for each.
    ASSERT_EQ(ours.records.size(), mpeg2.Records().size());
    for (size_t i = 0; i < ours.records.size(); ++i)
        EXPECT_EQ(ours.records[i].result, mpeg2.Records()[i].result);
}

}  // namespace
