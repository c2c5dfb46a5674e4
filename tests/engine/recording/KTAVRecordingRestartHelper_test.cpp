/*
 * Drives a restart helper with signal changes of test sources and compares the stop, pause and
 * start calls it makes with an expected list. A change is reported on the test thread and the
 * restart runs later on a queue, so the tests drain the queue before they read the calls. The
 * timeshift state set beforehand decides whether a recording, the whole timeshift or nothing
 * restarts. Entries are keyed by source ID, or by the word timeshift for the buffer, and they
 * outlive a restart.
 */
#include "tests/engine/recording/RecordingRestartFixture.h"

#include "engine/manager/testing/KTAVManagerTesting.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

class KTAVRecordingRestartHelperTest : public RecordingRestartFixture {};

TEST_F(KTAVRecordingRestartHelperTest, RegistrationNeedsAManagerAndSourcesExceptForTheTimeshift)
{
    // A default-constructed helper gets a source that is accepted further down, so the refusal
    // comes from the helper's own state and not from the arguments.
    KTAVRecordingRestartHelper lonely;
    EXPECT_EQ(lonely.RegisterRecording({Describe(mSource)}, 1, "a", Titled("a")).GetCode(),
              KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(mHelper->RegisterRecording({}, 1, "a", Titled("a")).GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(mHelper->GetEntryCount(), 0u);

    // Type 3 needs no sources. The second call also answers Ok but leaves the first entry and its
    // title in place; the title changes further down through SetTimeshiftEntryMetaData.
    EXPECT_EQ(mHelper->RegisterRecording({}, 3, "", Titled("first")).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mHelper->RegisterRecording({}, 3, "", Titled("second")).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(mHelper->HasTimeshiftEntry());
    EXPECT_EQ(mHelper->GetEntry("timeshift").metadata.mContent.mTitle, "first");

    // One entry per source, a second registration replacing the first.
    auto second = AddSource("Second", mPipeline);
    ASSERT_TRUE(mHelper->RegisterRecording({Describe(mSource), Describe(second)}, 1, "a", Titled("a")).Succeeded());
    ASSERT_TRUE(mHelper->RegisterRecording({Describe(mSource)}, 1, "b", Titled("b")).Succeeded());
    // The three are the timeshift, mSource under the name b and second under a. Registering
    // mSource again replaced its entry and added none.
    EXPECT_EQ(mHelper->GetEntryCount(), 3u);
    EXPECT_EQ(mHelper->GetEntry(mSource->GetObjectID()).name, "b");

    mHelper->SetTimeshiftEntryMetaData(Titled("updated"));
    EXPECT_EQ(mHelper->GetEntry("timeshift").metadata.mContent.mTitle, "updated");

    // Takes out second alone, because mSource's entry now carries b. The empty name then clears
    // the rest, the timeshift entry included.
    mHelper->UnregisterRecordings("a");
    EXPECT_EQ(mHelper->GetEntryCount(), 2u);
    mHelper->UnregisterRecordings("");
    EXPECT_EQ(mHelper->GetEntryCount(), 0u);
}

TEST_F(KTAVRecordingRestartHelperTest, AFrameRateChangeRestartsTheRecordingWithTheSameSourcesNameAndMetadata)
{
    KTAVManagerTesting::SetTimeshiftState(1);
    ASSERT_TRUE(mHelper->RegisterRecording({Describe(mSource)}, 2, "Match", Titled("Final")).Succeeded());

    Change(mSource);
    Drain();

    const std::string id = mSource->GetObjectID();
    EXPECT_EQ(mOperations->Calls(),
              (Calls{"StopRecording:plain:Final", "Pause:1500000", "StartRecording:" + id + ",:Match:Final"}));
    // The entry stays as it was: still one, recording again, not registered twice.
    EXPECT_EQ(mHelper->GetEntryCount(), 1u);
    const auto entry = mHelper->GetEntry(id);
    EXPECT_TRUE(entry.recording);
    EXPECT_FALSE(entry.restarting);
    EXPECT_EQ(entry.type, 2);
}

TEST_F(KTAVRecordingRestartHelperTest, TheObservedPropertyOfARealSourceReachesTheHelper)
{
    KTAVManagerTesting::SetTimeshiftState(1);
    ASSERT_TRUE(mHelper->RegisterRecording({Describe(mSource)}, 1, "n", Titled("t")).Succeeded());

    mSource->ReportHDRChange();
    Drain();
    EXPECT_EQ(mOperations->Calls().size(), 3u);

    // After the observers are gone, a change is not seen.
    mHelper->RemoveObservers();
    mSource->ReportHDRChange();
    Drain();
    EXPECT_EQ(mOperations->Calls().size(), 3u);
}

TEST_F(KTAVRecordingRestartHelperTest, ASecondChangeWhileTheRestartRunsPostsNothing)
{
    KTAVManagerTesting::SetTimeshiftState(1);
    ASSERT_TRUE(mHelper->RegisterRecording({Describe(mSource)}, 1, "n", Titled("t")).Succeeded());
    mOperations->HoldStops();

    Change(mSource);
    // Without this wait the next change might come before the restart had begun. With the stop
    // held, both later changes surely meet a running restart.
    mOperations->WaitUntilStopHeld();
    Change(mSource);
    Change(mSource, kKTAVPropDeviceSignalResolution);
    mOperations->ReleaseStops();
    Drain();

    const Calls calls = mOperations->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StopRecording:plain:t"), 1);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(KTAVRecordingRestartHelperTest, WhileOnlyTheTimeshiftBufferRecordsTheWholeTimeshiftRestarts)
{
    KTAVManagerTesting::SetTimeshiftState(2);
    ASSERT_TRUE(mHelper->RegisterRecording({}, 3, "", Titled("ts")).Succeeded());

    Change(mSource);
    Drain();
    EXPECT_EQ(mOperations->Calls(), (Calls{"StopTimeshift:KTAVRecordingRestartHelper-Format changed",
                                           "Pause:1500000", "StartTimeshift"}));

    // While the timeshift start is under way the state counts as 2.
    KTAVManagerTesting::SetTimeshiftState(1);
    // With the flag set, state 1 leads to another stop, pause and start, which brings the list
    // from 3 calls to 6.
    mHelper->SetTimeshiftStarting(true);
    Change(mSource);
    Drain();
    EXPECT_EQ(mOperations->Calls().size(), 6u);
}

TEST_F(KTAVRecordingRestartHelperTest, DuringARecordingFromTheBufferTheFirstChangeBindsTheTimeshiftEntry)
{
    KTAVManagerTesting::SetTimeshiftState(3);
    ASSERT_TRUE(mHelper->RegisterRecording({}, 3, "", Titled("ts")).Succeeded());

    Change(mSource);
    Drain();
    // The two adjacent literals join to StartRecording:::ts, that is no source IDs, an empty name
    // and the title ts. In state 3 the recording restarts and the timeshift itself is left
    // running.
    EXPECT_EQ(mOperations->Calls(), (Calls{"StopRecording:plain:ts", "Pause:1500000", "StartRecording::" ":ts"}));
    const auto entry = mHelper->GetEntry("timeshift");
    EXPECT_TRUE(entry.bound);
    EXPECT_EQ(entry.boundSourceID, mSource->GetObjectID());
}

TEST_F(KTAVRecordingRestartHelperTest, KeysFoundForAChangedUnit)
{
    auto calix = AddSource("Calix S+ 4K", mPipeline);
    auto other = AddSource("Other Camera", mPipeline);
    auto decoder = AddSource("Decoder", mSource);
    KTAVManagerTesting::SetTimeshiftState(1);

    // Only the timeshift entry: a unit of that model stands for it.
    ASSERT_TRUE(mHelper->RegisterRecording({}, 3, "", Titled("ts")).Succeeded());
    EXPECT_EQ(mHelper->FindRecordingKey(calix->GetObjectID()), "timeshift");
    EXPECT_EQ(mHelper->FindRecordingKey(other->GetObjectID()), "");

    // A registered source, and a unit it owns, name the source's entry.
    ASSERT_TRUE(mHelper->RegisterRecording({Describe(mSource)}, 1, "n", Titled("t")).Succeeded());
    EXPECT_EQ(mHelper->FindRecordingKey(mSource->GetObjectID()), mSource->GetObjectID());
    EXPECT_EQ(mHelper->FindRecordingKey(decoder->GetObjectID()), mSource->GetObjectID());
    // The timeshift entry is still registered, but with a source's entry beside it the model no
    // longer leads there.
    EXPECT_EQ(mHelper->FindRecordingKey(calix->GetObjectID()), "");
}

TEST_F(KTAVRecordingRestartHelperTest, ChangesThatRestartNothing)
{
    auto outside = AddSource("Outside", nullptr);
    ASSERT_TRUE(mHelper->RegisterRecording({Describe(mSource), Describe(outside)}, 1, "n", Titled("t")).Succeeded());

    // Each of the three changes has one thing against it: state 0, a registered source that was
    // added without the pipeline, and a property that does not describe the signal.
    KTAVManagerTesting::SetTimeshiftState(0);
    Change(mSource);
    KTAVManagerTesting::SetTimeshiftState(1);
    Change(outside);
    Change(mSource, kKTAVPropDeviceName);
    Drain();
    EXPECT_TRUE(mOperations->Calls().empty());

    // A key unregistered after its task was posted: the user's stop stands.
    mHelper->UnregisterRecordings("");
    // Called directly, as a posted task would run it late. The state is still 1, so the missing
    // entry is what stops the restart.
    mHelper->RestartRecording(mSource->GetObjectID());
    EXPECT_TRUE(mOperations->Calls().empty());
}

TEST_F(KTAVRecordingRestartHelperTest, AFailedStartIsTriedAgainWithoutAStopOnTheNextChange)
{
    KTAVManagerTesting::SetTimeshiftState(1);
    ASSERT_TRUE(mHelper->RegisterRecording({Describe(mSource)}, 1, "n", Titled("t")).Succeeded());
    mOperations->SetStartResult(KTAVResult::ErrEncoder);
    Change(mSource);
    Drain();
    EXPECT_FALSE(mHelper->GetEntry(mSource->GetObjectID()).recording);

    mOperations->SetStartResult(KTAVResult::Ok);
    Change(mSource);
    Drain();
    const std::string start = "StartRecording:" + mSource->GetObjectID() + ",:n:t";
    // The second change adds a start alone, without a stop or a pause, so the list has four calls
    // and not six.
    EXPECT_EQ(mOperations->Calls(), (Calls{"StopRecording:plain:t", "Pause:1500000", start, start}));
    EXPECT_TRUE(mHelper->GetEntry(mSource->GetObjectID()).recording);
}

} // namespace
