// The timeshift over the engine manager: its start and stop, the
// information object, the playback contexts, going back in time and to
// live, pause, replay and a recording from the buffer.

#include "engine/core/KTAVFileLogger.h"
#include "engine/core/KVObserver.h"
#include "engine/core/testing/KTAVTimestampTesting.h"
#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "tests/engine/manager/KTAVTimeshiftTest.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace {

// Positions are in microseconds, and kMaximum equals the 60 s at which a new test player ends.
constexpr int64_t kSecond = 1000000;
constexpr int64_t kMaximum = 60 * kSecond;

// Collects the announced values in order, so a test can check both the first and the last one. It
// is registered by its address and lives on the test's stack, so each test removes it before it
// goes out of scope.
class StateObserver : public KVObserver {
public:
    void UpdateObserver(const std::string& /*key*/, KTAVPropertyKVPair pair, KVCProperty* /*property*/) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        states.push_back(pair.value.intValue);
    }
    std::mutex mutex;
    std::vector<int64_t> states;
};

// Compares whole entries, so the text has to include its suffix, as in "StopTimeshiftRecording:no
// trim".
bool Contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// A file that is missing or empty gives an empty string, so a test sees the failure in its
// comparison and not here.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// The refusal comes before the recording control is asked for anything, which the empty call list
// shows: there is no recorder to stop and no flag to take back.
TEST_F(KTAVTimeshiftTest, AStartWithoutPreviewPipelineAnswersUnknownAndChangesNothing)
{
    EXPECT_EQ(mManager->StartTimeshift().GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);
    EXPECT_TRUE(mRecordingControl.Calls().empty());
    EXPECT_FALSE(mManager->IsPlaybackContextActive());
}

TEST_F(KTAVTimeshiftTest, AStartRecordsTheTidebankFilePlaysItPausedAndStaysLive)
{
    StartPreview();
    StateObserver observer;
    auto information = mManager->GetTimeshiftInformation();
    // Attached before the start, so that the announcements made during it are seen as well.
    information->AddPropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropTimeShiftState);
    ASSERT_EQ(mManager->StartTimeshift().GetCode(), KTAVResult::Ok);
    information->RemovePropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropTimeShiftState);

    EXPECT_EQ(mManager->GetTimeshiftState(), 2);
    // Compares the whole list: one announcement with the final state, although the recording
    // control sets 1 on the way.
    EXPECT_EQ(observer.states, std::vector<int64_t>{2});
    EXPECT_EQ(information->GetTimeshiftFilePath(), TimeshiftFilePath());
    EXPECT_TRUE(mPlaybackParameters.forTimeshift);
    EXPECT_EQ(mPlaybackParameters.filePath, TimeshiftFilePath());
    EXPECT_TRUE(mManager->IsPlaybackContextActive());
    EXPECT_EQ(mManager->GetPipeline(2), mPlayback);
    // The playback pipeline is up but rests while the preview shows live pictures; a move into the
    // past is what runs it.
    EXPECT_EQ(mPlayback->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_TRUE(PreviewIsLive());
    EXPECT_EQ(PreviewSinkState(), KTAVUnitStateRunning);
    const KTAVPlaybackStatus status = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift);
    EXPECT_TRUE(status.live);
    EXPECT_EQ(status.playState, 2);
    // The player itself stands at 0 of 60 s here. At live the status gives the end of the buffer
    // as the current position instead of the player's own.
    EXPECT_EQ(status.currentPosition, status.maximumPosition);
    const std::vector<std::string> calls = mRecordingControl.Calls();
    EXPECT_TRUE(Contains(calls, "Starting:false"));
    EXPECT_TRUE(Contains(calls, "AddLiveCommentarySource"));
}

// While a timeshift or a recording runs, a start adds no second ring
// recorder over the same ring file and leaves what runs as it is.
TEST_F(KTAVTimeshiftTest, AStartWhileATimeshiftOrARecordingRunsIsRefused)
{
    StartPreview();
    ASSERT_EQ(mManager->StartTimeshift().GetCode(), KTAVResult::Ok);
    // 2 is the state a start leaves, 1 the one the recording control sets on the way, and 3 is
    // tried as well. Each is set directly, so the refusal is shown to hang on the state and not on
    // how it came about.
    for (const int64_t state : {int64_t{2}, int64_t{1}, int64_t{3}}) {
        SCOPED_TRACE(state);
        KTAVManagerTesting::SetTimeshiftState(state);
        mRecordingControl.ClearCalls();
        EXPECT_EQ(mManager->StartTimeshift().GetCode(), KTAVResult::ErrInvalidState);
        EXPECT_EQ(mManager->GetTimeshiftState(), state);
        // Not one call may reach the recording control, since a start that went that far would
        // already have made a second recorder.
        EXPECT_TRUE(mRecordingControl.Calls().empty());
        EXPECT_TRUE(mManager->IsPlaybackContextActive());
    }
    // Gives back the state the start had left, so that TearDown stops this timeshift from its
    // regular state.
    KTAVManagerTesting::SetTimeshiftState(2);
}

