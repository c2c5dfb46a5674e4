// The MBAFF fixtures rewritten to explicit weighted prediction in their P and
// B slices (x264 writes none when interlaced): field macroblocks read the
// weight pairs of field references, twice as many as the frame's, whose
// bi-predictive pairs lie in rows of 2 N + 1. The kernels' pictures equal
// ffmpeg's, in the scalar and the vector form.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/CTestFfmpegDecode.h"
#include "tests/support/CTestFixtureName.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/decoderkernels/TestExpectFramesEqual.h"
#include "tests/support/decoderkernels/h264host/CH2HostHeaderRewriter.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class H2SingleMbaffExplicitWeights : public testing::TestWithParam<const char*> {};

TEST_P(H2SingleMbaffExplicitWeights, DecodeToFfmpegsPictures)
{
    const std::vector<uint8_t> fixture =
        CTestMediaTools::ReadFile(std::string(PONTARO_H264_FIXTURES) + "/" + GetParam() + ".264");
    const std::vector<uint8_t> weighted = CH2HostHeaderRewriter::ExplicitWeights(fixture);
    std::string errors;
    const std::vector<uint8_t> expected = CTestFfmpegDecode::H264ToYuv420(weighted, "h264-mbaff-weights", errors);
    EXPECT_EQ(errors.find("[h264"), std::string::npos) << errors;
    // The weights change the pictures: the same stream without them decodes
    // otherwise.
    const std::vector<uint8_t> unweighted =
        CTestFfmpegDecode::H264ToYuv420(CH2HostHeaderRewriter::Unfiltered(fixture), "h264-mbaff-weights");
    ASSERT_EQ(expected.size(), size_t(6 * 176 * 160 * 3 / 2));
    ASSERT_EQ(unweighted.size(), expected.size());
    EXPECT_NE(unweighted, expected);

    const CH2HostStream stream = CH2HostStream::Parse(weighted);
    for (const bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector" : "scalar");
        if (vector && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            continue;
        CNoxCpuFeatureOverride cpu(vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
        CH2SingleDecoder decoder;
        std::string error;
        ASSERT_TRUE(decoder.Decode(stream, error)) << error;
        ASSERT_NO_FATAL_FAILURE(TestExpectFramesEqual(decoder.Frames(), expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, H2SingleMbaffExplicitWeights, testing::Values("cavlc-pb-mbaff", "cabac-pb-mbaff"),
                         CTestFixtureName());

}  // namespace
