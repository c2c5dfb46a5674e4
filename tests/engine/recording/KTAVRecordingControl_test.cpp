/*
 * Drives recordings through the manager against a test pipeline and test operations, then checks
 * the recorders added, the calls made, the files left and the timeshift state. In these tests that
 * state is 1 after an ordinary start, 2 while the timeshift buffers, 3 while recording from the
 * buffer and 0 after a stop. Work that the control detaches runs when a test calls
 * RunDetachedWork, so a test can look at the state before and after it. The later tests let the
 * recorders copy real MP4 files, so that trimming, naming and decoding can be checked as well.
 */
#include "tests/engine/recording/RecordingControlFixture.h"

#include "engine/containers/KTAVMultiplexerMP4.h"
#include "engine/recording/KTAVRecordingHelper.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/engine/recording/ManagerRestartOperations.h"
#include "tests/support/KTAVScopedPipelineUnits.h"
#include "tests/support/containers/CTestFullDiskFile.h"
#include "tests/support/containers/CTestMP4Writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

namespace {

// Adds two helpers to the shared fixture: one reads a log back, the other switches the recorders
// from fake files to real ones.
class KTAVRecordingControlTest : public RecordingControlFixture {
protected:
    // Gives an empty string when the log cannot be opened.
    std::string ReadLog(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every recorder writes a copy of a real H.264 and AAC recording, and the
    // recording helper looks after the test's recordings folder.
    bool RecordRealFiles()
    {
        // Video and audio come from separate fixture files and are written together into one MP4,
        // which then serves as the source for each recorder.
        CTestMP4Writer::Recording av;
        av.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
        av.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
        CTestMP4Writer::WriteRecording(mHome.Path("source.mp4"), av);
        mPipeline->mRecordingFile = mHome.Path("source.mp4");
        // The recording helper is a single shared instance, so a test that starts the monitor here
        // also has to stop it.
        return KTAV_Recording::KTAVRecordingHelper::GetInstance().StartFileMonitor(mHome.Path("rec")).Succeeded();
    }
};

TEST_F(KTAVRecordingControlTest, AnOrdinaryStartMakesTheMainRecorderAndTheMainSourceSubRecorder)
{
    // An empty source list stands for the main source, as the source ids of both recorders show.
    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "Match", Titled("t"), false).Succeeded());

    const auto calls = mPipeline->AddCalls();
    ASSERT_EQ(calls.size(), 2u);
    const std::string mainID = MainDescriptor().mID;
    EXPECT_EQ(calls[0].sourceIDs, std::vector<std::string>{mainID});
    EXPECT_EQ(calls[0].type, 1);
    EXPECT_EQ(calls[0].contentType, 1);
    EXPECT_EQ(calls[0].name, "Match");
    // An ordinary recording passes -1 as its start time. A timeshift recording passes a real one.
    EXPECT_EQ(calls[0].startTime, -1);
    EXPECT_EQ(calls[1].sourceIDs, std::vector<std::string>{mainID});
    EXPECT_EQ(calls[1].type, 2);
    EXPECT_EQ(calls[1].name, "");

    EXPECT_EQ(mManager->GetTimeshiftState(), 1);
    EXPECT_EQ(mManager->GetRecordingStartTime(), 1700000000);
    EXPECT_EQ(mManager->GetCurrentRecordingFullPath(), mHome.Path("rec") + "/Recording_0.mp4");
    EXPECT_TRUE(mManager->GetFileLogger()->IsOpen());
    // Registered with the restart helper under the given (empty) sources: none.
    EXPECT_EQ(mControl->GetRecordingRestartHelper()->GetEntryCount(), 0u);
    // The test ends with the recording still running, so it closes the log that a stop would
    // otherwise have closed.
    mManager->GetFileLogger()->Close();
}

TEST_F(KTAVRecordingControlTest, TheThumbnailIsRequestedAfterTheDelayAndGivenToTheMainRecorder)
{
    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).Succeeded());
    int64_t requestedAt = -1;
    mOperations->mOnSleep = [&] {
        if (requestedAt < 0 && !mPipeline->Snapshots().empty())
            requestedAt = mOperations->mClockMs.load();
    };
    // The start itself takes no snapshot. The request belongs to the one detached task that runs
    // next.
    EXPECT_TRUE(mPipeline->Snapshots().empty());
    ASSERT_EQ(mOperations->RunDetachedWork(), 1u);

    const std::string thumbnail = mHome.Path("tmp") + "/Recording_0.mp4.png";
    EXPECT_EQ(mPipeline->Snapshots(), std::vector<std::string>{thumbnail + "@720"});
    // Measured on the clock of the test operations, which must have moved on by at least 1000
    // before the task is done.
    EXPECT_GE(mOperations->mClockMs.load(), 1000);
    // rec-0 is the first recorder added, which makes it the main one.
    EXPECT_EQ(mPipeline->Sink("rec-0")->GetThumbnail(), thumbnail);

    // At the stop the thumbnail goes.
    mManager->StopRecordingInternal("", false, Titled("t"), false);
    mOperations->RunDetachedWork();
    EXPECT_FALSE(NoxFile_Exists(thumbnail));
}

