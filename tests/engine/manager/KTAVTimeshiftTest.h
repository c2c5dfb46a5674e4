#pragma once

// A timeshift rig over the engine manager: a preview pipeline with a main
// source, a preview sink and (on request) an NDI sink; a recording layer
// whose timeshift recording adds a recorder sink and names
// "<recording folder>/_Tidebank.mp4"; and a playback factory whose
// pipelines hold a file player with positions the test sets and an audio
// renderer that records "Audio Mute".

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVRecordingControlInterface.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "portable-core/files/NoxFile.h"
#include "tests/engine/manager/KTAVManagerTest.h"
#include "tests/support/KTAVScopedPipelineUnits.h"
#include "tests/support/KTAVTestNDISink.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The file player: positions as the test sets them, and every write of
// "Current Position (usec)" with the player's state at the time.
class KTAVTimeshiftTestPlayer final : public KTAVTestSource {
public:
    // The state is kept beside the position because a test has to tell a seek written in the
    // player's own state from one for which the player was run first.
    struct Seek {
        int64_t position;
        KTAVUnitState state;
    };

    KTAVTimeshiftTestPlayer() : KTAVTestSource("File Player", 1, 12, 1) {}

    // The three positions come from the test's values; other names go on to the base class with
    // mMutex still held, so the base must not call back into this class's locking methods.
    int64_t GetIntProperty(const std::string& name) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (name == kKTAVPropMinimumPositionUsec)
            return mMinimum;
        if (name == kKTAVPropMaximumPositionUsec)
            return mMaximum;
        if (name == kKTAVPropCurrentPositionUsec)
            return mCurrent;
        return KTAVTestSource::GetIntProperty(name);
    }
    // A position write is stored as it comes, without a clamp and without the base class seeing
    // it. The -1 of a return to live is thus both recorded as a seek and answered as the current
    // position afterwards.
    void SetIntProperty(const std::string& name, int64_t value, bool forceNotify = false) override
    {
        if (name != kKTAVPropCurrentPositionUsec) {
            KTAVTestSource::SetIntProperty(name, value, forceNotify);
            return;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mCurrent = value;
        mSeeks.push_back({value, GetUnitState()});
    }

    // Moves the buffer under the player without recording a seek. The values are not checked
    // against each other, so a test can put the current position below the minimum or past the
    // maximum on purpose.
    void SetPositions(int64_t minimum, int64_t current, int64_t maximum)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mMinimum = minimum;
        mCurrent = current;
        mMaximum = maximum;
    }
    // Hands over the seeks and leaves the list empty, so a call just before an action discards
    // older seeks and the next call returns those made since.
    std::vector<Seek> TakeSeeks()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<Seek> seeks;
        seeks.swap(mSeeks);
        return seeks;
    }

private:
    std::mutex mMutex;
    int64_t mMinimum = 0;
    int64_t mCurrent = 0;
    // 60 s in microseconds. A new player stands at 0 of 60 s, so tests that set no positions still
    // have a minute of buffer to move in.
    int64_t mMaximum = 60000000;
    std::vector<Seek> mSeeks;
};

using KTAVTimeshiftTestRenderer = KTAVPropertyRecorder<KTAVTestSink>;

// The playback pipeline, which says when it goes.
class KTAVTimeshiftTestPipeline final : public KTAVTestPipeline {
public:
    // The 2 matches the GetPipeline(2) with which the tests look the playback up; the preview
    // pipeline is made with 1.
    explicit KTAVTimeshiftTestPipeline(std::function<void()> onDestroy)
        : KTAVTestPipeline(2), mOnDestroy(std::move(onDestroy))
    {
    }
    // Runs on whichever thread drops the last reference, before the members and the base class are
    // destroyed. The check matters because calling an empty std::function throws, which in a
    // destructor would end the process.
    ~KTAVTimeshiftTestPipeline() override
    {
        if (mOnDestroy)
            mOnDestroy();
    }
    // Kept instead of saved: the pipeline has no processor.
    KTAVResult RequestSnapshot(const std::string& path, int32_t width) override
    {
        std::lock_guard<std::mutex> lock(mSnapshotMutex);
        // Path and width are joined into one text for simple comparison: "shot.png" at width 320
        // is kept as "shot.png@320".
        mSnapshots.push_back(path + "@" + std::to_string(width));
        return KTAVResult::Ok;
    }
    std::vector<std::string> Snapshots()
    {
        std::lock_guard<std::mutex> lock(mSnapshotMutex);
        return mSnapshots;
    }

private:
    // Copied in when the pipeline is made, so a callback set on the fixture later does not reach a
    // pipeline that already exists.
    const std::function<void()> mOnDestroy;
    std::mutex mSnapshotMutex;
    std::vector<std::string> mSnapshots;
};

