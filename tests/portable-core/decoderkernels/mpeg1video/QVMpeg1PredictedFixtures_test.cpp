// The MPEG-1 IPB fixture (-bf 2, one slice a picture) through the host into
// the P and B kernels: decoded open loop (ffmpeg's reference frames loaded
// after each reference picture) every sample of GA lies within 2 of ffmpeg;
// closed loop the GOP keeps a PSNR of 45 dB; the adaptive kernels (GC) write
// the same pictures; every slice ends at the picture's end; the scalar and
// SIMD forms give the same pictures and windows.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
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

// Decodes one MPEG-1 stream with two sets of I, P and B kernels and compares the pictures with
// ffmpeg's, between the sets, and between the scalar and SIMD forms. The tests all go through
// Decode, which checks the slice records itself and returns the frames and, on request, the output
// windows. Reference supplies ffmpeg's frames, and the tests that need them skip when ffmpeg is
// not available. Frames are paired by index, so each test first requires equal frame counts.
const std::string kFixture = std::string(PONTARO_DECODERKERNEL_FIXTURES) + "/mpeg1-352x288-ipb.m1v";

// A file that cannot be opened gives an empty vector and no error. The empty braces stand for the
// end-of-stream iterator.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A failed ffmpeg decode is recorded as a test failure and returned as an empty list, which the
// callers' ASSERT checks on the frames have to catch before they index it.
std::vector<MpegDecodedFrame> Reference()
{
    std::string error;
    auto frames = CMpegFixtureDecodes::Decode(kFixture, CMpegFixtureDecodes::Decoder::Ffmpeg, &error);
    EXPECT_TRUE(frames) << error;
    return frames ? *frames : std::vector<MpegDecodedFrame>{};
}

struct Kernels {
    const char* name;
    // The same order as the adapter's constructor takes them in Decode.
    QVMpeg1Entry intra, predicted, bidirectional;
};

const Kernels kGa{"GA", VU_QVMpeg1_DecodeISliceEntry, VU_QVMpeg1_DecodePSliceEntry, VU_QVMpeg1_DecodeBSliceEntry};
const Kernels kGc{"GC", VU_QVMpeg1_DecodeISlice_Packed422AdaptiveEntry, VU_QVMpeg1_DecodePSlice_Packed422AdaptiveEntry,
                  VU_QVMpeg1_DecodeBSlice_Packed422AdaptiveEntry};

struct Decoded {
    std::vector<MpegDecodedFrame> frames;
    // Filled only when Decode is asked for windows; comparing two results without them would prove
    // nothing.
    std::vector<std::vector<uint8_t>> windows;
};

// A null openLoop means that P and B pictures predict from this decode's own output. Otherwise
// only the pointer is handed to the host, so the frames must stay alive during the call.
Decoded Decode(const Kernels& k, const std::vector<MpegDecodedFrame>* openLoop = nullptr, bool window = false)
{
    CQVMpeg1SliceKernelAdapter kernel(k.intra, k.predicted, k.bidirectional);
    if (window)
        kernel.SetOutput(true, false, 0, 0);
    MpegHostOptions options;
    options.openLoopReferences = openLoop;
    CMpegVideoHost host(kernel, options);
    host.Decode(ReadFile(kFixture));
    // Comes after the host's last slice and before the records and windows are read.
    kernel.FinishPicture();
    EXPECT_EQ(kernel.MalformedResults(), 0) << k.name;
    for (const QVMpeg1SliceRecord& r : kernel.Records()) {
        // One slice of 18 rows a picture: it ends at the picture's end.
        EXPECT_EQ(r.result, QVMPEG1_RESULT_START_CODE | uint32_t(r.mbLimit)) << k.name << " picture " << r.picture;
        // The result gives only the address where the slice ended; the count shows that it covered
        // the whole picture, 22 * 18 = 396 macroblocks at 352x288.
        EXPECT_EQ(r.macroblocks, r.mbLimit) << k.name << " picture " << r.picture;
    }
    return {host.Frames(), window ? kernel.OutputsByPicture(0) : std::vector<std::vector<uint8_t>>{}};
}