// Fails a start at two depths. In the first case the recording refuses before it has a recorder or
// a path; in the second both exist and the playback's units fail, so the stop has more to take
// down. The end state has to be the same.
TEST_F(KTAVTimeshiftTest, AFailedStartIsStoppedAgainAndLeavesNothingBehind)
{
    struct Case {
        const char* what;
        bool failRecording;
        bool failPlayback;
        KTAVResult::Code expected;
    };
    const Case cases[] = {
        {"the recording fails", true, false, KTAVResult::ErrEncoder},
        {"the playback pipeline fails", false, true, KTAVResult::ErrUnknown},
    };
    StartPreview();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mRecordingControl.mFailStart = c.failRecording;
        mFailPlayback = c.failPlayback;
        mRecordingControl.ClearCalls();
        EXPECT_EQ(mManager->StartTimeshift().GetCode(), c.expected);
        EXPECT_EQ(mManager->GetTimeshiftState(), 0);
        auto information = mManager->GetTimeshiftInformation();
        EXPECT_TRUE(information->GetTimeshiftFilePath().empty());
        EXPECT_TRUE(information->GetBufferRecordingPath().empty());
        EXPECT_FALSE(mManager->IsPlaybackContextActive());
        EXPECT_FALSE(mManager->GetPipeline(2));
        EXPECT_FALSE(mManager->IsPreviewPipelineRecording());
        // Null when the recording fails before the factory has been asked for a pipeline. Once a
        // pipeline was made, it has to be shut down too.
        if (mPlayback) {
            EXPECT_FALSE(mPlayback->IsInitialized());
        }
        const std::vector<std::string> calls = mRecordingControl.Calls();
        // "no trim" shows that the stop was told no timeshift had been running, which sets a
        // failed start apart from the stop of a running one.
        EXPECT_TRUE(Contains(calls, "StopTimeshiftRecording:no trim"));
        EXPECT_TRUE(Contains(calls, "AddLiveCommentarySource"));
        // A start that succeeds reports this call, so its absence shows that the failed one left
        // before that point.
        EXPECT_FALSE(Contains(calls, "Starting:false"));
    }
}

TEST_F(KTAVTimeshiftTest, AStopClearsTheInformationAndAnnouncesZeroWhetherOrNotATimeshiftRan)
{
    auto information = mManager->GetTimeshiftInformation();
    // The values put in here differ from the cleared ones, which are empty paths, -1 for the start
    // time and the buffer position, and 0 for the timeshifted part. A field the stop left out
    // would therefore show.
    information->SetTimeshiftFilePath("/x/_Tidebank.mp4");
    information->SetBufferRecordingPath("/x/Recording_");
    information->SetStartTime(5);
    information->SetBufferPosition(6);
    information->SetTimeshiftedPart(7);
    StateObserver observer;
    information->AddPropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropTimeShiftState);
    EXPECT_EQ(mManager->StopTimeshift("test", false).GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(observer.states.empty());
    EXPECT_EQ(observer.states.back(), 0);
    EXPECT_TRUE(information->GetTimeshiftFilePath().empty());
    EXPECT_TRUE(information->GetBufferRecordingPath().empty());
    EXPECT_EQ(information->GetStartTime(), -1);
    EXPECT_EQ(information->GetBufferPosition(), -1);
    EXPECT_EQ(information->GetTimeshiftedPart(), 0);

    StartTimeshift();
    // The observer is still attached and has seen the start, so its list is emptied to leave the
    // stop's announcements alone in it.
    observer.states.clear();
    EXPECT_EQ(mManager->StopTimeshift("test", true).GetCode(), KTAVResult::Ok);
    information->RemovePropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropTimeShiftState);
    EXPECT_EQ(observer.states.back(), 0);
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);
    // The whole list is compared: one stop, with both flags passed on to the recording control.
    // StartTimeshift had cleared the calls of the start.
    EXPECT_EQ(mRecordingControl.Calls(), std::vector<std::string>{"StopTimeshiftRecording:trim,restart"});
    EXPECT_FALSE(mManager->IsPlaybackContextActive());
    EXPECT_FALSE(mManager->GetPipeline(2));
    EXPECT_FALSE(mPlayback->IsInitialized());
    // Turns false because the recording control releases its recorder sink from the preview during
    // the stop.
    EXPECT_FALSE(mManager->IsPreviewPipelineRecording());
}

