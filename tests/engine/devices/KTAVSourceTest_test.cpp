/*
 * Checks what a combined test source does before it has children, and what constructing one
 * changes outside it. Sources are built directly on the stack and get no output pins, so requests
 * and properties meet the case of no child to pass them to. The seed is process-wide and rises
 * with each construction, so the expected tones hold only from the reset in the fixture's SetUp.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/devices/KTAVSourceTest.h"
#include "engine/devices/KTAVTestSourceDescriptors.h"
#include "tests/engine/devices/KTAVTestSourcesTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using KTAVSourceTestTest = KTAVTestSourcesTest;

TEST_F(KTAVSourceTestTest, EveryConstructionRaisesTheSeedByAMajorThird)
{
    const int64_t expected[] = {1108, 1396, 1759, 2217, 2793, 3519};
    for (int64_t value : expected) {
        // Constructed, never initialised: the seed moves all the same.
        KTAVSourceTest source(KTAVSourceCreationDescriptor{1, 4});
        // The values fit a start of 880: one step of 1.259921 gives 1108.7, and three steps fall
        // just short of 1760, so truncation gives 1759.
        EXPECT_EQ(static_cast<int64_t>(std::trunc(KTAVTestSourcesTesting::GetFrequencySeed())), value);
    }
    // It keeps rising, however high: nothing brings it back down.
    double previous = KTAVTestSourcesTesting::GetFrequencySeed();
    // Forty steps multiply the seed by about 2 to the power 40/3, or some 10000, which takes it
    // past 36 million.
    for (int i = 0; i < 40; ++i) {
        KTAVSourceTest source(KTAVSourceCreationDescriptor{1, 4});
        const double seed = KTAVTestSourcesTesting::GetFrequencySeed();
        EXPECT_DOUBLE_EQ(seed, previous * 1.259921) << "construction " << i;
        previous = seed;
    }
}

TEST_F(KTAVSourceTestTest, WithoutChildrenPullsAreRefusedAndGettersAnswerZero)
{
    KTAVSourceTest source(KTAVSourceCreationDescriptor{1, 4});
    std::shared_ptr<KTAVVideoBuffer> picture;
    std::shared_ptr<KTAVAudioBuffer> block;
    EXPECT_EQ(source.RequestVideoFrame(KTAVTimestamp(0), 0).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(source.PullVideoFrame(KTAVTimestamp(0), &picture, 0).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_EQ(source.RequestAudioFrame(KTAVTimestamp(0), KTAVDuration(20000), 1).GetCode(),
              KTAVResult::ErrNotInitialized);
    EXPECT_EQ(source.PullAudioBuffer(KTAVTimestamp(0), &block, KTAVDuration(20000), 1).GetCode(),
              KTAVResult::ErrNotInitialized);
    // Unlike the calls above, this one reports ErrNoData, the same code it gives while the
    // children run.
    EXPECT_EQ(source.PullAudioFrame(KTAVTimestamp(0), &block, 960, 1).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(source.GetIntProperty(kKTAVPropTestSignalFrequencyHz), 0);
    EXPECT_DOUBLE_EQ(source.GetDoubleProperty(kKTAVPropVideoFramerateFps), 0.0);
    EXPECT_EQ(source.GetSizeProperty(kKTAVPropVideoSize), (KTCSizeInteger{0, 0}));
    // With no audio child the write is dropped, not kept for later: the next read is still 0.
    source.SetIntProperty(kKTAVPropTestSignalFrequencyHz, 1000);
    EXPECT_EQ(source.GetIntProperty(kKTAVPropTestSignalFrequencyHz), 0);
    // The block size is the exception among these getters, with -1 for none.
    EXPECT_EQ(source.GetIntProperty(kKTAVPropAudioBufferSizeMs), -1);
    EXPECT_TRUE(source.HasVideo());
    EXPECT_TRUE(source.HasAudio());
}

TEST_F(KTAVSourceTestTest, TheEngineOffersTwoCombinedTestSources)
{
    const std::vector<KTAVSourceDescriptor> descriptors = GetTestSourceDescriptors();
    ASSERT_EQ(descriptors.size(), 2u);
    // The two entries share type and subtype and differ in name and ID, so the ID is what tells
    // them apart.
    EXPECT_EQ(descriptors[0], KTAVSourceDescriptor(1, 4, "A/V Test Generator", "AVTESTGEN_1", ""));
    EXPECT_EQ(descriptors[1], KTAVSourceDescriptor(1, 4, "A/V Test Generator (2)", "AVTESTGEN_2", ""));
    EXPECT_NE(descriptors[0].mID, descriptors[1].mID);
}

} // namespace