TEST_F(KTAVRecordingControlTest, TheThumbnailWaitEndsWhenThePipelineStops)
{
    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).Succeeded());
    // The pipeline goes down during the first sleep, after the wait has begun. The task therefore
    // has to look at the pipeline again after sleeping, and gives up without asking for a
    // snapshot.
    mOperations->mOnSleep = [&] { mPipeline->mInitialised = false; };
    mOperations->RunDetachedWork();
    EXPECT_TRUE(mPipeline->Snapshots().empty());
    EXPECT_EQ(mPipeline->Sink("rec-0")->GetThumbnail(), "");
}

TEST_F(KTAVRecordingControlTest, AFailedSnapshotLeavesTheThumbnailPathUnset)
{
    // Without its folder the snapshot cannot be written. rmdir removes only an empty folder, so
    // this comes before anything is put there.
    rmdir(mHome.Path("tmp").c_str());
    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).Succeeded());
    mOperations->RunDetachedWork();
    // The snapshot was asked for once. Only its failure keeps the path from reaching the recorder.
    EXPECT_EQ(mPipeline->Snapshots().size(), 1u);
    EXPECT_EQ(mPipeline->Sink("rec-0")->GetThumbnail(), "");
}

TEST_F(KTAVRecordingControlTest, AStartWhileTheTimeshiftBuffersRecordsFromTheBuffer)
{
    // The state is set directly, so the test needs no running timeshift.
    KTAVManagerTesting::SetTimeshiftState(2);
    // Registered under another title, so that the check further down can tell an updated entry
    // from one left as it was.
    ASSERT_TRUE(mControl->RegisterTimeshiftRecording(Titled("old")).Succeeded());

    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("new"), false).Succeeded());
    // Recording from the buffer moves the state from 2 to 3, where an ordinary start would give 1.
    EXPECT_EQ(mManager->GetTimeshiftState(), 3);
    EXPECT_EQ(mOperations->Calls(), std::vector<std::string>{"StartRecordingFromTimeshiftBuffer:Recording_"});
    EXPECT_EQ(mControl->GetRecordingRestartHelper()->GetEntry("timeshift").metadata.mContent.mTitle, "new");
    // No recorder, no log, no thumbnail, no registration of its own.
    EXPECT_TRUE(mPipeline->AddCalls().empty());
    EXPECT_FALSE(mManager->GetFileLogger()->IsOpen());
    // An ordinary start leaves one detached task for the thumbnail. Here there is none.
    EXPECT_EQ(mOperations->RunDetachedWork(), 0u);
    EXPECT_EQ(mControl->GetRecordingRestartHelper()->GetEntryCount(), 1u);
}

TEST_F(KTAVRecordingControlTest, TheTimeshiftRecordingIsStampedAndItsSubRecordingTyped)
{
    // The second argument is the recording type. Type 3 for the main recorder leads to type 4 for
    // its sub-recording, just as 1 leads to 2.
    ASSERT_TRUE(mManager->StartRecordingInternal({}, 3, "", Titled("ts"), false).Succeeded());
    const auto calls = mPipeline->AddCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].type, 3);
    EXPECT_EQ(calls[1].type, 4);
    EXPECT_GT(calls[0].startTime, 0);
    // Both recorders get the same stamp, so that main and sub-recording share one time base.
    EXPECT_EQ(calls[1].startTime, calls[0].startTime);
    EXPECT_EQ(mManager->GetTimeshiftState(), 1);
    EXPECT_TRUE(mControl->GetRecordingRestartHelper()->IsTimeshiftStarting());
    EXPECT_TRUE(mControl->GetRecordingRestartHelper()->HasTimeshiftEntry());
    mManager->GetFileLogger()->Close();
}