// The recording layer's timeshift part: a recorder sink in the preview
// pipeline while the timeshift records.
class KTAVTimeshiftTestRecording final : public KTAVRecordingControlInterface {
public:
    KTAVResult StartRecordingInternal(const std::vector<KTAVSourceDescriptor>&, int32_t, const std::string&,
                                      const KTAV_Recording::KTAVRecordingMetaData&, bool) override
    {
        return KTAVResult::ErrNotImplemented;
    }
    void StopRecordingInternal(const std::string&, bool, const KTAV_Recording::KTAVRecordingMetaData&, bool) override
    {
    }
    // The refusal is deliberate input for the manager: a start that gets ErrInvalidState here is
    // still expected to answer Ok.
    KTAVResult AddLiveCommentarySource() override
    {
        Add("AddLiveCommentarySource");
        return KTAVResult::ErrInvalidState;
    }
    KTAVResult AddRecorderForSources(const std::vector<KTAVSourceDescriptor>&, int32_t, int32_t) override
    {
        return KTAVResult::ErrNotImplemented;
    }
    KTAVResult StopLiveCommentaryRecording(const KTAV_Recording::KTAVRecordingMetaData&) override
    {
        return KTAVResult::Ok;
    }
    void ScheduleRecordingThumbnail(const KTAVUnitPtr&, int64_t delayMs) override
    {
        Add("ScheduleRecordingThumbnail:" + std::to_string(delayMs));
    }
    // Empty until a timeshift recording has started and empty again after its stop, as the path is
    // stored and cleared together with the recorder.
    std::string GetCurrentRecordingFullPath() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPath;
    }
    int64_t GetRecordingStartTime() const override { return 0; }
    void ReportRecordingWriteFailure(const std::string&, const std::string&) override {}
    void SetTimeshiftStarting(bool starting) override { Add(starting ? "Starting:true" : "Starting:false"); }
    bool HasTimeshiftEntry() override { return false; }
    KTAVResult RegisterTimeshiftRecording(const KTAV_Recording::KTAVRecordingMetaData&) override
    {
        return KTAVResult::Ok;
    }
    void RemoveRestartObservers() override {}

    // Does what the manager relies on from the recording layer, in order: a recorder sink owned by
    // the preview, the timeshift state, then the file path. The forced failure leaves before the
    // first of these, so a failed start has no recorder or path to undo. The manager is called
    // without mMutex held, which is taken just to store the results.
    KTAVResult StartTimeshiftRecording() override
    {
        KTAVManager* manager = KTAVManager::GetInstance();
        Add("StartTimeshiftRecording");
        if (mFailStart.load())
            return KTAVResult::ErrEncoder;
        KTAVUnitPtr preview = manager->GetPreviewPipeline();
        auto recorder = std::make_shared<KTAVTestSink>("Recorder", 1, 2);
        recorder->SetOwner(preview);
        manager->RegisterUnit(recorder);
        // The start test's observer is told of 2 alone, so this 1 has to pass unannounced; the
        // manager moves on to 2 later in the start.
        manager->SetTimeshiftState(1, true);
        std::lock_guard<std::mutex> lock(mMutex);
        mRecorder = recorder;
        // The folder is read from the settings at each start, which is how a restart after a
        // folder change gets its file in the new folder.
        mPath = NoxFile_CombinePath(manager->GetEngineSettings().recording.mRecordingFolder, "_Tidebank.mp4");
        return KTAVResult::Ok;
    }
    void StopTimeshiftRecording(bool timeshiftWasRunning, bool isRestart) override
    {
        // Called without mMutex held, so a hook that blocks here does not keep another thread from
        // reading Calls().
        if (mOnStop)
            mOnStop();
        // The two flags become part of the recorded text: true and true give
        // "StopTimeshiftRecording:trim,restart", false and false give "StopTimeshiftRecording:no
        // trim".
        Add(std::string("StopTimeshiftRecording:") + (timeshiftWasRunning ? "trim" : "no trim")
            + (isRestart ? ",restart" : ""));
        KTAVUnitPtr recorder;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // The recorder is taken out under the lock and released after it, so ReleaseUnit runs
            // without mMutex. A stop with no recorder, or a second stop, finds null here and
            // releases nothing.
            recorder.swap(mRecorder);
            mPath.clear();
        }
        if (recorder)
            KTAVManager::GetInstance()->ReleaseUnit(recorder);
    }

    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.clear();
    }
    // Atomic because a restart can run the start on a thread other than the test's.
    std::atomic<bool> mFailStart{false};
    // Runs first in every StopTimeshiftRecording; set before the timeshift starts.
    std::function<void()> mOnStop;

