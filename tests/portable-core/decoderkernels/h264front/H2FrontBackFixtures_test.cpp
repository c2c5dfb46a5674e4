// The I, P and B fixtures (B: spatial and temporal direct, explicit and
// implicit weights), CAVLC and CABAC, plain and MBAFF, through the front
// end into the rings and out of them through the back end's reconstruction
// and through the host's record reconstructor: the pictures equal ffmpeg's,
// in the scalar and the vector forms, with rings large enough for whole
// slices and with rings that stop the front end before every macroblock
// (then on the motion ring). The MBAFF fixtures also with explicit weights.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "tests/portable-core/decoderkernels/h264front/H2FrontBackExpect.h"
#include "tests/support/CTestFfmpegDecode.h"
#include "tests/support/CTestFixtureName.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/decoderkernels/TestExpectFramesEqual.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostHeaderRewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

class H2FrontBackFixture : public testing::TestWithParam<const char*> {};

TEST_P(H2FrontBackFixture, PicturesEqualFfmpegs)
{
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector" : "scalar");
        if (vector && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            continue;
        CNoxCpuFeatureOverride cpu(vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
        for (bool shuffles : {false, true}) {
            CH2FrontBackDecoder::Options options;
            options.byteShuffles = shuffles && vector;
            ExpectFfmpegsPictures(GetParam(), options);
        }
    }
}

// Rings with room for one macroblock: every record goes through the back
// end before the front end writes the next.
TEST_P(H2FrontBackFixture, ReconstructorPicturesEqualFfmpegs)
{
    CH2FrontBackDecoder::Options options;
    options.reconstructor = true;
    ExpectFfmpegsPictures(GetParam(), options);
}

TEST_P(H2FrontBackFixture, RingsForOneMacroblockGiveTheSamePictures)
{
    const int32_t small[2][2] = {{kH2RecordLongSlots + 1, 8192}, {8192, CH2FrontSliceRig::kMotionMargin + 1}};
    for (const auto& capacities : small) {
        SCOPED_TRACE(capacities[0] < 8192 ? "macroblock ring" : "motion ring");
        CH2FrontBackDecoder::Options options;
        options.ringCapacity = capacities[0];
        options.motionCapacity = capacities[1];
        ExpectFfmpegsPictures(GetParam(), options);
    }
}

// A stream cut inside a P slice: the front end stops at the damage and the
// decode ends with an error, whatever consumes the rings.
TEST(H2FrontBackDamage, ACutPSliceEndsTheDecodeWithAnError)
{
    const std::vector<uint8_t> bytes = CTestMediaTools::ReadFile(Fixture("cabac-p-ref4-partitions.264"));
    ASSERT_GT(bytes.size(), 1000u);
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(bytes.size() * 3 / 5));
    const CH2HostStream stream = CH2HostStream::Parse(cut);
    for (bool reconstructor : {false, true}) {
        CH2FrontBackDecoder::Options options;
        options.reconstructor = reconstructor;
        CH2FrontBackDecoder decoder(options);
        std::string error;
        EXPECT_FALSE(decoder.Decode(stream, error));
        EXPECT_NE(error.find("slice"), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, H2FrontBackFixture,
                         testing::Values("cavlc-i-qp26", "cabac-i-mbaff", "cavlc-p-16x16", "cavlc-p-ref1",
                                         "cavlc-p-ref4-partitions", "cavlc-p-scroll", "cavlc-p-weightp",
                                         "cavlc-pb-slices3", "cavlc-pb-slicemaxmbs1",
                                         "cavlc-pb-cqm255-qp51", "cavlc-pb-mbaff", "cavlc-pb-mbaff-16x32",
                                         "cabac-p-16x16", "cabac-p-ref1", "cabac-p-ref4-partitions",
                                         "cabac-p-scroll", "cabac-p-weightp", "cabac-pb-slices3",
                                         "cabac-pb-slicemaxmbs1", "cabac-pb-cqm255-qp51", "cabac-pb-mbaff",
                                         "cavlc-b-spatial", "cavlc-b-temporal", "cavlc-b-weightb",
                                         "cavlc-b-partitions", "cavlc-b-temporal-mbaff", "cabac-b-spatial",
                                         "cabac-b-temporal", "cabac-b-weightb", "cabac-b-partitions",
                                         "cabac-b-temporal-mbaff"),
                         CTestFixtureName());

// The MBAFF fixtures rewritten to explicit weights in their P and B slices
// (x264 writes none when interlaced): the back end, scalar and vector, and
// the record reconstructor weight the field references of field
// macroblocks as ffmpeg does.
TEST(H2FrontBackExplicitWeights, MbaffPicturesEqualFfmpegs)
{
    for (const char* name : {"cavlc-pb-mbaff", "cabac-pb-mbaff"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> weighted =
            CH2HostHeaderRewriter::ExplicitWeights(CTestMediaTools::ReadFile(Fixture(std::string(name) + ".264")));
        const std::vector<uint8_t> expected = CTestFfmpegDecode::H264ToYuv420(weighted, "h264-front-mbaff-weights");
        const CH2HostStream stream = CH2HostStream::Parse(weighted);
        // 0 the scalar back end, 1 the vector one, 2 the reconstructor.
        for (const int consumer : {0, 1, 2}) {
            SCOPED_TRACE(consumer == 0 ? "scalar" : consumer == 1 ? "vector" : "reconstructor");
            if (consumer == 1 && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
                continue;
            CNoxCpuFeatureOverride cpu(consumer == 0 ? (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41)
                                                     : NoxGetCpuFeatureFlags());
            CH2FrontBackDecoder::Options options;
            options.reconstructor = consumer == 2;
            CH2FrontBackDecoder decoder(options);
            std::string error;
            ASSERT_TRUE(decoder.Decode(stream, error)) << error;
            ASSERT_NO_FATAL_FAILURE(TestExpectFramesEqual(decoder.Frames(), expected));
        }
    }
}

}  // namespace
