// The front end and the back end on two threads through rings of a few
// macroblocks, then the deblocking filter on every picture: the frames equal
// those of the one-thread run and ffmpeg's.
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "tests/portable-core/decoderkernels/h264chain/H2ChainExpect.h"
#include "tests/support/CTestFixtureName.h"
#include "tests/support/decoderkernels/h264front/CH2FrontBackDecoder.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class H2ChainThreads : public testing::TestWithParam<const char*> {};

TEST_P(H2ChainThreads, TwoThreadsEqualOneThread)
{
    const CH2HostStream stream = LoadChainStream(GetParam());
    CH2FrontBackDecoder::Options one;
    one.deblock = true;
    CH2FrontBackDecoder reference(one);
    std::string error;
    ASSERT_TRUE(reference.Decode(stream, error)) << error;

    // The front end stops every three macroblocks or so on one ring or the other.
    CH2FrontBackDecoder::Options two = one;
    two.backThread = true;
    two.ringCapacity = 3 * kH2RecordLongSlots + 1;
    two.motionCapacity = 3 * CH2FrontSliceRig::kMotionMargin + 1;
    CH2FrontBackDecoder threaded(two);
    ASSERT_TRUE(threaded.Decode(stream, error)) << error;
    EXPECT_GT(threaded.FrontCalls(), 3 * threaded.TwoStageSlices());
    ASSERT_EQ(threaded.Frames().size(), reference.Frames().size());
    for (size_t i = 0; i < reference.Frames().size(); ++i)
        EXPECT_TRUE(threaded.Frames()[i] == reference.Frames()[i]) << "frame " << i;
    ExpectFrameMd5s(threaded.Frames(), GetParam(), "");
}

INSTANTIATE_TEST_SUITE_P(Streams, H2ChainThreads, testing::Values("baseline", "main", "main-fade"),
                         CTestFixtureName());

}  // namespace