TEST_F(KTAVRecordingControlTest, AStartThatFailsHalfWayLeavesNothingRecording)
{
    // The number of the failing add and the number of adds expected, both counted within one
    // round.
    struct Case {
        size_t failingAdd;
        size_t addCalls;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.failingAdd);
        // The pipeline counts adds across rounds, failed ones included, so the number is offset by
        // those already made. The first round fails add 0 + 1 = 1, the main recorder. It leaves
        // one call behind, so the second round fails add 1 + 2 = 3, its sub-recorder.
        mPipeline->mFailAddNumber = mPipeline->AddCalls().size() + c.failingAdd;
        const size_t before = mPipeline->AddCalls().size();
        EXPECT_EQ(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).GetCode(), KTAVResult::ErrEncoder);
        EXPECT_EQ(mPipeline->AddCalls().size() - before, c.addCalls);
        // In the second round the main recorder had already been added, so the failed start has to
        // take it out again.
        EXPECT_TRUE(mPipeline->GetRecordings().empty());
        // The path argument may be null when only the answer matters, namely whether a main
        // recording exists.
        EXPECT_FALSE(mPipeline->GetMainRecordingFullPath(nullptr));
        EXPECT_EQ(mManager->GetTimeshiftState(), 0);
        EXPECT_FALSE(mManager->GetFileLogger()->IsOpen());
        // A failed start must not leave a thumbnail task behind for a recorder that is gone.
        EXPECT_EQ(mOperations->RunDetachedWork(), 0u);
        EXPECT_EQ(mManager->GetRecordingStartTime(), 0);
    }
}

TEST_F(KTAVRecordingControlTest, WithoutAPreviewPipelineNothingStarts)
{
    mManager->RemovePipeline(mPipeline);
    EXPECT_EQ(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mManager->AddRecorderForSources({}, 2, 1).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mManager->StopLiveCommentaryRecording(Titled("t")).GetCode(), KTAVResult::ErrNullPointer);
    // The stop has no result to check, so the unchanged state stands in for one.
    mManager->StopRecordingInternal("", false, Titled("t"), false);
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);
    mManager->AddPipeline(mPipeline);
    // With the pipeline back, the failure is reported as a wrong state and no longer as a missing
    // pointer, so a caller can tell the two apart.
    EXPECT_EQ(mManager->AddRecorderForSources({}, 0, 1).GetCode(), KTAVResult::ErrInvalidState);
}

TEST_F(KTAVRecordingControlTest, TheStopWritesTheBannerAndStopsEverySubRecording)
{
    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).Succeeded());
    // Taken while the log is still open, because the stop closes it and the text is read
    // afterwards.
    const std::string log = mManager->GetFileLogger()->GetPath();
    ASSERT_FALSE(log.empty());

    mManager->StopRecordingInternal("", false, Titled("t"), false);
    EXPECT_TRUE(mPipeline->GetRecordings().empty());
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);
    EXPECT_FALSE(mManager->GetFileLogger()->IsOpen());
    EXPECT_EQ(mManager->GetCurrentRecordingFullPath(), "");
    EXPECT_EQ(mManager->GetRecordingStartTime(), 0);
    EXPECT_TRUE(mPipeline->GetStoppedRecordings().empty());

    // The log holds the banner alone: time of day, the blanks of level 2,
    // the text, each line.
    const std::string text = ReadLog(log);
    const std::string time = "[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{4} {6}";
    const std::string rule = "====================================================================\n";
    // regex_match has to cover the whole text, so an extra line before, between or after the three
    // would fail. The middle line has seven blanks after the time: six from the level and one that
    // belongs to the text.
    EXPECT_TRUE(std::regex_match(text, std::regex(time + rule + time + " Stop recording\n" + time + rule))) << text;
}

TEST_F(KTAVRecordingControlTest, StoppingASubRecordingKeepsItsMetadataUntilTheMainStops)
{
    // Given a value of its own so that it can be recognised in the metadata kept for the
    // sub-recording.
    mPipeline->mClipStart = 2500000;
    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).Succeeded());
    // Read before the stop, while the pipeline still lists the recorder.
    const std::string subPath = mPipeline->Sink("rec-1")->GetPath();

    // A recording id limits the stop to that one recorder. An empty id, as used below, stops the
    // main recording and everything under it.
    mManager->StopRecordingInternal("rec-1", false, Titled("sub"), false);
    EXPECT_EQ(mPipeline->GetRecordings().size(), 1u);
    EXPECT_EQ(mManager->GetTimeshiftState(), 1);
    const auto stopped = mPipeline->GetStoppedRecordings();
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].mFile.mOriginalLocation, subPath);
    EXPECT_EQ(stopped[0].mFile.mClipNumber, 1);
    EXPECT_EQ(stopped[0].mFile.mClipStartTime, 2500000);
    EXPECT_EQ(stopped[0].mFile.mCreationDate, 1700000000);
    // The kept metadata carries the id of the main recording and not its own rec-1, which ties the
    // clip to the recording it belongs to.
    EXPECT_EQ(stopped[0].mMisc.mRecordingID, "rec-0");
    // The title is the one handed to the stop. The start had used another, t.
    EXPECT_EQ(stopped[0].mContent.mTitle, "sub");

    // The kept metadata lasts only as long as the main recording and is cleared with its stop.
    mManager->StopRecordingInternal("", false, Titled("t"), false);
    EXPECT_TRUE(mPipeline->GetStoppedRecordings().empty());
}

