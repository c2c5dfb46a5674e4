// Every CAVLC and CABAC P and B fixture decodes through the entry points, with the
// host's lists, co-located records, weights and interpolation, to ffmpeg's
// pictures in the scalar and the vector form; the CAVLC ones also with the
// back end's interpolation kernels in place of the host's.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/CTestFixtureName.h"
#include "tests/support/decoderkernels/CFrameMd5File.h"
#include "tests/support/decoderkernels/h264host/CH2HostInterpolation.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Decodes stored P and B streams with CH2SingleDecoder and checks every picture's MD5 against the
// .framemd5 list of the same base name. ExpectFixture does this for the parameterised suites, once
// with SSE4.1 masked out and once with the CPU's own flags, and can swap the interpolation
// functions through the decoder's options. The last test works the other way round: it sets an
// option that must spoil the pictures and passes only if at least one MD5 differs.
std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

void ExpectFixture(const std::string& name, bool lowpass = false)
{
    const auto md5 = CFrameMd5File::Load(Fixture(name + ".framemd5"));
    ASSERT_TRUE(md5.has_value());
    const CH2HostStream stream = CH2HostStream::Load(Fixture(name + ".264"));
    for (const bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector" : "scalar");
        if (vector && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            continue;
        CNoxCpuFeatureOverride cpu(vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
        // The mismatch count is reached through static calls, not through the decoder, so it is
        // reset before each pass; otherwise a mismatch in the scalar pass could be reported again
        // in the vector one.
        CH2HostInterpolation::ResetMismatches();
        CH2SingleDecoder::Options options;
        // When lowpass is false the option keeps its default. When it is true the replacement is
        // installed for the scalar pass as well as the vector one.
        if (lowpass)
            options.interpolation = H2InstallLowpassInterpolation;
        CH2SingleDecoder decoder(options);
        std::string error;
        ASSERT_TRUE(decoder.Decode(stream, error)) << error;
        // A non-fatal check, so the picture comparison below still runs and shows whether a
        // mismatch also reached the output.
        EXPECT_EQ(CH2HostInterpolation::Mismatches(), 0);
        const auto& frames = decoder.Frames();
        // The counts must agree before the loop, which indexes both lists with the same i.
        ASSERT_EQ(frames.size(), md5->Frames().size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(CFrameMd5File::Md5Hex(frames[i]), md5->Frames()[i].md5) << "frame " << i;
    }
}

class H2SingleCavlcInterFixture : public testing::TestWithParam<const char*> {};

TEST_P(H2SingleCavlcInterFixture, DecodesToFfmpegsPictures) { ExpectFixture(GetParam()); }

// Runs over the same stream list as the test above, so on a CPU with SSE4.1 each CAVLC stream is
// decoded four times: two interpolations, each in two forms.
TEST_P(H2SingleCavlcInterFixture, DecodesToFfmpegsPicturesThroughTheBackEndsInterpolation)
{
    ExpectFixture(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Streams, H2SingleCavlcInterFixture,
                         testing::Values("cavlc-p-ref1", "cavlc-p-ref4-partitions", "cavlc-p-weightp",
                                         "cavlc-p-scroll", "cavlc-p-16x16", "cavlc-b-spatial", "cavlc-b-temporal",
                                         "cavlc-b-weightb", "cavlc-b-partitions", "cavlc-pb-slices3",
                                         "cavlc-pb-slicemaxmbs1", "cavlc-pb-cqm255-qp51", "cavlc-pb-mbaff",
                                         "cavlc-pb-mbaff-16x32", "cavlc-b-temporal-mbaff"),
                         CTestFixtureName());

class H2SingleCabacInterFixture : public testing::TestWithParam<const char*> {};

TEST_P(H2SingleCabacInterFixture, DecodesToFfmpegsPictures) { ExpectFixture(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Streams, H2SingleCabacInterFixture,
                         testing::Values("cabac-p-ref1", "cabac-p-ref4-partitions", "cabac-p-weightp",
                                         "cabac-p-scroll", "cabac-p-16x16", "cabac-b-spatial", "cabac-b-temporal",
                                         "cabac-b-weightb", "cabac-b-partitions", "cabac-pb-slices3",
                                         "cabac-pb-slicemaxmbs1", "cabac-pb-cqm255-qp51", "cabac-pb-mbaff",
                                         "cabac-b-temporal-mbaff"),
                         CTestFixtureName());

// One-macroblock slices 16 macroblocks wide: with tags by slice index the
// slice above carries the current slice's tag, its motion reads as
// available and the pictures go wrong.
TEST(H2SingleCavlcInterFixture, SliceTagsByIndexBreakOneMacroblockSlices)
{
    const auto md5 = CFrameMd5File::Load(Fixture("cavlc-pb-slicemaxmbs1.framemd5"));
    ASSERT_TRUE(md5.has_value());
    const CH2HostStream stream = CH2HostStream::Load(Fixture("cavlc-pb-slicemaxmbs1.264"));
    CH2SingleDecoder::Options options;
    // The same stream is in the Streams list above and has to match there with default options, so
    // this setting is what the test isolates. No CPU override is made here.
    options.tagsByIndex = true;
    CH2SingleDecoder decoder(options);
    std::string error;
    // Decoding must still succeed and give the full number of pictures; the damage is expected in
    // their content alone.
    ASSERT_TRUE(decoder.Decode(stream, error)) << error;
    ASSERT_EQ(decoder.Frames().size(), md5->Frames().size());
    size_t wrong = 0;
    // Each comparison adds 0 or 1: if two pictures out of ten differ, wrong ends at 2. The check
    // below asks only for more than 0, so it does not depend on how far the damage spreads.
    for (size_t i = 0; i < decoder.Frames().size(); ++i)
        wrong += CFrameMd5File::Md5Hex(decoder.Frames()[i]) != md5->Frames()[i].md5;
    EXPECT_GT(wrong, 0u);
}

}  // namespace
