// Writer-made P/B streams decoded by the group 1 kernels equal ffmpeg's decode
// exactly: intra blocks carry DC only and predicted blocks no residual, so
// every sample is prediction arithmetic. Frame pictures and top/bottom field
// pictures; frame, field, 16x8 and dual-prime prediction with random small
// vectors (odd and negative components, both field selections, dmvectors),
// skipped runs in P and B, concealment vectors, 4:2:0, 4:2:2 and 4:4:4. The
// outer ring of macroblocks of every predicted picture is intra, so vectors
// stay inside the references.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2RandomStream.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFixtureDecodes.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegSyntheticStreamWriter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Mpeg2SliceSyntheticStreams : public ::testing::TestWithParam<Mpeg2RandomStreamCase> {};

TEST_P(Mpeg2SliceSyntheticStreams, DecodeExactlyAsFfmpeg)
{
    if (!CMpegFixtureDecodes::Available(CMpegFixtureDecodes::Decoder::Ffmpeg))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        const std::vector<uint8_t> stream = CMpeg2RandomStream(GetParam(), seed).Make();
        std::string error;
        const auto reference = CMpegFixtureDecodes::FfmpegRawVideo(stream, &error);
        ASSERT_TRUE(reference) << error;
        CMpeg2SliceKernelAdapter kernel;
        CMpegVideoHost host(kernel);
        host.Decode(stream);
        EXPECT_EQ(kernel.MalformedResults(), 0);
        for (const MpegPictureReport& p : host.Pictures())
            EXPECT_EQ(p.status, MpegPictureStatus::Decoded) << "seed " << seed << " picture " << p.temporalReference;
        for (const Mpeg2SliceRecord& r : kernel.Records())
            EXPECT_TRUE(r.result & ResultEndedAtStartCode) << "seed " << seed << " picture " << r.picture;
        std::vector<uint8_t> ours;
        for (const MpegDecodedFrame& f : host.Frames())
            for (int c = 0; c < 3; ++c)
                ours.insert(ours.end(), f.planes[c].begin(), f.planes[c].end());
        ASSERT_EQ(ours.size(), reference->size()) << "seed " << seed;
        size_t firstDifference = ours.size();
        for (size_t i = 0; i < ours.size() && firstDifference == ours.size(); ++i)
            if (ours[i] != (*reference)[i])
                firstDifference = i;
        // The scalar form gives the same bytes.
        if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0) {
            CNoxCpuFeatureOverride plain(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
            CMpeg2SliceKernelAdapter scalarKernel;
            CMpegVideoHost scalarHost(scalarKernel);
            scalarHost.Decode(stream);
            std::vector<uint8_t> scalar;
            for (const MpegDecodedFrame& f : scalarHost.Frames())
                for (int c = 0; c < 3; ++c)
                    scalar.insert(scalar.end(), f.planes[c].begin(), f.planes[c].end());
            EXPECT_TRUE(scalar == ours) << "seed " << seed;
        }
        EXPECT_EQ(firstDifference, ours.size())
            << "seed " << seed << ": "
            << (firstDifference < ours.size() ? std::to_string(ours[firstDifference]) + " against " +
                                                    std::to_string((*reference)[firstDifference])
                                              : std::string());
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Mpeg2SliceSyntheticStreams,
                         ::testing::Values(Mpeg2RandomStreamCase{"Frame420", 1, false, false},
                                           Mpeg2RandomStreamCase{"Field420", 1, true, false},
                                           Mpeg2RandomStreamCase{"Field420Concealment", 1, true, true},
                                           Mpeg2RandomStreamCase{"Frame422Concealment", 2, false, true},
                                           Mpeg2RandomStreamCase{"Field422", 2, true, false},
                                           Mpeg2RandomStreamCase{"Frame444", 3, false, false},
                                           Mpeg2RandomStreamCase{"Field444", 3, true, false}),
                         [](const ::testing::TestParamInfo<Mpeg2RandomStreamCase>& info) { return std::string(info.param.name); });

}  // namespace
