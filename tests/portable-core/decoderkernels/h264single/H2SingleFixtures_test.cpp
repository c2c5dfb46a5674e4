// Every CAVLC and CABAC intra fixture decodes through the entry points to ffmpeg's
// pictures, in the scalar and the vector form, with byte shuffles allowed and
// not.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/CTestFixtureName.h"
#include "tests/support/decoderkernels/CFrameMd5File.h"
#include "tests/support/decoderkernels/h264single/CH2SingleIntraDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Decodes stored H.264 streams with CH2SingleIntraDecoder and compares the MD5 of each picture it
// returns with the .framemd5 list of the same base name. The parameterised tests and the
// custom-matrix test all go through ExpectFixture, which loads the two files once and then decodes
// the stream anew for each row of kForms. A row sets both the CPU flags in force and the decoder's
// options, so a failure trace names the form that broke.
std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

struct Form {
    const char* name;
    bool vector;
    bool byteShuffles;
};

constexpr Form kForms[] = {
    {"scalar", false, false},
    {"vector, byte selection", true, false},
    {"vector, byte shuffles", true, true},
};

void ExpectFixture(const std::string& name, bool intraSlicesOnly)
{
    const auto md5 = CFrameMd5File::Load(Fixture(name + ".framemd5"));
    ASSERT_TRUE(md5.has_value());
    const CH2HostStream stream = CH2HostStream::Load(Fixture(name + ".264"));
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        // Without SSE4.1 both vector rows are skipped and the scalar row alone is checked.
        if (form.vector && (NoxGetCpuFeatureFlags() & NoxCpuSSE41) == 0)
            continue;
        // The scalar row clears the SSE4.1 bit and keeps the other flags. Declared before the
        // decoder, the override is in place while the decoder is constructed and outlives it.
        CNoxCpuFeatureOverride cpu(form.vector ? NoxGetCpuFeatureFlags() : (NoxGetCpuFeatureFlags() & ~NoxCpuSSE41));
        CH2SingleIntraDecoder::Options options;
        options.byteShuffles = form.byteShuffles;
        options.intraSlicesOnly = intraSlicesOnly;
        CH2SingleIntraDecoder decoder(options);
        std::string error;
        ASSERT_TRUE(decoder.Decode(stream, error)) << error;
        const auto& frames = decoder.Frames();
        // With intraSlicesOnly the decoder may return fewer pictures than the list holds. They are
        // compared by index from 0, so they have to be the first ones listed; requiring at least
        // one keeps an empty result from passing.
        if (intraSlicesOnly)
            ASSERT_GE(frames.size(), 1u);
        else
            ASSERT_EQ(frames.size(), md5->Frames().size());
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(CFrameMd5File::Md5Hex(frames[i]), md5->Frames()[i].md5) << "frame " << i;
    }
}

class H2SingleCavlcIntraFixture : public testing::TestWithParam<const char*> {};

TEST_P(H2SingleCavlcIntraFixture, DecodesToFfmpegsPictures) { ExpectFixture(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(Streams, H2SingleCavlcIntraFixture,
                         testing::Values("cavlc-i-qp1", "cavlc-i-qp26", "cavlc-i-qp51", "cavlc-i-8x8dct",
                                         "cavlc-i-cqmjvt", "cavlc-i-chromaqp-m6", "cavlc-i-chromaqp-p6",
                                         "cavlc-i-slices3", "cavlc-i-slicemaxmbs7", "cavlc-i-16x16",
                                         "cavlc-i-720x64", "cavlc-i-mbaff"),
                         CTestFixtureName());

class H2SingleCabacIntraFixture : public testing::TestWithParam<const char*> {};

TEST_P(H2SingleCabacIntraFixture, DecodesToFfmpegsPictures) { ExpectFixture(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(Streams, H2SingleCabacIntraFixture,
                         testing::Values("cabac-i-qp1", "cabac-i-qp26", "cabac-i-qp51", "cabac-i-8x8dct",
                                         "cabac-i-cqmjvt", "cabac-i-chromaqp-m6", "cabac-i-chromaqp-p6",
                                         "cabac-i-slices3", "cabac-i-slicemaxmbs7", "cabac-i-16x16",
                                         "cabac-i-720x64", "cabac-i-mbaff"),
                         CTestFixtureName());

// Custom matrices of 255 at QP 51 shift scales beyond int16: the 32-bit path.
TEST(H2SingleCavlcIntraFixture, CustomMatrices255AtQp51TakeTheWidePath)
{
    // A fatal assertion leaves only the ExpectFixture call it is in, so the CABAC stream is still
    // tried after a CAVLC failure.
    ExpectFixture("cavlc-pb-cqm255-qp51", true);
    ExpectFixture("cabac-pb-cqm255-qp51", true);
}

}  // namespace
