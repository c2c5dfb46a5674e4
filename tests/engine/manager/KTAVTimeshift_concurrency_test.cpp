// Moves in the timeshift from two threads while a replay runs, and the
// timeshift stopped in the middle of it; a restart under way at teardown.

#include "tests/engine/manager/KTAVTimeshiftTest.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

TEST_F(KTAVTimeshiftTest, MovesFromTwoThreadsDuringAReplayAndAStopLeaveTheOutputOnThePreview)
{
    constexpr int64_t kSecond = 1000000;
    StartTimeshift(true);
    mPlayer->SetPositions(0, 0, 60 * kSecond);
    ASSERT_EQ(mManager->StartReplay(KTAVTimestamp(30 * kSecond), 3600 * 1000, false).GetCode(), KTAVResult::Ok);

    std::atomic<bool> stop{false};
    std::atomic<int> moves{0};
    auto mover = [&](int64_t base) {
        for (int64_t i = 0; !stop.load(); ++i) {
            const int64_t position = i % 3 == 0 ? -1 : base + (i % 50) * 70000;
            const KTAVResult result = mManager->SetTimeshiftPosition(KTAVTimestamp(position));
            // Ignored during the replay, refused once the timeshift is gone.
            EXPECT_TRUE(result.GetCode() == KTAVResult::Ok || result.GetCode() == KTAVResult::ErrInvalidState)
                << result.GetCode();
            ++moves;
        }
    };
    std::thread first(mover, 10 * kSecond);
    std::thread second(mover, 40 * kSecond);
    ASSERT_TRUE(TestWaitUntil([&] { return moves.load() > 200; }));
    mManager->StopTimeshift("test", false);
    const int after = moves.load();
    ASSERT_TRUE(TestWaitUntil([&] { return moves.load() > after + 200; }));
    stop = true;
    first.join();
    second.join();

    ASSERT_TRUE(TestWaitUntil([&] { return !mManager->IsReplayRunning(); }));
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);
    EXPECT_FALSE(mManager->IsPlaybackContextActive());
    EXPECT_FALSE(mManager->GetPipeline(2));
    EXPECT_FALSE(mPlayback->IsInitialized());
    // The NDI sink went back to the preview instead of going down with the
    // timeshift pipeline, and the preview shows live pictures again.
    EXPECT_TRUE(mPreview->HasNDISink());
    EXPECT_TRUE(mManager->IsNDIOutputActive());
    EXPECT_EQ(PreviewSinkState(), KTAVUnitStateRunning);
    EXPECT_TRUE(PreviewIsLive());
    EXPECT_FALSE(mManager->IsTimeshiftPlaybackActive());
}

TEST_F(KTAVTimeshiftTest, RecordingSettingsChangesRestartTheTimeshiftWhileAnotherThreadMovesInIt)
{
    constexpr int64_t kSecond = 1000000;
    StartTimeshift();
    std::atomic<bool> stop{false};
    // Each restart makes a new player, which starts at 0 of 60 s.
    std::thread mover([&] {
        for (int64_t i = 0; !stop.load(); ++i) {
            mManager->SetTimeshiftPosition(KTAVTimestamp(i % 2 == 0 ? 20 * kSecond : -1));
        }
    });
    for (int i = 0; i < 20; ++i) {
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.recording.mRecordingFolder = mHome.Path(i % 2 == 0 ? "recordings b" : "recordings");
        EXPECT_EQ(mManager->SetEngineSettings(settings, false, false).GetCode(), KTAVResult::Ok);
    }
    stop = true;
    mover.join();
    EXPECT_EQ(mManager->GetTimeshiftState(), 2);
    EXPECT_TRUE(mManager->IsPlaybackContextActive());
    EXPECT_EQ(mManager->GetTimeshiftInformation()->GetTimeshiftFilePath(), TimeshiftFilePath());
}

// A restart under way when the manager is torn down ends before the teardown
// does, and starts no timeshift; none is taken until the next Init.
TEST_F(KTAVTimeshiftTest, ATeardownWaitsForARestartUnderWayWhichStartsNothing)
{
    // The restart's stop waits until the test lets it go; the hook outlives
    // this body (the fixture stops the timeshift too), so it owns what it uses.
    struct Gate {
        std::atomic<bool> inStop{false};
        std::atomic<bool> release{false};
        std::atomic<bool> stopLeft{false};
    };
    const auto gate = std::make_shared<Gate>();
    std::atomic<bool>& inStop = gate->inStop;
    std::atomic<bool>& release = gate->release;
    std::atomic<bool>& stopLeft = gate->stopLeft;
    mRecordingControl.mOnStop = [gate, testThread = std::this_thread::get_id()] {
        if (std::this_thread::get_id() == testThread)
            return;
        gate->inStop = true;
        while (!gate->release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gate->stopLeft = true;
    };
    StartTimeshift();
    ASSERT_EQ(mManager->RestartTimeshiftAsync().GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(TestWaitUntil([&] { return inStop.load(); }));

    std::atomic<bool> tornDown{false};
    bool restartEndedFirst = false;
    std::thread teardown([&] {
        KTAVManagerTesting::TearDownAndReset();
        restartEndedFirst = stopLeft.load();
        tornDown = true;
    });
    // A teardown that does not wait is done well within this.
    TestWaitUntil([&] { return tornDown.load(); }, std::chrono::milliseconds(300));
    release = true;
    teardown.join();
    EXPECT_TRUE(restartEndedFirst);
    const std::vector<std::string> calls = mRecordingControl.Calls();
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "StartTimeshiftRecording") == calls.end());
    EXPECT_EQ(mManager->RestartTimeshiftAsync().GetCode(), KTAVResult::ErrNotInitialized);
}