// A context plays one pipeline: a second start stops the first instead of
// leaving it registered, where GetPipeline would go on answering it. The
// timeshift is started again once its state was cleared from outside (the
// recording layer does so when its recording stops).
TEST_F(KTAVTimeshiftTest, ASecondPlaybackOfAContextStopsTheFirstAndGetPipelineAnswersTheNewOne)
{
    StartTimeshift();
    for (const bool timeshift : {true, false}) {
        SCOPED_TRACE(timeshift ? "timeshift" : "played file");
        if (timeshift) {
            // With the state still at 2 the next start would be refused. Clearing it and stopping
            // the recording by hand leaves the old playback pipeline in place, which is the
            // situation the second start has to deal with.
            KTAVManagerTesting::SetTimeshiftState(0);
            mRecordingControl.StopTimeshiftRecording(false, false);
        } else {
            // The timeshift of the first round is still up here. The file is started beside it and
            // becomes mPlayback, and then the timeshift is stopped, so the file's pipeline is the
            // one left for the second start to replace.
            ASSERT_EQ(mManager->StartPlayback("/x/first.mp4", 0, false).GetCode(), KTAVResult::Ok);
            mManager->StopTimeshift("test", false);
        }
        // This reference keeps the replaced pipeline alive, so its state and its ID can still be
        // read after the manager has let go of it.
        const std::shared_ptr<KTAVTestPipeline> first = mPlayback;
        ASSERT_EQ(timeshift ? mManager->StartTimeshift().GetCode()
                            : mManager->StartPlayback("/x/second.mp4", 0, false).GetCode(),
                  KTAVResult::Ok);
        ASSERT_NE(mPlayback, first);
        EXPECT_FALSE(first->IsInitialized());
        EXPECT_EQ(mManager->GetPipeline(2), mPlayback);
        // Counts descriptors that match either the old or the new pipeline. Both registered would
        // give 2 and neither 0; with the preview left out of the count, 1 is the right number.
        size_t playbacks = 0;
        for (const KTAVUnitDescriptor& pipeline : mManager->GetPipelineDescriptors(KTAVUnitPtr()))
            playbacks += pipeline.mID == first->GetObjectID() || pipeline.mID == mPlayback->GetObjectID() ? 1 : 0;
        EXPECT_EQ(playbacks, 1u);
    }
    // The fixture's TearDown stops the timeshift and the preview, so the played file is stopped
    // here.
    mManager->StopPlaybackPipeline(false);
}

// The timeshift pipeline's last reference goes after the manager's lock:
// its teardown takes the pipeline's locks, which come before that one.
TEST_F(KTAVTimeshiftTest, TheStoppedTimeshiftPipelineGoesOutsideTheManagersLock)
{
    // Held by the hook: the pipeline may also go after this body, on the
    // thread of a task that held it a moment longer. 0: not gone yet, 1: gone
    // under the lock, 2: gone with the lock free.
    const auto gone = std::make_shared<std::atomic<int>>(0);
    // Has to be set before the start, because the pipeline copies the callback when it is made.
    // The lock is tested from inside the destructor, the moment the test is about.
    mOnPlaybackGone = [gone] { *gone = KTAVManagerTesting::TimeshiftPipelineLockIsFree() ? 2 : 1; };
    StartTimeshift();
    // Only the manager holds the pipeline now.
    mPlayback.reset();
    // The player and the renderer belong to the pipeline, so the rig lets go of them as well
    // before the stop.
    mPlayer.reset();
    mRenderer.reset();
    EXPECT_EQ(mManager->StopTimeshift("test", false).GetCode(), KTAVResult::Ok);
    // Waits instead of checking at once, since a task that still holds the pipeline can put its
    // end after the return of StopTimeshift.
    ASSERT_TRUE(TestWaitUntil([&gone] { return gone->load() != 0; }));
    EXPECT_EQ(gone->load(), 2);
}

