// The front end and the back end on two threads through small rings: the
// back end takes records while the front end writes more, and the pictures
// of the P and B fixtures still equal ffmpeg's.
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "tests/portable-core/decoderkernels/h264front/H2FrontBackExpect.h"
#include "tests/support/CTestFixtureName.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Fixture(const std::string& name) { return std::string(PONTARO_H264_FIXTURES) + "/" + name; }

class H2FrontBackThreads : public testing::TestWithParam<const char*> {};

TEST_P(H2FrontBackThreads, PicturesEqualFfmpegs)
{
    // Rings of about four macroblocks' records.
    CH2FrontBackDecoder::Options options;
    options.ringCapacity = 4 * kH2RecordLongSlots + 1;
    options.motionCapacity = 4 * 32 + 1;
    options.backThread = true;
    ExpectFfmpegsPictures(GetParam(), options);
}

// A stream cut inside a P slice: the back end's thread ends once the front
// end stops at the damage, and the decode reports the slice.
TEST(H2FrontBackThreadDamage, ACutPSliceEndsTheDecodeWithAnError)
{
    const std::vector<uint8_t> bytes = CTestMediaTools::ReadFile(Fixture("cavlc-p-ref4-partitions.264"));
    ASSERT_GT(bytes.size(), 1000u);
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(bytes.size() * 3 / 5));
    CH2FrontBackDecoder::Options options;
    options.ringCapacity = 4 * kH2RecordLongSlots + 1;
    options.backThread = true;
    CH2FrontBackDecoder decoder(options);
    std::string error;
    EXPECT_FALSE(decoder.Decode(CH2HostStream::Parse(cut), error));
    EXPECT_NE(error.find("slice"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Streams, H2FrontBackThreads,
                         testing::Values("cavlc-p-ref4-partitions", "cabac-p-weightp", "cabac-pb-mbaff",
                                         "cavlc-b-temporal", "cabac-b-temporal-mbaff"),
                         CTestFixtureName());

}  // namespace
