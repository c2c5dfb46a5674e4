// The committed MPEG-2 fixtures through the host into the kernels: the intra
// pictures decoded by Mpeg2SliceIMap lie within 2 of ffmpeg's and mpeg2dec's
// decodes (mean below 0.05), every slice ends cleanly at the next address,
// the macroblock counter grows by a picture's macroblocks per picture, and
// the scalar and SIMD forms give the same pictures.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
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

// Decodes whole fixture files with CMpeg2SliceKernelAdapter behind CMpegVideoHost and checks the
// frames and slice records that come out. DecodeFixture gathers both for each test, and Compare
// measures how far two frames lie apart. The outside decoders may differ slightly because their
// inverse transforms round differently, whereas the scalar and SIMD forms must agree in each
// sample.
const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The intra-only fixtures: 4:2:0 (zigzag, intra_vlc 0, linear quantiser, and
// alternate scan, intra_vlc 1, non-linear quantiser) and 4:2:2 interlaced
// with field DCT, alternate scan, intra_vlc 1 and the non-linear quantiser.
const char* const kIntraFixtures[] = {"mpeg2-352x288-intra.m2v", "mpeg2-352x288-intra-alt.m2v",
                                      "mpeg2-720x576-422-intra.m2v"};
const char* const kAllFixtures[] = {"mpeg2-352x288-intra.m2v", "mpeg2-352x288-intra-alt.m2v",
                                    "mpeg2-720x576-422-intra.m2v", "mpeg2-352x288-ipb.m2v",
                                    "mpeg2-720x576-422-ipb.m2v", "mpeg2-352x288-12f.m2v"};

// Holds its own vectors, because the host and the adapter they come from end with DecodeFixture.
struct Decoded {
    std::vector<MpegDecodedFrame> frames;
    std::vector<MpegPictureReport> pictures;
    std::vector<Mpeg2SliceRecord> records;
};

// Also checks the result words, so each test that decodes through here fails on a malformed one.
Decoded DecodeFixture(const std::string& name)
{
    CMpeg2SliceKernelAdapter kernel;
    CMpegVideoHost host(kernel);
    host.Decode(ReadFile(kFixtures + "/" + name));
    EXPECT_EQ(kernel.MalformedResults(), 0) << name;
    return {host.Frames(), host.Pictures(), kernel.Records()};
}

struct Difference {
    int max = 0;
    double mean = 0;
};

// Planes of unequal size are reported, then compared over their common length only. The mean runs
// over the samples of all three planes together: a 4:2:0 frame of 352x288 has 101376 + 2 * 25344 =
// 152064, so a mean of 0.05 allows about 7600 differences of 1. Empty frames give 0 instead of a
// division by zero.
Difference Compare(const MpegDecodedFrame& a, const MpegDecodedFrame& b)
{
    Difference d;
    double sum = 0;
    size_t count = 0;
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(a.planes[c].size(), b.planes[c].size());
        for (size_t i = 0; i < a.planes[c].size() && i < b.planes[c].size(); ++i) {
            const int diff = std::abs(int(a.planes[c][i]) - int(b.planes[c][i]));
            d.max = std::max(d.max, diff);
            sum += diff;
        }
        count += a.planes[c].size();
    }
    d.mean = count ? sum / double(count) : 0;
    return d;
}

TEST(Mpeg2SliceIMapFixtures, IntraPicturesLieWithinTwoOfBothOracles)
{
    using D = CMpegFixtureDecodes::Decoder;
    if (!CMpegFixtureDecodes::Available(D::Ffmpeg) || !CMpegFixtureDecodes::Available(D::Mpeg2dec))
        GTEST_SKIP() << "ffmpeg or mpeg2dec is not installed (scripts/setup.sh installs both)";
    for (const char* name : kIntraFixtures) {
        const Decoded ours = DecodeFixture(name);
        for (const D oracle : {D::Ffmpeg, D::Mpeg2dec}) {
            std::string error;
            const auto reference = CMpegFixtureDecodes::Decode(kFixtures + "/" + name, oracle, &error);
            ASSERT_TRUE(reference) << name << ": " << error;
            // Fatal, because the loop below indexes the reference by our frame numbers.
            ASSERT_EQ(reference->size(), ours.frames.size()) << name;
            for (size_t i = 0; i < ours.frames.size(); ++i) {
                EXPECT_FALSE(ours.frames[i].damaged) << name;
                const Difference d = Compare((*reference)[i], ours.frames[i]);
                EXPECT_LE(d.max, 2) << name << " frame " << i << (oracle == D::Ffmpeg ? " ffmpeg" : " mpeg2dec");
                EXPECT_LE(d.mean, 0.05) << name << " frame " << i << (oracle == D::Ffmpeg ? " ffmpeg" : " mpeg2dec");
            }
        }
    }
}

TEST(Mpeg2SliceIMapFixtures, EverySliceEndsAtTheNextAddressAndTheCounterCountsEachPicture)
{
    for (const char* name : kIntraFixtures) {
        const Decoded ours = DecodeFixture(name);
        ASSERT_FALSE(ours.records.empty()) << name;
        std::vector<int32_t> perPicture;
        for (const Mpeg2SliceRecord& r : ours.records) {
            ASSERT_EQ(r.kind, MpegSliceKernelKind::S);
            // One slice a macroblock row here: the next address is the start of the next row.
            EXPECT_EQ(r.result, ResultEndedAtStartCode | uint32_t(r.sliceVerticalPosition * r.mbWidth)) << name;
            // Slice positions count from 1. At 352 samples a row has 22 macroblocks, so slice 3
            // starts at address 44 and must end with 66.
            EXPECT_EQ(r.firstMacroblockAddress, (r.sliceVerticalPosition - 1) * r.mbWidth) << name;
            EXPECT_GT(r.bitOffsetAfter, r.bitOffsetBefore);
            // Grows to the highest picture number seen. A picture without slices in between keeps
            // the count 0 and fails the check against the macroblock limit below.
            if (size_t(r.picture) >= perPicture.size())
                perPicture.resize(size_t(r.picture) + 1, 0);
            perPicture[size_t(r.picture)] += r.macroblocks;
        }
        ASSERT_EQ(perPicture.size(), ours.pictures.size()) << name;
        for (int32_t count : perPicture)
            EXPECT_EQ(count, ours.records.front().macroblockLimit) << name;
    }
}

TEST(Mpeg2SliceIMapFixtures, ScalarAndSimdFormsGiveTheSamePictures)
{
    // Without SSE4.1 both decodes would take the scalar form and the comparison would be empty.
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) == 0)
        GTEST_SKIP() << "the processor has no SSE4.1";
    for (const char* name : kAllFixtures) {
        const Decoded simd = DecodeFixture(name);
        Decoded scalar;
        {
            // The braces confine the override to the scalar decode, so the next fixture's first
            // decode sees the processor's real flags again.
            CNoxCpuFeatureOverride plain(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
            scalar = DecodeFixture(name);
        }
        ASSERT_EQ(simd.frames.size(), scalar.frames.size()) << name;
        for (size_t i = 0; i < simd.frames.size(); ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(simd.frames[i].planes[c], scalar.frames[i].planes[c]) << name << " frame " << i;
        ASSERT_EQ(simd.records.size(), scalar.records.size());
        for (size_t i = 0; i < simd.records.size(); ++i)
            EXPECT_EQ(simd.records[i].result, scalar.records[i].result) << name;
    }
}

}  // namespace
