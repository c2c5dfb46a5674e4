// A replay over real units: the NDI output, fed by the preview pipeline of
// the A/V test generator, moves to the timeshift pipeline playing the ring
// for its length and back, into the stand-in NDI runtime.

#include "tests/engine/registration/KTAVRealRecordingFixture.h"

#include "engine/containers/KTAVTimeshiftBufferInterfacePureVirtual.h"
#include "engine/core/KTAVApplicationFolders.h"
#include "engine/recording/KTAVRecordingControl.h"
#include "engine/recording/KTAVSourceFilePlayer.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

using namespace real_recording;

namespace {

constexpr int32_t kNDISinkType = 8;
constexpr int64_t kReplayMs = 2000;

std::string RuntimeFolder()
{
    return std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";
}

class KTAVTimeshiftReplayTest : public KTAVRealRecordingTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mRuntime.IsOpen());
        setenv("NDI_RUNTIME_DIR_V3", RuntimeFolder().c_str(), 1);
        mRuntime.Reset();
        mRuntime.SetReceivers(1);
        SetApplicationNames("pontaro", "Pontaro", "Pontaro");
        KTAVRealRecordingTest::SetUp();
    }

    // Stopping a replay does not finish at once, so the wait lets it end before the output and the
    // timeshift it uses are stopped. The result of the wait is ignored: after 60 seconds the
    // teardown goes on regardless.
    void TearDown() override
    {
        mManager->StopReplay();
        TestWaitUntil([&] { return !mManager->IsReplayRunning(); }, std::chrono::seconds(60));
        mManager->StopNDIOutput();
        mManager->StopTimeshift("TearDown", false);
        KTAVRealRecordingTest::TearDown();
    }

    // A null pipeline gives false without a lookup; a lookup that succeeds but yields no sink
    // counts as false too.
    bool NDISinkIn(const KTAVUnitPtr& pipeline)
    {
        KTAVUnitPtr sink;
        return pipeline && mManager->FindSink(kNDISinkType, sink, pipeline, std::string()).Succeeded() && sink;
    }

    int64_t Pictures() const { return mRuntime.Counts().videos; }

    // The target is fixed from the count at the call, so earlier pictures do not help: with 37
    // sent and a count of 10 it waits for 47.
    bool WaitForMorePictures(int64_t count)
    {
        const int64_t target = Pictures() + count;
        return TestWaitUntil([&] { return Pictures() >= target; }, std::chrono::seconds(300));
    }

    // SetUp overwrites this variable for the whole process. As a member this object is built
    // before SetUp and destroyed after TearDown, so it brackets that change.
    CTestSavedEnvironment mNDIEnvironment{"NDI_RUNTIME_DIR_V3"};
    NDIRuntimeTesting mRuntime{RuntimeFolder()};
};

} // namespace

// The NDI output shows two seconds of the ring and comes back to live; the
// runtime is sent pictures before, during and after.
TEST_F(KTAVTimeshiftReplayTest, AReplayMovesTheNDIOutputToTheRingAndBack)
{
    KTAVRecordingControl::Install();
    ASSERT_EQ(mManager->StartTimeshift().GetCode(), KTAVResult::Ok);
    mManager->StartNDIOutput();
    ASSERT_TRUE(mManager->IsNDIOutputActive());
    ASSERT_TRUE(WaitForMorePictures(10));
    // The replay below starts two seconds behind the maximum, so the maximum must exceed two
    // seconds for the start to be positive: 2.5 s gives a start at 0.5 s.
    ASSERT_TRUE(TestWaitUntil(
        [&] {
            const auto reader = KTAVSourceFilePlayer::GetTimeshiftReader();
            return reader && reader->GetRecordedDuration().GetMicroseconds() >= 3 * kSecond
                   && mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).maximumPosition > 2 * kSecond;
        },
        std::chrono::seconds(300)));
    EXPECT_TRUE(NDISinkIn(mPreview));

    const int64_t maximum = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).maximumPosition;
    ASSERT_EQ(mManager->StartReplay(KTAVTimestamp(maximum - 2 * kSecond), kReplayMs, false).GetCode(),
              KTAVResult::Ok);
    // The sink moved before the start returned; pictures go on from the ring.
    const KTAVUnitPtr timeshift = KTAVManagerTesting::GetTimeshiftPipeline();
    ASSERT_TRUE(timeshift);
    EXPECT_TRUE(NDISinkIn(timeshift));
    EXPECT_FALSE(NDISinkIn(mPreview));
    const int64_t atStart = Pictures();
    // The wait also ends with the replay, so one that sends too few pictures fails at the next
    // check instead of after 300 seconds.
    EXPECT_TRUE(TestWaitUntil([&] { return Pictures() >= atStart + 10 || !mManager->IsReplayRunning(); },
                              std::chrono::seconds(300)));
    EXPECT_GE(Pictures(), atStart + 10) << "the replay sent too few pictures before it ended";

    // Nobody calls StopReplay here: the replay has to end by itself after its 2000 ms and put the
    // sink back.
    ASSERT_TRUE(TestWaitUntil([&] { return !mManager->IsReplayRunning(); }, std::chrono::seconds(300)));
    EXPECT_TRUE(NDISinkIn(mPreview));
    EXPECT_FALSE(NDISinkIn(timeshift));
    EXPECT_TRUE(mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).live);
    EXPECT_TRUE(WaitForMorePictures(10));
    EXPECT_EQ(mRuntime.Counts().rejected, 0) << mRuntime.LastError();
    EXPECT_EQ(mManager->GetTimeshiftState(), 2);
}
