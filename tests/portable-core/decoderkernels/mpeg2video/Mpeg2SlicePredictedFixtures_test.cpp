// The committed P/B fixtures (4:2:0 with -bf 2; 4:2:2 interlaced with field
// DCT and field prediction, alternate scan, the non-linear quantiser) through
// the host into the P and B kernels of group 1: decoded open loop (ffmpeg's
// reference frames loaded after each reference picture) every sample lies
// within 2 of ffmpeg; closed loop the whole fixture keeps a PSNR of 45 dB.
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFixtureDecodes.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Decodes each committed P/B stream twice, through ffmpeg for a reference and through the group 1
// slice kernels for the result, and compares the planes sample by sample. The first test hands the
// reference frames to the host, so an error in one picture can't spread into the next and a tight
// per-sample bound holds. The second lets the kernels predict from their own output, where small
// rounding differences add up, and so judges only the mean error over the whole stream. Both skip
// when ffmpeg isn't available.
const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;
const char* const kPredictedFixtures[] = {"mpeg2-352x288-ipb.m2v", "mpeg2-720x576-422-ipb.m2v"};

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A failed decode is recorded with EXPECT rather than ASSERT, because ASSERT needs a function that
// returns void. The caller then gets an empty vector, which it must check before using frames by
// index.
std::vector<MpegDecodedFrame> Reference(const std::string& name)
{
    std::string error;
    auto frames = CMpegFixtureDecodes::Decode(kFixtures + "/" + name, CMpegFixtureDecodes::Decoder::Ffmpeg, &error);
    EXPECT_TRUE(frames) << name << ": " << error;
    return frames ? *frames : std::vector<MpegDecodedFrame>{};
}

TEST(Mpeg2SlicePredictedFixtures, OpenLoopEverySampleLiesWithinTwoOfFfmpeg)
{
    if (!CMpegFixtureDecodes::Available(CMpegFixtureDecodes::Decoder::Ffmpeg))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    for (const char* name : kPredictedFixtures) {
        const std::vector<MpegDecodedFrame> reference = Reference(name);
        ASSERT_FALSE(reference.empty());
        CMpeg2SliceKernelAdapter kernel;
        MpegHostOptions options;
        // The host is given a pointer, not the frames, so reference has to outlive the host; both
        // live in the same loop pass.
        options.openLoopReferences = &reference;
        CMpegVideoHost host(kernel, options);
        host.Decode(ReadFile(kFixtures + "/" + name));
        EXPECT_EQ(kernel.MalformedResults(), 0) << name;
        for (const Mpeg2SliceRecord& r : kernel.Records())
            EXPECT_TRUE(r.result & ResultEndedAtStartCode) << name << " picture " << r.picture;
        const auto& frames = host.Frames();
        // Equal counts are needed before the loop below, which uses one index for both lists.
        ASSERT_EQ(frames.size(), reference.size()) << name;
        int predicted = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            predicted += frames[i].pictureCodingType != 1;
            int worst = 0;
            for (int c = 0; c < 3; ++c)
                for (size_t k = 0; k < frames[i].planes[c].size(); ++k)
                    worst = std::max(worst, std::abs(int(frames[i].planes[c][k]) - int(reference[i].planes[c][k])));
            EXPECT_LE(worst, 2) << name << " frame " << i << " type " << frames[i].pictureCodingType;
        }
        EXPECT_GT(predicted, 0) << name;
    }
}

TEST(Mpeg2SlicePredictedFixtures, ClosedLoopPsnrStaysAbove45Decibels)
{
    if (!CMpegFixtureDecodes::Available(CMpegFixtureDecodes::Decoder::Ffmpeg))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    for (const char* name : kPredictedFixtures) {
        const std::vector<MpegDecodedFrame> reference = Reference(name);
        CMpeg2SliceKernelAdapter kernel;
        CMpegVideoHost host(kernel);
        host.Decode(ReadFile(kFixtures + "/" + name));
        const auto& frames = host.Frames();
        ASSERT_EQ(frames.size(), reference.size()) << name;
        double squares = 0;
        double count = 0;
        for (size_t i = 0; i < frames.size(); ++i)
            for (int c = 0; c < 3; ++c)
                for (size_t k = 0; k < frames[i].planes[c].size(); ++k) {
                    const double d = double(frames[i].planes[c][k]) - double(reference[i].planes[c][k]);
                    squares += d * d;
                    count += 1;
                }
        // Identical output would divide by zero, so it gets a fixed 99 dB. Otherwise the mean
        // squared error decides: a mean of 2 gives 10 * log10(65025 / 2), about 45.1 dB, which
        // just passes the limit of 45.
        const double psnr = squares == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * count / squares);
        EXPECT_GE(psnr, 45.0) << name;
    }
}

}  // namespace