TEST(QVMpeg1PredictedFixtures, OpenLoopEverySampleLiesWithinTwoOfFfmpeg)
{
    if (!CMpegFixtureDecodes::Available(CMpegFixtureDecodes::Decoder::Ffmpeg))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    const std::vector<MpegDecodedFrame> reference = Reference();
    ASSERT_FALSE(reference.empty());
    // With ffmpeg's frames as references, a picture's rounding differences are not carried into
    // the next, so one small bound holds for every frame.
    const Decoded ours = Decode(kGa, &reference);
    ASSERT_EQ(ours.frames.size(), reference.size());
    int predicted[4] = {};
    for (size_t i = 0; i < ours.frames.size(); ++i) {
        // Counts pictures by coding type: 1 is I, 2 is P and 3 is B.
        ++predicted[ours.frames[i].pictureCodingType & 3];
        EXPECT_FALSE(ours.frames[i].damaged);
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            for (size_t k = 0; k < ours.frames[i].planes[c].size(); ++k)
                worst = std::max(worst, std::abs(int(ours.frames[i].planes[c][k]) - int(reference[i].planes[c][k])));
        EXPECT_LE(worst, 2) << "frame " << i << " type " << ours.frames[i].pictureCodingType;
    }
    // Without P and B pictures in the stream the bound would have been tested on intra pictures
    // alone.
    EXPECT_GT(predicted[2], 0);
    EXPECT_GT(predicted[3], 0);
}

TEST(QVMpeg1PredictedFixtures, ClosedLoopPsnrStaysAbove45Decibels)
{
    if (!CMpegFixtureDecodes::Available(CMpegFixtureDecodes::Decoder::Ffmpeg))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    const std::vector<MpegDecodedFrame> reference = Reference();
    // No reference frames are passed, so differences can build up from one predicted picture to
    // the next.
    const Decoded ours = Decode(kGa);
    ASSERT_EQ(ours.frames.size(), reference.size());
    double squares = 0, count = 0;
    for (size_t i = 0; i < ours.frames.size(); ++i)
        for (int c = 0; c < 3; ++c)
            for (size_t k = 0; k < ours.frames[i].planes[c].size(); ++k) {
                const double d = double(ours.frames[i].planes[c][k]) - double(reference[i].planes[c][k]);
                squares += d * d;
                count += 1;
            }
    // The error is pooled over every sample of all frames and planes, not averaged per frame.
    // Identical pictures would divide by zero, so they get 99. The limit of 45 dB allows a mean
    // squared error of about 2.06, since 65025 / 10^4.5 is 2.056.
    const double psnr = squares == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * count / squares);
    EXPECT_GE(psnr, 45.0);
}

TEST(QVMpeg1PredictedFixtures, AdaptiveKernelsWriteTheGaPicturesOfIAndPPictures)
{
    const Decoded ga = Decode(kGa);
    const Decoded gc = Decode(kGc, nullptr, true);
    ASSERT_EQ(ga.frames.size(), gc.frames.size());
    for (size_t i = 0; i < ga.frames.size(); ++i) {
        if (ga.frames[i].pictureCodingType == 3)
            continue;  // the adaptive B kernel writes its window only
        // Equality is exact. P pictures predict from each set's own earlier pictures, so a
        // difference in a reference could spread into them.
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(ga.frames[i].planes[c], gc.frames[i].planes[c]) << "frame " << i;
    }
}

TEST(QVMpeg1PredictedFixtures, ScalarAndSimdFormsGiveTheSamePicturesAndWindows)
{
    // Without SSE4.1 both runs would have the same flags and the comparison would say nothing.
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) == 0)
        GTEST_SKIP() << "the processor has no SSE4.1";
    for (const Kernels& k : {kGa, kGc}) {
        const Decoded simd = Decode(k, nullptr, true);
        Decoded scalar;
        {
            // The override lives only inside these braces, so the next kernel set's SIMD run does
            // not fall under it.
            CNoxCpuFeatureOverride plain(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
            scalar = Decode(k, nullptr, true);
        }
        ASSERT_EQ(simd.frames.size(), scalar.frames.size());
        for (size_t i = 0; i < simd.frames.size(); ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(simd.frames[i].planes[c], scalar.frames[i].planes[c]) << k.name << " frame " << i;
        ASSERT_EQ(simd.windows, scalar.windows) << k.name;
    }
}

}  // namespace