TEST_F(KTAVRecordingControlTest, AMainFileOfAtMost1023BytesIsDeletedWithItsSubRecordings)
{
    // The two sizes on either side of the limit: 1023 bytes is deleted, 1024 is kept.
    for (const int64_t size : {int64_t{1023}, int64_t{1024}}) {
        SCOPED_TRACE(size);
        mPipeline->mFileSize = size;
        ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).Succeeded());
        std::string mainPath;
        ASSERT_TRUE(mPipeline->GetMainRecordingFullPath(&mainPath));
        // The id is taken from the pipeline because the recorders of the second round need not be
        // called rec-0 and rec-1 again.
        const std::string subID = mPipeline->GetRecordings().back().mMisc.mRecordingID;
        const std::string subPath = mPipeline->Sink(subID)->GetPath();
        // The sub-recording ends first, so when the main recording stops its file is known only
        // from the metadata kept for it. Deletion has to reach that file too.
        mManager->StopRecordingInternal(subID, false, Titled("t"), false);
        mManager->StopRecordingInternal("", false, Titled("t"), false);
        // The fake files are no MP4: trimming and naming fail and leave them where they are.
        EXPECT_EQ(NoxFile_Exists(mainPath), size > 1023);
        EXPECT_EQ(NoxFile_Exists(subPath), size > 1023);
        // Runs the thumbnail task of this round, so that it does not carry over into the next one.
        mOperations->RunDetachedWork();
    }
}

TEST_F(KTAVRecordingControlTest, AStopWhileTheTimeshiftBuffersNeitherTrimsNorNames)
{
    ASSERT_TRUE(mManager->StartRecordingInternal({}, 3, "", Titled("ts"), false).Succeeded());
    // Set after the start, because a start in state 2 would record from the buffer and add no
    // recorders.
    KTAVManagerTesting::SetTimeshiftState(2);
    mManager->StopRecordingInternal("", true, Titled("ts"), false);
    // The sub-recording's metadata is not kept; the timeshift entry is registered again.
    EXPECT_TRUE(mPipeline->GetStoppedRecordings().empty());
    // The timeshift restart is the only call. Leaving the playback and starting the conversion
    // belong to stopping a recording made from the buffer.
    EXPECT_EQ(mOperations->Calls(), std::vector<std::string>{"RestartTimeshiftAsync"});
    EXPECT_TRUE(mControl->GetRecordingRestartHelper()->HasTimeshiftEntry());
}

// Whether or not the timeshift is registered for restarts, the stop
// restarts it once; the conversion worker starts on the recording's folder
// only when it is not registered (a registered one is registered again).
TEST_F(KTAVRecordingControlTest, StoppingARecordingFromTheBufferLeavesThePlaybackAndRestartsTheTimeshift)
{
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered);
        if (registered)
            mControl->RegisterTimeshiftRecording(Titled("ts"));
        ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).Succeeded());
        // The start ran from state 0 and made ordinary recorders. Only the stop is meant to see a
        // recording from the buffer.
        KTAVManagerTesting::SetTimeshiftState(3);
        // Drops what the start may have called, so that the comparison covers the stop alone.
        mOperations->ClearCalls();
        mManager->StopRecordingInternal("", false, Titled("t"), false);
        // The comparison is by order as well: the playback must be left before the timeshift is
        // restarted.
        std::vector<std::string> expected = {"LeaveTimeshiftPlayback", "RestartTimeshiftAsync"};
        if (!registered)
            expected.push_back("StartConversion:" + mHome.Path("rec"));
        EXPECT_EQ(mOperations->Calls(), expected);
        EXPECT_EQ(mControl->GetRecordingRestartHelper()->HasTimeshiftEntry(), registered);
        mOperations->RunDetachedWork();
    }
}