// The snapshot is taken of the picture shown: the timeshift playback's
// while it shows the past, the preview's while live.
TEST_F(KTAVTimeshiftTest, ASnapshotIsTakenOfTheShownPipeline)
{
    const std::string path = mHome.Path("shot.png");
    // Neither a preview nor a timeshift exists yet, so there is no picture to take; this code
    // differs from the one for a pipeline without a processor below.
    EXPECT_EQ(mManager->RequestSnapshot(path, 320).GetCode(), KTAVResult::ErrInvalidState);
    StartTimeshift();
    mPlayer->SetPositions(0, 0, kMaximum);
    auto playback = std::dynamic_pointer_cast<KTAVTimeshiftTestPipeline>(mPlayback);
    ASSERT_TRUE(playback);
    // Live: the preview pipeline, whose missing processor answers.
    EXPECT_EQ(mManager->RequestSnapshot(path, 320).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_TRUE(playback->Snapshots().empty());
    // Ten seconds behind the end is far enough to leave live, so from here on the timeshift
    // playback is the picture shown.
    ASSERT_EQ(mManager->SetTimeshiftPosition(KTAVTimestamp(kMaximum - 10 * kSecond)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mManager->RequestSnapshot(path, 320).GetCode(), KTAVResult::Ok);
    // The pipeline's own request, which its processor takes.
    EXPECT_EQ(mManager->RequestSnapshotAndReloadSource(path, 0, 640).GetCode(), KTAVResult::Ok);
    // The request with width 640 succeeded but leaves no entry, as it does not go through the
    // RequestSnapshot the test pipeline overrides. If it did, a second entry ending in "@640"
    // would be here.
    EXPECT_EQ(playback->Snapshots(), std::vector<std::string>{path + "@320"});
}

TEST_F(KTAVTimeshiftTest, SetTimeshiftPositionMovesBetweenLiveAndThePast)
{
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    // Set before the start, so the renderer has to be muted in the steps that show the past.
    settings.audioMute = true;
    mManager->SetEngineSettings(settings, false, false);
    StartTimeshift();
    mPlayer->SetPositions(0, 0, kMaximum);

    struct Step {
        const char* what;
        bool pauseFirst;
        int64_t position;
        bool live;
        // The position the player must be given, or nullopt when the step may not write one. An
        // optional is needed because -1 is itself a position that gets written.
        std::optional<int64_t> seek;
    };
    // The steps build on each other, so their order matters. After the move to 50 s, 50.03 s is 30
    // ms away and is ignored, which leaves the player at 50 s; 50.06 s is then 60 ms away and
    // seeks. 59.5 s lies half a second before the end: while playing that means live and no seek,
    // while paused it is a position like others and is sought.
    const Step steps[] = {
        {"at live, back to live does nothing", false, -1, true, std::nullopt},
        {"10 s back from live", false, kMaximum - 10 * kSecond, false, kMaximum - 10 * kSecond},
        {"a move of 30 ms is ignored", false, kMaximum - 10 * kSecond + 30000, false, std::nullopt},
        {"a move of 60 ms seeks", false, kMaximum - 10 * kSecond + 60000, false, kMaximum - 10 * kSecond + 60000},
        {"0.5 s before the end while playing is live", false, kMaximum - kSecond / 2, true, std::nullopt},
        {"10 s back again", false, kMaximum - 10 * kSecond, false, kMaximum - 10 * kSecond},
        {"paused, 0.5 s before the end stays in the past", true, kMaximum - kSecond / 2, false,
         kMaximum - kSecond / 2},
        {"paused, back to live seeks, not direct", true, -1, false, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.pauseFirst) {
            ASSERT_TRUE(mManager->PausePlayback(KTAVPlaybackContextTimeshift).Succeeded());
        }
        // Throws away what earlier steps and the pause wrote, so the seeks counted below come from
        // this move alone.
        mPlayer->TakeSeeks();
        EXPECT_EQ(mManager->SetTimeshiftPosition(KTAVTimestamp(step.position)).GetCode(), KTAVResult::Ok);
        const KTAVPlaybackStatus status = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift);
        EXPECT_EQ(status.live, step.live);
        EXPECT_EQ(PreviewIsLive(), step.live);
        // In the last step live is asked for while paused: the status is still not live, the
        // preview sink stays paused and the timeshift playback stays active.
        const bool showsPast = !step.live || step.pauseFirst;
        EXPECT_EQ(PreviewSinkState(), showsPast ? KTAVUnitStatePaused : KTAVUnitStateRunning);
        EXPECT_EQ(mManager->IsTimeshiftPlaybackActive(), showsPast);
        // Paused in two situations: when the step paused it, and at live, where the playback waits
        // behind the preview. It runs just for an unpaused view of the past.
        EXPECT_EQ(mPlayback->GetUnitState(),
                  step.pauseFirst || step.live ? KTAVUnitStatePaused : KTAVUnitStateRunning);
        const std::vector<KTAVTimeshiftTestPlayer::Seek> seeks = mPlayer->TakeSeeks();
        if (step.seek) {
            ASSERT_EQ(seeks.size(), 1u);
            EXPECT_EQ(seeks[0].position, *step.seek);
            // A direct seek writes in the player's own state (paused only
            // when paused first); the other runs the player for it.
            const bool direct = step.position != -1;
            // In the last step the player is seen running during the seek to -1, although the
            // pipeline is paused again by the time the move returns.
            EXPECT_EQ(seeks[0].state, direct && step.pauseFirst ? KTAVUnitStatePaused : KTAVUnitStateRunning);
        } else {
            EXPECT_TRUE(seeks.empty());
        }
        if (!step.live) {
            EXPECT_EQ(mRenderer->Recorded(kKTAVPropAudioMute), "true");
        }
    }
}

TEST_F(KTAVTimeshiftTest, StatusPlayAndSeekOfContextsSetUpOrNot)
{
    // Not set up.
    const KTAVPlaybackStatus none = mManager->GetPlaybackStatus(KTAVPlaybackContextMain);
    EXPECT_EQ(none.playState, 0);
    EXPECT_EQ(none.minimumPosition, 0);
    EXPECT_EQ(none.currentPosition, 0);
    // A context that is not set up reports the range 0 to 1 instead of 0 to 0, so its length is
    // not zero.
    EXPECT_EQ(none.maximumPosition, 1);
    EXPECT_EQ(none.distanceToLive, 0);
    EXPECT_EQ(mManager->SetTimeshiftPosition(KTAVTimestamp(5)).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(mManager->SeekPlayback(KTAVPlaybackContextTimeshift, KTAVTimestamp(5), true).GetCode(),
              KTAVResult::ErrInvalidState);
    // Play and pause answer ErrUnknown for a missing context where a seek answers ErrInvalidState,
    // so the codes are not interchangeable for a caller.
    EXPECT_EQ(mManager->PlayPlayback(KTAVPlaybackContextTimeshift).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(mManager->PausePlayback(KTAVPlaybackContextTimeshift).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(mManager->SetPlaybackAudioMute(true).GetCode(), KTAVResult::ErrNullPointer);

    StartTimeshift();
    // At live the timeshift already counts as playing, so a play changes nothing and says so with
    // a success code of its own.
    EXPECT_EQ(mManager->PlayPlayback(KTAVPlaybackContextTimeshift).GetCode(), KTAVResult::OkNoDataChanged);
    // Leaves live first, because at live the status would give the maximum as the current position
    // and hide the correction tested next.
    ASSERT_TRUE(mManager->SetTimeshiftPosition(KTAVTimestamp(50 * kSecond)).Succeeded());
    // A current position below the minimum is raised; the distance is taken before.
    mPlayer->SetPositions(5000000, 4000000, 9000000);
    const KTAVPlaybackStatus status = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift);
    EXPECT_EQ(status.currentPosition, 5000000);
    // 9 s less the player's 4 s gives 5 s. Taken after the raise to 5 s it would be 4 s.
    EXPECT_EQ(status.distanceToLive, 5000000);
    EXPECT_EQ(status.playState, 2);
    EXPECT_EQ(status.ToString(), "min 00:00:05.000 / cur 00:00:05.000 / max 00:00:09.000");
    // An invalid timestamp as the position means back to live.
    ASSERT_TRUE(mManager->SetTimeshiftPosition(KTAVTimestamp::Invalid()).Succeeded());
    // With a start index of 0, rfind can match at the very beginning alone, so this tests for a
    // prefix.
    EXPECT_EQ(mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).ToString().rfind("(Live) min ", 0), 0u);
}

TEST_F(KTAVTimeshiftTest, PauseFromLiveGoesASecondBackAndResumeReturnsToWhereItPaused)
{
    StartTimeshift();
    mPlayer->SetPositions(0, 0, kMaximum);
    EXPECT_EQ(mManager->PauseTimeshift(true).GetCode(), KTAVResult::Ok);
    const KTAVPlaybackStatus paused = mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift);
    EXPECT_FALSE(paused.live);
    EXPECT_EQ(paused.playState, 1);
    // 60 s less one second is 59 s: the pause steps back from the end, so there is a recorded
    // picture to stand on.
    EXPECT_EQ(paused.currentPosition, kMaximum - kSecond);
    EXPECT_EQ(PreviewSinkState(), KTAVUnitStatePaused);
    mPlayer->TakeSeeks();

    EXPECT_EQ(mManager->PauseTimeshift(false).GetCode(), KTAVResult::Ok);
    const std::vector<KTAVTimeshiftTestPlayer::Seek> seeks = mPlayer->TakeSeeks();
    ASSERT_EQ(seeks.size(), 1u);
    // The resume seeks to 60 s, the position at which the pause was asked for, and not to the 59 s
    // that was shown while paused.
    EXPECT_EQ(seeks[0].position, kMaximum);
    EXPECT_EQ(seeks[0].state, KTAVUnitStateRunning);
    EXPECT_EQ(mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).playState, 2);
    // The playback runs on its own picture after the resume; the timeshift is not simply put back
    // to its resting state at live.
    EXPECT_EQ(mPlayback->GetUnitState(), KTAVUnitStateRunning);
}

