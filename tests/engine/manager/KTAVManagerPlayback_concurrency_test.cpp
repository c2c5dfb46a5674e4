// The main playback context (a played file, not the timeshift): its start
// asks for device standby, makes its pipeline running, applies the settings
// on the pipeline's configuration queue and listens to later changes; its
// stop takes the pipeline down again.

#include "engine/manager/testing/KTAVManagerTesting.h"
#include "tests/engine/manager/KTAVTimeshiftTest.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class KTAVMainPlaybackTest : public KTAVTimeshiftTest {
protected:
    void SetUp() override
    {
        KTAVTimeshiftTest::SetUp();
        // The pipeline as the fixture makes it, noting where its settings are applied.
        mManager->SetPlaybackPipelineFactory([this](const KTAVPlaybackPipelineParameters& parameters) {
            KTAVUnitPtr pipeline = MakePlaybackPipeline(parameters);
            mPlayback->SetApplyHook([this](const KTAVEngineSettings&) {
                mAppliedElsewhere.store(std::this_thread::get_id() != mTestThread);
            });
            return pipeline;
        });
    }

    const std::thread::id mTestThread = std::this_thread::get_id();
    std::atomic<bool> mAppliedElsewhere{false};
};

TEST_F(KTAVMainPlaybackTest, StartRunsThePipelineAndStopTakesItDown)
{
    StartPreview();
    const size_t requests = KTAVManagerTesting::GetDeviceStandbyRequests().size();
    ASSERT_EQ(mManager->StartPlayback(mHome.Path("clip.mp4"), 0, false).GetCode(), KTAVResult::Ok);

    // Standby asked for and remembered, while no timeshift playback runs.
    const auto standby = KTAVManagerTesting::GetDeviceStandbyRequests();
    ASSERT_EQ(standby.size(), requests + 1);
    EXPECT_EQ(standby.back(), (std::pair<bool, bool>{true, true}));
    EXPECT_TRUE(mPlaybackParameters.createPreviewSink);
    EXPECT_FALSE(mPlaybackParameters.forTimeshift);
    EXPECT_EQ(mPlaybackParameters.filePath, mHome.Path("clip.mp4"));

    // Running at once, registered, not live, and set up on its own queue.
    ASSERT_TRUE(mPlayback);
    EXPECT_TRUE(mManager->IsPlaybackContextActive(KTAVPlaybackContextMain));
    EXPECT_FALSE(mManager->IsPlaybackContextActive(KTAVPlaybackContextTimeshift));
    EXPECT_EQ(mPlayback->GetUnitState(), KTAVUnitStateRunning);
    EXPECT_EQ(mManager->GetPipeline(2), mPlayback);
    EXPECT_EQ(mManager->GetPlaybackStatus(KTAVPlaybackContextMain).playState, 2);
    EXPECT_FALSE(mManager->GetPlaybackStatus(KTAVPlaybackContextMain).live);
    ASSERT_TRUE(TestWaitUntil([&] { return mPlayback->GetApplyCount() >= 1; }));
    EXPECT_TRUE(mAppliedElsewhere.load());

    // A later change of the settings reaches it.
    const int applied = mPlayback->GetApplyCount();
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.audioMute = !settings.audioMute;
    mManager->SetEngineSettings(settings, true, false);
    EXPECT_TRUE(TestWaitUntil([&] { return mPlayback->GetApplyCount() > applied; }));

    std::shared_ptr<KTAVTestPipeline> pipeline = mPlayback;
    mManager->StopPlaybackPipeline(false);
    EXPECT_FALSE(mManager->IsPlaybackContextActive(KTAVPlaybackContextMain));
    EXPECT_FALSE(pipeline->IsInitialized());
    EXPECT_FALSE(mManager->GetPipeline(2));
}

TEST_F(KTAVMainPlaybackTest, AStartWhosePipelineFailsLeavesNothingBehind)
{
    StartPreview();
    mFailPlayback = true;
    EXPECT_FALSE(mManager->StartPlayback(mHome.Path("clip.mp4"), 0, false).Succeeded());
    EXPECT_FALSE(mManager->IsPlaybackContextActive(KTAVPlaybackContextMain));
    EXPECT_FALSE(mManager->GetPipeline(2));
    ASSERT_TRUE(mPlayback);
    EXPECT_FALSE(mPlayback->IsInitialized());
}

} // namespace
