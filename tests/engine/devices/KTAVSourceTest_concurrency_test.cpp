/*
 * Drives a combined test source through its life and checks that it leaves the work to a video
 * child and an audio child. The fixture has the manager make the source together with its pins, so
 * a test begins in the paused state with both children present. State changes, requests, pulls and
 * test-signal properties go in at the combined source, and their effect is read at the children or
 * through a second property. Pictures come from a thread and have to be waited for, while an audio
 * block is there once its request returns.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/devices/KTAVSourceAudioTestGenerator.h"
#include "engine/devices/KTAVSourceTest.h"
#include "engine/devices/KTAVSourceVideoTest.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "tests/engine/devices/KTAVTestSourcesTest.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace {

class KTAVSourceTestThreadTest : public KTAVTestSourcesTest {
protected:
    void SetUp() override
    {
        // The base SetUp puts the process-wide frequency seed back. A source made before that
        // would take its tone from wherever earlier tests left the seed, not 1108.
        KTAVTestSourcesTest::SetUp();
        KTAVUnitPtr unit;
        ASSERT_TRUE(mManager->CreateSource({1, 4}, unit, nullptr, true).Succeeded());
        mSource = std::dynamic_pointer_cast<KTAVSourceTest>(unit);
        ASSERT_TRUE(mSource);
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a failed assert in SetUp, so mSource may be null here.
        // After the failing-child test this is a further Deinit on a source already deinitialised,
        // which it has to accept.
        if (mSource)
            mSource->Deinit();
        KTAVTestSourcesTest::TearDown();
    }
    std::shared_ptr<KTAVSourceVideoTest> Video()
    {
        // Null for a missing child as well as for a child of another class, so
        // ASSERT_TRUE(Video()) checks both.
        return std::dynamic_pointer_cast<KTAVSourceVideoTest>(mSource->GetVideoChild());
    }
    std::shared_ptr<KTAVSourceAudioTestGenerator> Audio()
    {
        return std::dynamic_pointer_cast<KTAVSourceAudioTestGenerator>(mSource->GetAudioChild());
    }

    std::shared_ptr<KTAVSourceTest> mSource;
};

TEST_F(KTAVSourceTestThreadTest, OutputPinsMakeTwoOwnedChildrenAndSetTheSeedsFrequency)
{
    EXPECT_EQ(mSource->GetUnitState(), KTAVUnitStatePaused);
    ASSERT_TRUE(Video());
    ASSERT_TRUE(Audio());
    for (const KTAVUnitPtr& child : {mSource->GetVideoChild(), mSource->GetAudioChild()}) {
        EXPECT_TRUE(child->IsDirectlyOwnedBy(mSource));
        EXPECT_TRUE(IsRegistered(child));
        // The 4 of {1, 4} in SetUp is the subtype, and it is handed on to both children.
        EXPECT_EQ(std::dynamic_pointer_cast<KTAVSource>(child)->GetSourceSubType(), 4);
    }
    EXPECT_EQ(Audio()->GetTestSignalFrequencyHz(), 1108);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropTestSignalFrequencyHz), 1108);
    // Two own pins: video, then the audio ring.
    EXPECT_EQ(mSource->GetOutputPin(1)->GetQueueMode(), KTAVPinQueueModePullRingBuffer);
}

TEST_F(KTAVSourceTestThreadTest, StateChangesReachTheChildrenAndPullsReachTheirDefaultPins)
{
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    EXPECT_EQ(Video()->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(Audio()->GetUnitState(), KTAVUnitStateRunning);
    // Half the largest int64_t is far later than the pictures' time stamps, so no picture is held
    // back as not yet due, and there is room to add to it without overflow.
    const KTAVTimestamp anyTime(std::numeric_limits<int64_t>::max() / 2);
    // Pin 1 would be no pin of the video child: the child is asked for -1.
    EXPECT_TRUE(mSource->RequestVideoFrame(KTAVTimestamp(0), 1).Succeeded());
    std::shared_ptr<KTAVVideoBuffer> picture;
    // Another thread draws the picture, so the pull is repeated. Success alone does not end the
    // wait: picture must be set too.
    ASSERT_TRUE(TestWaitUntil([&] { return mSource->PullVideoFrame(anyTime, &picture, 1).Succeeded() && picture; }));
    EXPECT_EQ(picture->GetName(), "KTAVVideoFrameGeneratorSimple");
    ASSERT_TRUE(mSource->RequestAudioFrame(KTAVTimestamp(500000), KTAVDuration(20000), 0).Succeeded());
    std::shared_ptr<KTAVAudioBuffer> block;
    ASSERT_TRUE(mSource->PullAudioBuffer(KTAVTimestamp(500000), &block, KTAVDuration(20000), 0).Succeeded());
    // 20000 us hold 960 sample frames, which is 48000 a second, and 7680 / 960 makes 8 bytes a
    // frame.
    EXPECT_EQ(block->GetDataSize(), 7680);
    // This way of pulling answers ErrNoData even though PullAudioBuffer has just delivered a block
    // for the same time.
    EXPECT_EQ(mSource->PullAudioFrame(KTAVTimestamp(500000), &block, 960, 1).GetCode(), KTAVResult::ErrNoData);
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStatePaused).Succeeded());
    EXPECT_EQ(Video()->GetUnitState(), KTAVUnitStatePaused);
}

TEST_F(KTAVSourceTestThreadTest, TestSignalSettingsAreTheChildrensAndChangeTheVideoProperties)
{
    mSource->SetDoubleProperty(kKTAVPropTestSignalFramerateFps, 30.0);
    mSource->SetSizeProperty(kKTAVPropTestSignalVideoSize, KTCSizeInteger{1280, 720});
    mSource->SetIntProperty(kKTAVPropTestSignalFrequencyHz, 440);
    EXPECT_DOUBLE_EQ(Video()->GetTestSignalFramerate(), 30.0);
    EXPECT_DOUBLE_EQ(mSource->GetDoubleProperty(kKTAVPropVideoFramerateFps), 30.0);
    EXPECT_EQ(mSource->GetSizeProperty(kKTAVPropVideoSize), (KTCSizeInteger{1280, 720}));
    EXPECT_EQ(Audio()->GetTestSignalFrequencyHz(), 440);
}

TEST_F(KTAVSourceTestThreadTest, MuteFlagsAndBlockSizeGoToTheChildren)
{
    for (bool mute : {true, false}) {
        SCOPED_TRACE(mute);
        mSource->SetBoolProperty(kKTAVPropSourceMuteAudio, mute);
        mSource->SetBoolProperty(kKTAVPropSourceMuteVideo, mute);
        EXPECT_EQ(Audio()->GetMuteAudio(), mute);
        EXPECT_EQ(Video()->GetMuteVideo(), mute);
        // The combined source's own flags never change.
        EXPECT_FALSE(mSource->GetBoolProperty(kKTAVPropSourceMuteAudio));
        EXPECT_FALSE(mSource->GetBoolProperty(kKTAVPropSourceMuteVideo));
    }
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    // Gives the audio child a last block of 20000 us, so the size read at the end is 20 ms and not
    // the 50 written.
    ASSERT_TRUE(mSource->RequestAudioFrame(KTAVTimestamp(500000), KTAVDuration(20000), -1).Succeeded());
    // The audio child ignores the written size and reports its last block's.
    mSource->SetIntProperty(kKTAVPropAudioBufferSizeMs, 50);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropAudioBufferSizeMs), 20);
}

TEST_F(KTAVSourceTestThreadTest, DeinitReleasesTheChildrenAndNewPinsMakeNewOnes)
{
    // Holding the old children keeps them alive past Deinit: their state can still be read, and a
    // new child cannot be given an old address, which would upset the EXPECT_NE below.
    const KTAVUnitPtr video = mSource->GetVideoChild();
    const KTAVUnitPtr audio = mSource->GetAudioChild();
    mSource->Deinit();
    EXPECT_EQ(mSource->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_FALSE(mSource->GetVideoChild());
    EXPECT_FALSE(mSource->GetAudioChild());
    EXPECT_FALSE(IsRegistered(video));
    EXPECT_FALSE(IsRegistered(audio));
    EXPECT_EQ(video->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_EQ(mSource->RequestVideoFrame(KTAVTimestamp(0), -1).GetCode(), KTAVResult::ErrNotInitialized);

    ASSERT_TRUE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    EXPECT_TRUE(mSource->GetVideoChild());
    EXPECT_NE(mSource->GetVideoChild(), video);
    // Two and not four: the children released by Deinit have left the list.
    EXPECT_EQ(mSource->GetChildUnits().size(), 2u);
}

TEST_F(KTAVSourceTestThreadTest, AFailingChildLeavesTheCombinedSourceDeinitialised)
{
    // SetUp has already made both children. They have to go first, since the type blocked below
    // matters only when a child is made.
    mSource->Deinit();
    // No video test source can be made.
    KTAVScopedUnitType noVideo = KTAVScopedUnitType::Source(7, nullptr);
    EXPECT_FALSE(mSource->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    EXPECT_EQ(mSource->GetUnitState(), KTAVUnitStateUninitialized);
    EXPECT_FALSE(mSource->GetAudioChild());
}

TEST_F(KTAVSourceTestThreadTest, AudioTestSourcesMakingBlocksAtOnceShareTheFrameCounterWithoutLoss)
{
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    // Built directly and not through the manager, so this test has to make its pins, start it and
    // deinitialise it itself.
    auto second = std::make_shared<KTAVSourceAudioTestGenerator>(KTAVSourceCreationDescriptor{6, 4});
    ASSERT_TRUE(second->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
    ASSERT_TRUE(second->SetUnitState(KTAVUnitStateRunning).Succeeded());
    // Read after both sources run and before the threads start, so the difference comes from their
    // blocks alone.
    const int64_t before = KTAVTestSourcesTesting::GetSampleCounter();
    constexpr int kBlocks = 200;
    auto make = [](const std::shared_ptr<KTAVSource>& source) {
        for (int i = 0; i < kBlocks; ++i)
            source->RequestAudioFrame(KTAVTimestamp(500000 + i * 20000), KTAVDuration(20000), -1);
    };
    std::thread first(make, Audio());
    std::thread other(make, second);
    first.join();
    other.join();
    // 2 * 200 blocks of 960 sample frames add 384000. An update lost between the two threads would
    // leave the counter lower. Both joins must come before this read.
    EXPECT_EQ(KTAVTestSourcesTesting::GetSampleCounter(), before + 2 * kBlocks * 960);
    second->Deinit();
}

} // namespace