private:
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
    }
    // Guards the calls, the path and the recorder; mutable so that the const getters can lock it.
    mutable std::mutex mMutex;
    std::vector<std::string> mCalls;
    std::string mPath;
    KTAVUnitPtr mRecorder;
};

class KTAVTimeshiftTest : public KTAVManagerTest {
protected:
    // The control is installed before Init, so the manager has this one from its initialization
    // on. The settings are fetched, changed and handed back whole, which keeps the values not
    // named here.
    void SetUp() override
    {
        KTAVManagerTest::SetUp();
        mPreviousRecording = KTAVRecordingControlInterface::Install(&mRecordingControl);
        mManager->Init();
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.recording.mRecordingFolder = mHome.Path("recordings");
        // A short buffer: the tests move within a minute.
        settings.timeshift.mSize = KTAVDuration::OneMinute();
        settings.timeshift.mSizeMin = KTAVDuration::OneMinute();
        mManager->SetEngineSettings(settings, false, false);
        // The factory captures this fixture, so TearDown has to take it out of the manager before
        // the fixture is destroyed.
        mManager->SetPlaybackPipelineFactory([this](const KTAVPlaybackPipelineParameters& parameters) {
            return MakePlaybackPipeline(parameters);
        });
    }

    // The timeshift goes first, while its recording control and preview still exist; the stop is
    // also fine when no timeshift ran. The former control is put back because mRecordingControl is
    // a member and dies with the fixture.
    void TearDown() override
    {
        mManager->StopTimeshift("TearDown", false);
        mManager->SetPlaybackPipelineFactory(nullptr);
        if (mPreview) {
            KTAVUnitPtr preview = mPreview;
            mManager->StopAndRemovePipeline(preview);
            mPreview.reset();
        }
        KTAVRecordingControlInterface::Install(mPreviousRecording);
        KTAVManagerTest::TearDown();
    }

    // The preview pipeline, registered and running; with the NDI sink when asked.
    void StartPreview(bool withNDISink = false)
    {
        mPreview = std::make_shared<KTAVPropertyRecorder<KTAVTestPipeline>>(1);
        mPreview->SetPreviewParameters(KTAVPipelinePreviewParams{});
        // Its units without the processor and encoder choice, which the
        // timeshift does not reach.
        KTAVUnitPtr source;
        // Source type 11 and sink type 1 are the ones registered by mSourceType and
        // mPreviewSinkType below, so these calls make test units.
        ASSERT_TRUE(mManager->CreateSource({11, 1}, source, mPreview->GetSelfUnit(), true).Succeeded());
        ASSERT_TRUE(mManager->CreateSink({1, 0, false, false}, mPreviewSink, mPreview->GetSelfUnit(), true).Succeeded());
        mManager->AddPipeline(mPreview);
        // Set by hand so that tests start from a running sink and can see the manager pause it for
        // the past and run it again for live.
        mPreviewSink->SetUnitState(KTAVUnitStateRunning);
        if (withNDISink) {
            mManager->StartNDIOutput();
            ASSERT_TRUE(mManager->IsNDIOutputActive());
        }
    }