// Stopped while the output shows the timeshift playback, a recording from
// the buffer takes the output back to live through the engine: the playback
// pipeline is gone before the timeshift restarts, the device leaves standby
// and the output is no longer taken for the buffer's.
TEST_F(KTAVRecordingControlTest, StoppingARecordingFromTheBufferStopsTheTimeshiftPlaybackBeforeTheRestart)
{
    const KTAVScopedPipelineUnits pipelineUnits;
    mManager->SetPlaybackPipelineFactory([](const KTAVPlaybackPipelineParameters&) {
        auto pipeline = std::make_shared<KTAVTestPipeline>(2);
        // The units are made inside the hook because they need the finished pipeline as their
        // owner.
        pipeline->SetUnitsHook([](KTAVTestPipeline& made) {
            auto player = std::make_shared<KTAVTestSource>("File Player", 1, 12, 1);
            auto renderer = std::make_shared<KTAVTestSink>("Audio Renderer", 1, 5);
            for (const KTAVUnitPtr& unit : {KTAVUnitPtr(player), KTAVUnitPtr(renderer)}) {
                unit->SetOwner(made.GetSelfUnit());
                made.AddChildUnit(unit);
                unit->Init();
                KTAVManager::GetInstance()->RegisterUnit(unit);
            }
            return KTAVResult(KTAVResult::Ok);
        });
        return KTAVUnitPtr(pipeline);
    });
    // The factory has to be in place by now, since starting the playback asks it for the pipeline.
    // The assertion that follows makes sure the playback really runs in the timeshift context,
    // without which the later checks would prove nothing.
    ASSERT_TRUE(mManager->StartPlayback(mHome.Path("rec/_Tidebank.mp4"), 0, true).Succeeded());
    ASSERT_TRUE(mManager->IsPlaybackContextActive(KTAVPlaybackContextTimeshift));
    // Together with the two calls below this sets up an output that shows the buffer: not live,
    // marked as timeshift playback, and with the device asked to stand by. The stop has to undo
    // the last two, which the end of the test checks.
    mManager->SetPlaybackLive(false);
    KTAVManagerTesting::SetTimeshiftPlaybackActive(true);
    mManager->UpdateDeviceStandby(true, true);

    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).Succeeded());
    KTAVManagerTesting::SetTimeshiftState(3);
    // Empty until the restart runs, so a restart that did not happen is told apart from one that
    // found the playback stopped.
    std::optional<bool> playbackAtRestart;
    mOperations->mOnRestart = [&] {
        playbackAtRestart = mManager->IsPlaybackContextActive(KTAVPlaybackContextTimeshift);
    };
    mManager->StopRecordingInternal("", false, Titled("t"), false);
    // The hook refers to a local variable of this test and must not outlive it. The factory is
    // taken out for the same reason, so that no later playback is built from it.
    mOperations->mOnRestart = nullptr;
    mManager->SetPlaybackPipelineFactory(nullptr);

    // An empty optional is not equal to one holding false, so this checks both that the restart
    // took place and that the playback had ended by then.
    EXPECT_EQ(playbackAtRestart, std::optional<bool>(false));
    EXPECT_FALSE(mManager->IsPlaybackContextActive(KTAVPlaybackContextTimeshift));
    EXPECT_FALSE(mManager->IsTimeshiftPlaybackActive());
    EXPECT_FALSE(mManager->GetDeviceStandbyRequested());
    mOperations->RunDetachedWork();
}

TEST_F(KTAVRecordingControlTest, LiveCommentaryJoinsARunningRecording)
{
    // The commentary is a source unit of its own, owned by the pipeline and registered with the
    // manager so that it can be found there.
    auto commentary = std::make_shared<KTAVTestSource>("Microphone", 1, 2, 2);
    commentary->SetOwner(mPipeline);
    mManager->RegisterUnit(commentary);
    auto aac = std::make_shared<KTAVTestFilter>("AAC", 7);
    mPipeline->mAudioEncoder = aac;

    // Not while no recording runs, nor while the setting is off.
    EXPECT_EQ(mManager->AddLiveCommentarySource().GetCode(), KTAVResult::ErrInvalidState);
    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).Succeeded());
    // A recording runs now, but the setting is still off, so the same error comes back for the
    // second reason.
    EXPECT_EQ(mManager->AddLiveCommentarySource().GetCode(), KTAVResult::ErrInvalidState);

    // The settings are read, changed in one field and set again, which leaves the others as they
    // were.
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.isLiveCommentaryActivated = true;
    mManager->SetEngineSettings(settings, false, false);
    ASSERT_TRUE(mManager->AddLiveCommentarySource().Succeeded());
    const auto calls = mPipeline->AddCalls();
    ASSERT_EQ(calls.size(), 3u);
    // The commentary becomes a further sub-recording, the third recorder after the two of the
    // ordinary start, with a content type different from that of the main source.
    EXPECT_EQ(calls[2].sourceIDs, std::vector<std::string>{commentary->GetObjectID()});
    EXPECT_EQ(calls[2].type, 2);
    EXPECT_EQ(calls[2].contentType, 2);
    // The audio encoder is also routed to take the commentary along with the main source, so the
    // running recording carries both.
    EXPECT_EQ(mPipeline->Routings(),
              std::vector<std::string>{aac->GetObjectID() + ":" + commentary->GetObjectID() + ","
                                       + MainDescriptor().mID + ","});

    ASSERT_TRUE(mManager->StopLiveCommentaryRecording(Titled("c")).Succeeded());
    // Stopping the commentary takes away only its own recorder, from three down to two, and keeps
    // its metadata like that of any other sub-recording stopped early.
    EXPECT_EQ(mPipeline->GetRecordings().size(), 2u);
    EXPECT_EQ(mPipeline->GetStoppedRecordings().size(), 1u);
    mManager->StopRecordingInternal("", false, Titled("t"), false);
    // Undoes the registration made at the top, so that the microphone does not stay with the
    // manager.
    mManager->ReleaseUnit(commentary);
}

