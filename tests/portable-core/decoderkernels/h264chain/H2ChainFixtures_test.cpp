// The chain fixtures (baseline CAVLC; main CABAC with B-frames, weighted
// prediction, four slices and filter offsets; high with the 8x8 transform and
// MBAFF, both without deblocking) through the front end, the back end and the
// deblocking filter, and through the single-pass kernels with the back end's
// interpolation and the same filter: every picture equals ffmpeg's, with
// deblocking and without it. Streams the filter cannot deblock right are
// refused.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/portable-core/decoderkernels/h264chain/H2ChainExpect.h"
#include "tests/support/CTestFixtureName.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2SingleLowpassDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class H2ChainFixture : public testing::TestWithParam<const char*> {};

// The high and MBAFF fixtures carry disable_deblocking_filter_idc 1.
bool Filters(const std::string& name) { return name != "high" && name != "mbaff"; }

// A chain over the fixture, scalar and (where the processor has SSE4.1)
// vector, with deblocking and without: every picture equals ffmpeg's.
template <class Decoder>
void ExpectChainEqualsFfmpeg(const char* fixture)
{
    for (bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector" : "scalar");
        if (vector && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            continue;
        CNoxCpuFeatureOverride cpu(vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
        for (bool deblock : {true, false}) {
            SCOPED_TRACE(deblock ? "deblocked" : "not deblocked");
            typename Decoder::Options options;
            options.deblock = deblock;
            options.byteShuffles = vector;
            Decoder decoder(options);
            std::string error;
            ASSERT_TRUE(decoder.Decode(LoadChainStream(fixture), error)) << error;
            EXPECT_EQ(decoder.FilteredPictures() > 0, deblock && Filters(fixture));
            ExpectFrameMd5s(decoder.Frames(), fixture, deblock ? "" : ".nodeblock");
        }
    }
}

TEST_P(H2ChainFixture, FrontBackDeblockEqualsFfmpeg)
{
    ExpectChainEqualsFfmpeg<CH2FrontBackDecoder>(GetParam());
}

TEST_P(H2ChainFixture, SingleLowpassDeblockEqualsFfmpeg)
{
    ExpectChainEqualsFfmpeg<CH2SingleLowpassDecoder>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Streams, H2ChainFixture, testing::Values("baseline", "main", "main-fade", "high", "mbaff"),
                         CTestFixtureName());

// Streams with deblocking on whose pictures the filter would get wrong: the
// 8x8 transform (high profile) and MBAFF frames. Both chains end the decode
// with the reason instead of output.
TEST(H2ChainLimits, EightByEightTransformAndMbaffWithDeblockingAreRefused)
{
    const struct {
        const char* fixture;
        const char* reason;
    } cases[] = {
        {"cavlc-p-ref4-partitions", "8x8 transform"},
        {"cabac-i-8x8dct", "8x8 transform"},
        {"cabac-pb-mbaff", "MBAFF"},
        {"cavlc-i-mbaff", "MBAFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const CH2HostStream stream = CH2HostStream::Load(std::string(PONTARO_H264_FIXTURES) + "/" + c.fixture + ".264");
        CH2FrontBackDecoder::Options frontOptions;
        frontOptions.deblock = true;
        CH2FrontBackDecoder front(frontOptions);
        std::string error;
        EXPECT_FALSE(front.Decode(stream, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(front.FilteredPictures(), 0);
        CH2SingleLowpassDecoder single;
        error.clear();
        EXPECT_FALSE(single.Decode(stream, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// A damaged stream (found by fuzzing) whose decode drops a picture before
// the next one is set up: the front end's rig, kept across the decode, must
// not look at the dropped picture. The decode ends with pictures or a reason,
// and nothing is written outside the pictures.
TEST(H2ChainDamaged, ADroppedPictureIsNotReadWhenTheNextIsSet)
{
    CH2FrontBackDecoder::Options options;
    options.deblock = true;
    options.checkMargins = true;
    options.ringCapacity = 4 * 55 + 1;
    CH2FrontBackDecoder decoder(options);
    std::string error;
    const bool ok = decoder.Decode(LoadChainStream("damaged-dropped-picture"), error);
    EXPECT_TRUE(ok || !error.empty());
    EXPECT_EQ(error.find("wrote outside"), std::string::npos) << error;
}

}  // namespace