TEST_F(KTAVTimeshiftTest, ScrubbingAtLiveRunsThePlaybackOnceLiveForHalfASecond)
{
    // Restores the clock in its destructor, so the manual clock does not reach later tests even
    // when an ASSERT leaves this one early.
    struct RealClockAfterwards {
        ~RealClockAfterwards() { KTAVTimestampTesting::UseRealClock(); }
    } realClockAfterwards;
    // Set before the timeshift starts, so the times the manager notes and the ones it compares
    // them with come from the same clock.
    KTAVTimestampTesting::SetManualClock(100 * kSecond);
    StartTimeshift();
    mPlayer->SetPositions(0, 0, kMaximum);
    // Live from the start on, never having gone live since: long enough.
    mManager->SetPlaybackScrubbingMode(KTAVPlaybackContextTimeshift, 0);
    EXPECT_EQ(mPlayback->GetUnitState(), KTAVUnitStatePaused);
    mManager->SetPlaybackScrubbingMode(KTAVPlaybackContextTimeshift, 1);
    EXPECT_EQ(mPlayback->GetUnitState(), KTAVUnitStateRunning);

    // Back to live at 100 s: scrubbing runs the playback only after 500 ms.
    ASSERT_TRUE(mManager->SetTimeshiftPosition(KTAVTimestamp(kMaximum - 10 * kSecond)).Succeeded());
    ASSERT_TRUE(mManager->SetTimeshiftPosition(KTAVTimestamp::Invalid()).Succeeded());
    // The first part left the playback running. The return to live has to pause it again, or the
    // checks below would show nothing.
    ASSERT_EQ(mPlayback->GetUnitState(), KTAVUnitStatePaused);
    // Exactly 500000 microseconds since the return to live are not enough. One more, 500001, is,
    // so the time at live has to be longer than half a second and not merely equal to it.
    KTAVTimestampTesting::AdvanceManualClock(kSecond / 2);
    mManager->SetPlaybackScrubbingMode(KTAVPlaybackContextTimeshift, 1);
    EXPECT_EQ(mPlayback->GetUnitState(), KTAVUnitStatePaused);
    KTAVTimestampTesting::AdvanceManualClock(1);
    mManager->SetPlaybackScrubbingMode(KTAVPlaybackContextTimeshift, 1);
    EXPECT_EQ(mPlayback->GetUnitState(), KTAVUnitStateRunning);
}