TEST_F(KTAVRecordingControlTest, ARestartKeepsTheRestartEntriesAndRegistersNothing)
{
    // Named sources are needed here: a start with an empty list would register no entry and the
    // counts would show nothing.
    const std::vector<KTAVSourceDescriptor> sources{MainDescriptor()};
    ASSERT_TRUE(mManager->StartRecordingInternal(sources, 1, "n", Titled("t"), false).Succeeded());
    EXPECT_EQ(mControl->GetRecordingRestartHelper()->GetEntryCount(), 1u);
    // The last argument says that this stop is part of a restart. The entry has to survive it,
    // because the restart starts again from that entry.
    mManager->StopRecordingInternal("", false, Titled("t"), true);
    EXPECT_EQ(mControl->GetRecordingRestartHelper()->GetEntryCount(), 1u);
    // Emptied by hand, so that a count of 0 after the next start proves that a restart's start
    // registers nothing. With the old entry in place the count would be 1 either way.
    mControl->GetRecordingRestartHelper()->UnregisterRecordings("");
    ASSERT_TRUE(mManager->StartRecordingInternal(sources, 1, "n", Titled("t"), true).Succeeded());
    EXPECT_EQ(mControl->GetRecordingRestartHelper()->GetEntryCount(), 0u);
    mManager->StopRecordingInternal("", false, Titled("t"), false);
}

TEST_F(KTAVRecordingControlTest, AFailedWriteStopsTheRecordingOffTheWritersThread)
{
    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("t"), false).Succeeded());
    // Runs the thumbnail task first, so that the count of 1 below can only be the stop caused by
    // the failure.
    mOperations->RunDetachedWork();
    const std::string log = mManager->GetFileLogger()->GetPath();
    mControl->ReportRecordingWriteFailure("/x/Recording_0.mp4", "No space left on device");
    // The report only queues the stop. The state still shows a running recording until the
    // detached work has run, so the thread that reports the failure does not have to stop its own
    // recorder.
    EXPECT_EQ(mManager->GetTimeshiftState(), 1);
    EXPECT_EQ(mOperations->RunDetachedWork(), 1u);
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);
    EXPECT_TRUE(mPipeline->GetRecordings().empty());
    // The log was closed by the stop, and its path was saved before that. The line holds the
    // reason first and then the file.
    EXPECT_NE(ReadLog(log).find("ERR Recording stopped: No space left on device writing /x/Recording_0.mp4"),
              std::string::npos);
}

} // namespace

namespace {

// Follows one restart from the signal change to the second file. The first recording is stopped, a
// pause is asked for, and a new recording begins with the same sources and name.
TEST_F(KTAVRecordingControlTest, AFrameRateChangeDuringARecordingGivesTwoFiles)
{
    auto restart = std::make_shared<CManagerRestartWithoutPause>();
    // Set before the start, so that the restart uses these steps. They note the length of the
    // pause, checked below as 1500000, without waiting for it.
    mControl->GetRecordingRestartHelper()->SetOperations(restart);
    const std::vector<KTAVSourceDescriptor> sources{MainDescriptor()};
    ASSERT_TRUE(mManager->StartRecordingInternal(sources, 1, "Match", Titled("t"), false).Succeeded());
    std::string first;
    ASSERT_TRUE(mPipeline->GetMainRecordingFullPath(&first));

    KTAVPropertyKVPair pair(KVCPropertyTypeDouble, kKTAVPropDeviceSignalFrameRate);
    pair.value.doubleValue = 50.0;
    mControl->GetRecordingRestartHelper()->UpdateObserver(mSource->GetObjectID(), pair, nullptr);
    // The restart is handled as work of the helper. The task posted after it serves as a marker:
    // once it has run, the results can be checked.
    std::promise<void> done;
    mControl->GetRecordingRestartHelper()->Post([&done] { done.set_value(); });
    done.get_future().wait();

    std::string second;
    ASSERT_TRUE(mPipeline->GetMainRecordingFullPath(&second));
    // A new path shows that the recorder was really replaced, and both files must still be there
    // afterwards.
    EXPECT_NE(first, second);
    EXPECT_TRUE(NoxFile_Exists(first));
    EXPECT_TRUE(NoxFile_Exists(second));
    EXPECT_EQ(restart->mPaused.load(), 1500000);
    EXPECT_EQ(mManager->GetTimeshiftState(), 1);
    // The recording's entry stayed as it was registered at the first start.
    EXPECT_EQ(mControl->GetRecordingRestartHelper()->GetEntryCount(), 1u);
    const auto calls = mPipeline->AddCalls();
    // Two recorders for each start make four calls, so index 2 is the main recorder of the
    // restarted recording. It keeps the type and name of the first.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].type, 1);
    EXPECT_EQ(calls[2].name, "Match");
    // An ordinary stop, unlike the one inside the restart, also removes the entry.
    mManager->StopRecordingInternal("", false, Titled("t"), false);
    EXPECT_EQ(mControl->GetRecordingRestartHelper()->GetEntryCount(), 0u);
}

} // namespace