    // The preview pipeline and a started timeshift.
    void StartTimeshift(bool withNDISink = false)
    {
        StartPreview(withNDISink);
        // A failed ASSERT returns from this helper and not from the test that called it, so the
        // test body goes on after the failure.
        ASSERT_EQ(mManager->StartTimeshift().GetCode(), KTAVResult::Ok);
        ASSERT_TRUE(mPlayer);
        // Drops the calls made by the start, so a test can compare the whole list with what its
        // own action caused.
        mRecordingControl.ClearCalls();
    }

    // Serves timeshift and played files alike, and keeps the parameters for the tests to check.
    // The units come from the hook: when that is told to fail, mPlayback is already the new
    // pipeline while mPlayer and mRenderer keep what an earlier one left there.
    KTAVUnitPtr MakePlaybackPipeline(const KTAVPlaybackPipelineParameters& parameters)
    {
        mPlaybackParameters = parameters;
        auto pipeline = std::make_shared<KTAVTimeshiftTestPipeline>(mOnPlaybackGone);
        pipeline->SetUnitsHook([this](KTAVTestPipeline& made) {
            if (mFailPlayback)
                return KTAVResult(KTAVResult::ErrUnknown);
            auto player = std::make_shared<KTAVTimeshiftTestPlayer>();
            auto renderer = std::make_shared<KTAVTimeshiftTestRenderer>("Audio Renderer", 1, 5);
            // The list names KTAVUnitPtr because player and renderer have different types and a
            // braced list needs one. Each unit gets its owner before it is added, initialized and
            // registered.
            for (const KTAVUnitPtr& unit : {KTAVUnitPtr(player), KTAVUnitPtr(renderer)}) {
                unit->SetOwner(made.GetSelfUnit());
                made.AddChildUnit(unit);
                unit->Init();
                mManager->RegisterUnit(unit);
            }
            mPlayer = player;
            mRenderer = renderer;
            return KTAVResult(KTAVResult::Ok);
        });
        mPlayback = pipeline;
        return pipeline;
    }

    // Answers Uninitialized before StartPreview has made a sink, so a test can ask without a check
    // of its own.
    KTAVUnitState PreviewSinkState() { return mPreviewSink ? mPreviewSink->GetUnitState() : KTAVUnitStateUninitialized; }
    bool PreviewIsLive() { return mPreview->Recorded(kKTAVPropPreviewIsLive) == "true"; }
    std::string TimeshiftFilePath() { return mHome.Path("recordings") + "/_Tidebank.mp4"; }

    KTAVTimeshiftTestRecording mRecordingControl;
    std::shared_ptr<KTAVPropertyRecorder<KTAVTestPipeline>> mPreview;
    KTAVUnitPtr mPreviewSink;
    // The rig's own reference to the latest playback. It keeps a stopped pipeline alive so that
    // its state can still be checked; a test about the pipeline's end has to reset it first.
    std::shared_ptr<KTAVTestPipeline> mPlayback;
    std::shared_ptr<KTAVTimeshiftTestPlayer> mPlayer;
    std::shared_ptr<KTAVTimeshiftTestRenderer> mRenderer;
    KTAVPlaybackPipelineParameters mPlaybackParameters;
    // Read each time the units hook runs, so it can be changed between two starts.
    bool mFailPlayback = false;
    // Given to each playback pipeline made from now on, which calls it when it goes.
    std::function<void()> mOnPlaybackGone;

    KTAVScopedPipelineUnits mPipelineUnits;

    KTAVScopedUnitType mSourceType = KTAVScopedUnitType::Source(11, [](KTAVSourceCreationDescriptor descriptor) {
        return std::shared_ptr<KTAVSource>(
            std::make_shared<KTAVTestSource>("Capture", 1, descriptor.sourceType, descriptor.usageType));
    });
    KTAVScopedUnitType mPreviewSinkType = KTAVScopedUnitType::Sink(1, [](const KTAVSinkCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVSink>(std::make_shared<KTAVTestSink>("Preview Sink", 1, descriptor.sinkType));
    });
    KTAVScopedUnitType mNDISinkType = KTAVScopedUnitType::Sink(8, [](const KTAVSinkCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVSink>(std::make_shared<KTAVTestNDISink>(descriptor));
    });

private:
    KTAVRecordingControlInterface* mPreviousRecording = nullptr;
};