// The pause took the preview sink down and no return to live follows, so the stop itself has to
// run the sink again and mark the preview live.
TEST_F(KTAVTimeshiftTest, AStopWhilePausedInThePastBringsThePreviewBack)
{
    StartTimeshift();
    ASSERT_TRUE(mManager->PauseTimeshift(true).Succeeded());
    ASSERT_EQ(PreviewSinkState(), KTAVUnitStatePaused);
    mManager->StopTimeshift("test", false);
    EXPECT_EQ(PreviewSinkState(), KTAVUnitStateRunning);
    EXPECT_TRUE(PreviewIsLive());
    EXPECT_FALSE(mManager->IsTimeshiftPlaybackActive());
}

TEST_F(KTAVTimeshiftTest, StartReplayRefusesShortReplaysAndAMissingOutput)
{
    StartTimeshift();
    // A length of 10 is refused with a valid start position, then a usable length with an invalid
    // position. Both are parameter errors, reported whether or not there is an output.
    EXPECT_EQ(mManager->StartReplay(KTAVTimestamp(kSecond), 10, false).GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(mManager->StartReplay(KTAVTimestamp::Invalid(), 1000, false).GetCode(),
              KTAVResult::ErrInvalidParameter);
    // The parameters are fine now, so the different code comes from the missing output: this
    // timeshift was started without an NDI sink. The last argument makes no difference to that.
    EXPECT_EQ(mManager->StartReplay(KTAVTimestamp(kSecond), 1000, false).GetCode(),
              KTAVResult::ErrInvalidOperation);
    EXPECT_EQ(mManager->StartReplay(KTAVTimestamp(kSecond), 1000, true).GetCode(), KTAVResult::ErrInvalidOperation);
    EXPECT_FALSE(mManager->IsReplayRunning());
}

TEST_F(KTAVTimeshiftTest, AReplayMovesTheNDISinkToTheTimeshiftAndBack)
{
    StartTimeshift(true);
    mPlayer->SetPositions(0, 0, kMaximum);
    // Starts at 55 s of 60 s with a length of 200. It has to be short enough to wait for, yet
    // leave time for the checks below, which need the replay still running.
    ASSERT_EQ(mManager->StartReplay(KTAVTimestamp(kMaximum - 5 * kSecond), 200, false).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(mManager->IsReplayActive());
    // The thread has not put it back before the duration is over.
    EXPECT_TRUE(mPlayback->HasNDISink());
    EXPECT_FALSE(mPreview->HasNDISink());
    EXPECT_FALSE(PreviewIsLive());
    // Moves are ignored while the replay runs.
    mPlayer->TakeSeeks();
    // The move answers Ok although nothing happens, so the missing seek is the evidence that it
    // was ignored.
    EXPECT_EQ(mManager->SetTimeshiftPosition(KTAVTimestamp(kSecond)).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(mPlayer->TakeSeeks().empty());

    // The replay ends on its own thread, so the way back is awaited before the sinks are checked.
    ASSERT_TRUE(TestWaitUntil([&] { return !mManager->IsReplayRunning(); }));
    EXPECT_FALSE(mManager->IsReplayActive());
    EXPECT_TRUE(mPreview->HasNDISink());
    EXPECT_FALSE(mPlayback->HasNDISink());
    EXPECT_TRUE(mManager->IsNDIOutputActive());
    EXPECT_TRUE(PreviewIsLive());
    EXPECT_EQ(PreviewSinkState(), KTAVUnitStateRunning);
}

TEST_F(KTAVTimeshiftTest, StopReplayEndsItEarly)
{
    StartTimeshift(true);
    // The length is far beyond the test's run time, so the end seen below can come from StopReplay
    // alone.
    ASSERT_EQ(mManager->StartReplay(KTAVTimestamp(kSecond), 3600 * 1000, false).GetCode(), KTAVResult::Ok);
    // The NDI sink is with the running replay.
    EXPECT_EQ(mManager->StartReplay(KTAVTimestamp(kSecond), 1000, false).GetCode(), KTAVResult::ErrInvalidOperation);
    mManager->StopReplay();
    ASSERT_TRUE(TestWaitUntil([&] { return !mManager->IsReplayRunning(); }));
    EXPECT_TRUE(mPreview->HasNDISink());
    EXPECT_TRUE(PreviewIsLive());
}

// Starts a recording from two places in the buffer and compares what is noted. 30 s behind live
// gives position 30 s and offset 30 s; at live the position is the end, 60 s, and the offset 0.
// The first round has to end at live, because the second does not move there itself.
TEST_F(KTAVTimeshiftTest, ARecordingFromTheBufferKeepsItsPositionAndOffsetAndReturnsToLive)
{
    struct Case {
        const char* what;
        int64_t behindLive;
        bool withOffsetLine;
    };
    const Case cases[] = {
        {"30 s behind live", 30 * kSecond, true},
        {"at live", 0, false},
    };
    StartTimeshift();
    std::shared_ptr<KTAVFileLogger> logger = mManager->GetFileLogger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew in each round, since the move of the first round left the player at 30 s.
        mPlayer->SetPositions(0, 0, kMaximum);
        if (c.behindLive > 0) {
            ASSERT_TRUE(mManager->SetTimeshiftPosition(KTAVTimestamp(kMaximum - c.behindLive)).Succeeded());
        }
        ASSERT_TRUE(logger->Open(mHome.Path("log"), "x"));
        // A lower bound for the start time, taken before the call because the exact moment is not
        // known to the test.
        const int64_t before = KTAVTimestamp::Now().GetMicroseconds();
        mRecordingControl.ClearCalls();
        EXPECT_EQ(mManager->StartRecordingFromTimeshiftBuffer(mHome.Path("Recording_")).GetCode(), KTAVResult::Ok);
        // The lines reach the file when it closes.
        const std::string path = logger->GetPath();
        logger->Close();
        const std::string log = ReadFile(path);

        auto information = mManager->GetTimeshiftInformation();
        EXPECT_EQ(information->GetBufferRecordingPath(), mHome.Path("Recording_"));
        EXPECT_EQ(information->GetBufferPosition(), kMaximum - c.behindLive);
        EXPECT_EQ(information->GetTimeshiftedPart(), c.behindLive);
        EXPECT_GE(information->GetStartTime(), before);
        EXPECT_TRUE(mManager->GetPlaybackStatus(KTAVPlaybackContextTimeshift).live);
        EXPECT_EQ(PreviewSinkState(), KTAVUnitStateRunning);
        EXPECT_EQ(mRecordingControl.Calls(), std::vector<std::string>{"ScheduleRecordingThumbnail:0"});

        // The log entry stands between two rules of 68 equal signs. With just one rule in the log,
        // first and last would be the same place and the start line could not lie between them.
        const std::string rule(68, '=');
        const size_t first = log.find(rule);
        const size_t start = log.find(" Start recording at " + KTAVTimestamp(kMaximum - c.behindLive).ToString());
        const size_t offset = log.find(" with 00:00:30.000 from timeshift buffer");
        const size_t last = log.rfind(rule);
        ASSERT_NE(first, std::string::npos);
        ASSERT_NE(start, std::string::npos);
        EXPECT_LT(first, start);
        EXPECT_LT(start, last);
        // Works both ways: the offset line has to be there for the 30 s case and has to be missing
        // at live, where no part comes from the buffer.
        EXPECT_EQ(offset != std::string::npos, c.withOffsetLine);
        if (c.withOffsetLine) {
            EXPECT_LT(offset, last);
        }
    }
}

TEST_F(KTAVTimeshiftTest, ARecordingFromTheBufferNeverOverwritesAndNeedsAPlayingBuffer)
{
    EXPECT_EQ(mManager->StartRecordingFromTimeshiftBuffer(mHome.Path("Recording_")).GetCode(),
              KTAVResult::ErrInvalidState);
    StartTimeshift();
    // Puts a file where the recording would go. The refusal alone would not show that it was left
    // untouched, so its content is read back afterwards.
    std::ofstream(mHome.Path("taken.mp4")) << "kept";
    EXPECT_EQ(mManager->StartRecordingFromTimeshiftBuffer(mHome.Path("taken.mp4")).GetCode(),
              KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(ReadFile(mHome.Path("taken.mp4")), "kept");
    // The position lies past the end of the buffer.
    ASSERT_TRUE(mManager->SetTimeshiftPosition(KTAVTimestamp(30 * kSecond)).Succeeded());
    // Current 40 s with an end at 20 s would make the part behind live 20 s less than nothing. The
    // move into the past comes first, since at live the end itself is taken as the position.
    mPlayer->SetPositions(0, 40 * kSecond, 20 * kSecond);
    EXPECT_EQ(mManager->StartRecordingFromTimeshiftBuffer(mHome.Path("Recording_")).GetCode(),
              KTAVResult::ErrInvalidState);
    // A refused start may not leave its path behind, or the information would name a recording
    // that does not exist.
    EXPECT_TRUE(mManager->GetTimeshiftInformation()->GetBufferRecordingPath().empty());
}

class KTAVTimeshiftSettingsTest : public KTAVTimeshiftTest {
protected:
    void SetUp() override
    {
        KTAVTimeshiftTest::SetUp();
        // Points the settings file into the test's own folder, so a save made by these tests lands
        // there and can be read back.
        KTAVManagerTesting::SetSettingsFilePath(mHome.Path("Settings.json"));
    }
    void TearDown() override
    {
        // Taken out before the base teardown, so the stop of the timeshift and what follows no
        // longer reach the listener.
        mManager->RemoveSettingsNotificationHandler(mListener);
        KTAVTimeshiftTest::TearDown();
    }

    std::shared_ptr<KTAVTestSettingsListener> mListener = std::make_shared<KTAVTestSettingsListener>();
};

TEST_F(KTAVTimeshiftSettingsTest, ANewRecordingFolderUnderATimeshiftRestartsItAndDropsTheOldFile)
{
    const std::string oldFolder = mHome.Path("old recordings");
    const std::string newFolder = mHome.Path("new/recordings");
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.recording.mRecordingFolder = oldFolder;
    // The old folder is set before the timeshift starts, so the later change meets a running
    // timeshift with its file there.
    ASSERT_TRUE(mManager->SetEngineSettings(settings, false, false).Succeeded());
    StartTimeshift();
    ASSERT_EQ(mManager->GetTimeshiftInformation()->GetTimeshiftFilePath(), oldFolder + "/_Tidebank.mp4");
    // The rig's recorder writes no file, so the test puts one in place. The recording beside it
    // shows that the change drops the timeshift file and not the folder's other content.
    std::ofstream(oldFolder + "/_Tidebank.mp4") << "timeshift";
    std::ofstream(oldFolder + "/clip.mp4") << "recording";
    // Added after the first folder change, so the count of 1 expected below belongs to the second
    // one.
    mManager->AddSettingsNotificationHandler(mListener);

    StateObserver timeshift;
    const std::shared_ptr<KTAVTimeshiftInformation> information = mManager->GetTimeshiftInformation();
    information->AddPropertyObserver(KVOItem::FromPointer(&timeshift), kKTAVPropTimeShiftState);
    settings.recording.mRecordingFolder = newFolder;
    EXPECT_EQ(mManager->SetEngineSettings(settings, true, true).GetCode(), KTAVResult::Ok);
    information->RemovePropertyObserver(KVOItem::FromPointer(&timeshift), kKTAVPropTimeShiftState);

    // Stopped, then started again in the new folder.
    ASSERT_FALSE(timeshift.states.empty());
    EXPECT_EQ(timeshift.states.front(), 0);
    EXPECT_EQ(timeshift.states.back(), 2);
    EXPECT_EQ(information->GetTimeshiftFilePath(), newFolder + "/_Tidebank.mp4");
    EXPECT_EQ(mPlaybackParameters.filePath, newFolder + "/_Tidebank.mp4");
    EXPECT_TRUE(mManager->IsPlaybackContextActive());
    EXPECT_FALSE(NoxFile_Exists(oldFolder + "/_Tidebank.mp4"));
    EXPECT_TRUE(NoxFile_Exists(oldFolder + "/clip.mp4"));
    EXPECT_TRUE(NoxFile_DirectoryExists(newFolder));
    // Awaited here, while the encoder change below is checked at once because the listener is told
    // before that call returns.
    EXPECT_TRUE(TestWaitUntil([&] { return mListener->count == 1; }));
    // Read into fresh settings, so the folder compared below comes from the file and not from the
    // manager's memory.
    KTAVEngineSettings read;
    ASSERT_EQ(read.ReadFromFile(mHome.Path("Settings.json")).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(read.recording.mRecordingFolder, newFolder);
}

TEST_F(KTAVTimeshiftSettingsTest, AnEncoderChangeUnderATimeshiftIsToldAtOnceThenTheGPUIsAssigned)
{
    StartTimeshift();
    std::shared_ptr<KTAVGPUInterface> gpu;
    // The preview has to be without a GPU at this point, otherwise its presence at the end would
    // not show that the change assigned one.
    ASSERT_FALSE(mPreview->GetGPU(&gpu).Succeeded());
    mManager->AddSettingsNotificationHandler(mListener);
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    // Turns 2 into 1 and other values into 2, so the type differs from the current one whatever
    // the default is; an unchanged value would not test an encoder change.
    settings.videoEncoder.mEncoderType = settings.videoEncoder.mEncoderType == 2 ? 1 : 2;
    EXPECT_EQ(mManager->SetEngineSettings(settings, true, false).GetCode(), KTAVResult::Ok);
    // Told on this thread before the call returned, not on a thread of its own.
    EXPECT_EQ(mListener->count, 1);
    EXPECT_EQ(mListener->Thread(), std::this_thread::get_id());
    EXPECT_EQ(mManager->GetTimeshiftInformation()->GetTimeshiftState(), 2);
    EXPECT_TRUE(mManager->IsPlaybackContextActive());
    EXPECT_TRUE(mPreview->GetGPU(&gpu).Succeeded());
}