namespace {

TEST_F(KTAVRecordingControlTest, AStoppedRecordingIsTrimmedNamedAndGivenItsSideFile)
{
    ASSERT_TRUE(RecordRealFiles());
    KTAV_Recording::KTAVRecordingHelper& helper = KTAV_Recording::KTAVRecordingHelper::GetInstance();

    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("Final"), false).Succeeded());
    // The path used while recording. It must no longer exist at the end, since the finished file
    // is renamed after its title.
    std::string recorded;
    ASSERT_TRUE(mPipeline->GetMainRecordingFullPath(&recorded));
    mManager->StopRecordingInternal("", false, Titled("Final"), false);
    mOperations->RunDetachedWork();
    helper.StopFileMonitor();

    std::vector<std::string> files;
    // The listing gives paths relative to the folder, so they are joined with it again before the
    // files are opened.
    NoxFile_ListFilesRecursive(mHome.Path("rec"), files, false, "");
    std::vector<std::string> recordings;
    std::vector<std::string> sideFiles;
    for (const std::string& file : files) {
        if (NoxFile_GetExtension(file) == ".mp4")
            recordings.push_back(NoxFile_CombinePath(mHome.Path("rec"), file));
        if (NoxFile_GetExtension(file) == ".json")
            sideFiles.push_back(file);
    }
    // The main file and its sub-recording, both named after their metadata.
    ASSERT_EQ(recordings.size(), 2u);
    EXPECT_FALSE(NoxFile_Exists(recorded));
    for (const std::string& recording : recordings) {
        SCOPED_TRACE(recording);
        EXPECT_NE(recording.find("Final"), std::string::npos);
        // Trimming rewrites the file, so it has to decode without an error message afterwards.
        EXPECT_EQ(CTestMediaTools::DecodeErrors(recording), "");
    }
    EXPECT_FALSE(sideFiles.empty());
}

// The library leaves out the file the engine writes: its metadata is not
// there yet and its size still grows.
TEST_F(KTAVRecordingControlTest, TheLibraryListsTheRecordingOnlyOnceItHasStopped)
{
    ASSERT_TRUE(RecordRealFiles());
    KTAV_Recording::KTAVRecordingHelper& helper = KTAV_Recording::KTAVRecordingHelper::GetInstance();
    // Asks the helper anew on each call, so the same question can be put during the recording and
    // after it.
    const auto locations = [&] {
        std::vector<std::string> paths;
        for (const auto& recording : helper.GetRecordings(mHome.Path("rec"), false, true))
            paths.push_back(recording.mFile.mLocation);
        return paths;
    };

    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("Listed"), false).Succeeded());
    ASSERT_TRUE(mManager->IsPreviewPipelineRecording());
    // The file is already in the folder at this point, and the empty list shows that it is held
    // back and not just missing.
    EXPECT_EQ(locations(), std::vector<std::string>{});
    mManager->StopRecordingInternal("", false, Titled("Listed"), false);
    mOperations->RunDetachedWork();
    // The delayed notices are waited for while the monitor still runs. The library is asked only
    // after both have come to rest.
    helper.WaitForDelayedNotices();
    helper.StopFileMonitor();

    // The recording and its sub-recording, both named after their metadata.
    const std::vector<std::string> listed = locations();
    EXPECT_EQ(listed.size(), 2u);
    for (const std::string& path : listed)
        EXPECT_NE(path.find("Listed"), std::string::npos) << path;
}

namespace {

// Lists the packet sizes of one stream in the order ffprobe reports them. The stream is an ffprobe
// selector such as v or a, and the sizes arrive as text in the JSON, hence the conversion.
std::vector<size_t> PacketSizes(const std::string& path, const char* stream)
{
    std::vector<size_t> sizes;
    const auto probe = CTestMediaTools::Probe(std::string("-show_packets -select_streams ") + stream, path);
    for (const auto& p : probe["packets"])
        sizes.push_back(std::stoul(p["size"].get<std::string>()));
    return sizes;
}

} // namespace

// A recording whose disk fills up half-way: the failed write stops it with
// the level-0 line, the state returns to 0, and the finished files (trimmed,
// named, given their metadata) hold every sample written before the failure.
TEST_F(KTAVRecordingControlTest, ADiskFullRecordingStopsAndKeepsEverySampleWrittenBefore)
{
    CTestMP4Writer::Recording av;
    av.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    av.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
    av.repeat = 4;
    // Reserves the same room for the moov box as the engine's own recordings do, so the test file
    // is laid out like a real one.
    av.moovRoom = KTAVMultiplexerMP4::kRecordingMoovRoom;
    // First written without a limit, only to learn where the media data begins and how long it is.
    const CTestMP4Writer::Written whole = CTestMP4Writer::WriteRecording(mHome.Path("whole.mp4"), av);
    // Puts the limit in the middle of the media data. With a start at 1000 and a payload of 600000
    // bytes, the disk would be full at 301000, so the header and about half of the samples fit.
    const int64_t limit = static_cast<int64_t>(whole.mediaStart + whole.payload / 2);
    av.makeFile = [limit] { return std::make_shared<CTestFullDiskFile>(limit); };
    const CTestMP4Writer::Written full = CTestMP4Writer::WriteRecording(mHome.Path("full.mp4"), av);
    // Makes sure the disk really did fill up. Together with the next line it rules out a
    // comparison of complete or empty files, which would say nothing about a failure half-way.
    ASSERT_GT(full.refused, 0);
    ASSERT_FALSE(full.videoTaken.empty());
    mPipeline->mRecordingFile = mHome.Path("full.mp4");
    KTAV_Recording::KTAVRecordingHelper& helper = KTAV_Recording::KTAVRecordingHelper::GetInstance();
    ASSERT_TRUE(helper.StartFileMonitor(mHome.Path("rec")).Succeeded());

    ASSERT_TRUE(mManager->StartRecordingInternal({}, 1, "", Titled("Full"), false).Succeeded());
    // Clears the thumbnail task, so that the single task counted further down is the stop.
    mOperations->RunDetachedWork();
    std::string recorded;
    ASSERT_TRUE(mPipeline->GetMainRecordingFullPath(&recorded));
    const std::string log = mManager->GetFileLogger()->GetPath();
    // The test reports the failure itself, because the recorder only copies a file that was cut
    // short beforehand. The text comes from the system's own message for a full disk, as the log
    // line expects it.
    mControl->ReportRecordingWriteFailure(recorded, std::strerror(ENOSPC));
    EXPECT_EQ(mOperations->RunDetachedWork(), 1u);
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);
    EXPECT_TRUE(mPipeline->GetRecordings().empty());
    EXPECT_NE(ReadLog(log).find("ERR Recording stopped: No space left on device writing " + recorded),
              std::string::npos);
    helper.StopFileMonitor();

    std::vector<std::string> files;
    NoxFile_ListFilesRecursive(mHome.Path("rec"), files, false, "");
    int recordings = 0;
    for (const std::string& file : files) {
        if (NoxFile_GetExtension(file) != ".mp4")
            continue;
        const std::string path = NoxFile_CombinePath(mHome.Path("rec"), file);
        SCOPED_TRACE(path);
        ++recordings;
        int status = 0;
        // Error output is joined to the normal output, so an empty result means that ffprobe had
        // not even a warning about the finished file.
        EXPECT_EQ(CTestMediaTools::Run("ffprobe -v warning -i '" + path + "' 2>&1", status, true), "");
        EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
        // Equal lists mean that each sample accepted before the limit is still there, in order and
        // at its full size, and that nothing was added. The recorders copied the same source, so
        // this holds for the main file and the sub-recording alike.
        EXPECT_EQ(PacketSizes(path, "v"), full.videoTaken);
        EXPECT_EQ(PacketSizes(path, "a"), full.audioTaken);
    }
    // Without this count a folder with no MP4 files would pass, as the loop would have checked
    // nothing.
    EXPECT_EQ(recordings, 2);
}

} // namespace
