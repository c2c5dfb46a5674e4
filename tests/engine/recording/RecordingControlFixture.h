/*
 * Lets recording control run against a real manager while recorders, timeshift calls, sleeps and
 * detached work are faked. A recorder added through the fake pipeline becomes a file on disk, a
 * sink registered with the manager and an entry in the pipeline's recordings; removing it releases
 * the sink and drops the entry but leaves the file. The control's outward steps end up as strings
 * that a test compares in order. The fixture connects these parts, installs its control as the
 * global one and takes everything apart again in a fixed order.
 */
#pragma once

// Recording control's surroundings for tests: the restart fixture's manager
// with a preview pipeline whose recorder chains are recorder sinks that
// write a file of a chosen size, engine folders of the test's own, and
// control steps that record the timeshift calls and run the detached work
// when the test asks.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/recording/KTAVRecordingControl.h"
#include "engine/recording/KTAVRecordingPipelineInterface.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "tests/engine/recording/RecordingRestartFixture.h"

#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <mutex>
#include <string>
#include <vector>

// A recorder sink (type 2) with the recording properties recording control
// reads and writes.
class CFakeRecorderSink final : public KTAVTestSink {
public:
    // GetPropertyList is static because it is called here before the object exists.
    explicit CFakeRecorderSink(const std::string& name)
        : KTAVTestSink(name, GetPropertyList(), KTAVSinkCreationDescriptor{2, 0, false, false})
    {
    }
    static const KVCMap* GetPropertyList()
    {
        // Built once, on first use, and shared by all sinks of this class. It starts from
        // KTAVSink's list, so the properties declared there stay available. Code that sets a
        // property by key and a test that calls the setter directly reach the same field.
        static const KVCMap* map =
            KVCMapBuilder<CFakeRecorderSink>(KTAVSink::GetPropertyList())
                .String(kKTAVPropRecordingFullPath, KVCPropertyAccessReadWrite, &CFakeRecorderSink::SetPath,
                        &CFakeRecorderSink::GetPath)
                .String(kKTAVPropRecordingThumbnailPath, KVCPropertyAccessReadWrite, &CFakeRecorderSink::SetThumbnail,
                        &CFakeRecorderSink::GetThumbnail)
                .Int(kKTAVPropClipNumber, KVCPropertyAccessReadWrite, &CFakeRecorderSink::SetClipNumber,
                     &CFakeRecorderSink::GetClipNumber)
                .Int(kKTAVPropClipStartTime, KVCPropertyAccessReadWrite, &CFakeRecorderSink::SetClipStart,
                     &CFakeRecorderSink::GetClipStart)
                .Build();
        return map;
    }
    // Strings are guarded by the mutex and returned by value, so a reader on another thread never
    // holds a reference into a changing string. The clip numbers are atomic and need no lock.
    void SetPath(const std::string& v) { std::lock_guard<std::mutex> l(mMutex); mPath = v; }
    std::string GetPath() const { std::lock_guard<std::mutex> l(mMutex); return mPath; }
    void SetThumbnail(const std::string& v) { std::lock_guard<std::mutex> l(mMutex); mThumbnail = v; }
    std::string GetThumbnail() const { std::lock_guard<std::mutex> l(mMutex); return mThumbnail; }
    void SetClipNumber(int64_t v) { mClipNumber = v; }
    int64_t GetClipNumber() const { return mClipNumber; }
    void SetClipStart(int64_t v) { mClipStart = v; }
    int64_t GetClipStart() const { return mClipStart; }

private:
    mutable std::mutex mMutex;
    std::string mPath;
    std::string mThumbnail;
    std::atomic<int64_t> mClipNumber{0};
    std::atomic<int64_t> mClipStart{0};
};

// A preview pipeline whose AddRecorder makes one recorder sink writing a file
// of mFileSize bytes named after the recording type's prefix.
class CFakeRecordingPipeline final : public KTAVTestPipeline, public KTAVRecordingPipelineInterface {
public:
    // The arguments of one AddRecorder call, with sources reduced to their IDs and the start time
    // in microseconds.
    struct AddCall {
        std::vector<std::string> sourceIDs;
        int32_t type = 0;
        int32_t contentType = 0;
        std::string name;
        int64_t startTime = 0;
    };

    explicit CFakeRecordingPipeline(std::string folder)
        : KTAVTestPipeline(1),
          mFolder(std::move(folder))
    {
    }

    // The call is logged before anything can fail, so AddCalls() also contains the call that was
    // refused. mFakeMutex stays held throughout, including the calls into the manager. It is not
    // recursive, so nothing that runs on this thread meanwhile may call a method here that locks
    // it.
    KTAVResult AddRecorder(const std::vector<KTAVSourceDescriptor>& sources, int32_t type, int32_t contentType,
                           const std::string& name, KTAVTimestamp startTime) override
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        AddCall call{{}, type, contentType, name, startTime.GetMicroseconds()};
        for (const KTAVSourceDescriptor& source : sources)
            call.sourceIDs.push_back(source.mID);
        mAddCalls.push_back(call);
        // The number counts calls from 1, since the call was just added: with 2 the second call
        // fails and the third works again. The default 0 never matches. A refused call uses up no
        // clip number and leaves no file or sink.
        if (mAddCalls.size() == mFailAddNumber)
            return KTAVResult::ErrEncoder;
        // IDs start at "rec-0", and the same number ends the file name. Removing a recorder
        // doesn't give its number back, so an ID is not reused within one pipeline.
        const int32_t number = mNextClip++;
        const std::string id = "rec-" + std::to_string(number);
        const std::string path =
            NoxFile_CombinePath(mFolder, KTAVManager::GetRecordingFilePrefix(type) + std::to_string(number) + ".mp4");
        // The temporary stream closes at the end of the statement, so the whole file is on disk
        // before the sink is registered.
        if (mRecordingFile.empty())
            std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(mFileSize), 'x');
        else
            NoxFile_CopyFile(mRecordingFile, path);
        auto sink = std::make_shared<CFakeRecorderSink>("Recorder " + id);
        // Owner, lookup name, path and clip values are set before RegisterUnit, so whoever finds
        // the sink through the manager sees it complete.
        sink->SetOwner(GetSelfUnit());
        sink->SetLookupName(id);
        sink->SetPath(path);
        sink->SetClipNumber(number);
        sink->SetClipStart(mClipStart);
        KTAVManager::GetInstance()->RegisterUnit(sink);
        mSinks[id] = sink;
        AddRecording(id, number, contentType);
        return KTAVResult::Ok;
    }
    // An unknown ID is harmless: there is no sink to release and nothing to erase from the
    // recordings.
    void RemoveRecorder(const std::string& recordingID) override
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        mRemoved.push_back(recordingID);
        auto it = mSinks.find(recordingID);
        if (it != mSinks.end()) {
            KTAVManager::GetInstance()->ReleaseUnit(it->second);
            mSinks.erase(it);
        }
        // The recordings list belongs to the base pipeline and has its own mutex, taken here while
        // mFakeMutex is held. Code that needs both must keep this order to avoid a deadlock.
        CNoxThreadMutexLocker locker(mRecordingsMutex);
        std::erase_if(mRecordings, [&](const auto& r) { return r.mMisc.mRecordingID == recordingID; });
    }
    std::vector<KTAV_Recording::KTAVRecordingMetaData> GetRecordings() const override
    {
        // The explicit KTAVPipeline:: is needed here and in the three forwards below; without it
        // each method would call itself without end.
        return KTAVPipeline::GetRecordings();
    }
    std::string GetMainRecordingID() const override { return KTAVPipeline::GetMainRecordingID(); }
    std::string GetContentType2RecordingID() const override { return KTAVPipeline::GetContentType2RecordingID(); }
    bool GetMainRecordingFullPath(std::string* path) const override
    {
        return KTAVPipeline::GetMainRecordingFullPath(path);
    }
    void AddStoppedRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata) override
    {
        // Stopped recordings are kept in order of arrival until ClearStoppedRecordings.
        std::lock_guard<std::mutex> lock(mFakeMutex);
        mStopped.emplace_back();
        mStopped.back().CopyFrom(metadata);
    }
    void ClearStoppedRecordings() override
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        mStopped.clear();
    }
    std::vector<KTAV_Recording::KTAVRecordingMetaData> GetStoppedRecordings() const override
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        return mStopped;
    }
    KTAVResult RequestSnapshot(const std::string& path, int32_t width) override
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        // The request is logged as path, "@" and width, for example "a.png@320", before the folder
        // check, so failed requests appear in Snapshots() too. The file itself is written before
        // the call returns, so no waiting is needed.
        mSnapshots.push_back(path + "@" + std::to_string(width));
        if (!NoxFile_DirectoryExists(NoxFile_GetDirectory(path)))
            return KTAVResult::ErrInvalidPath;
        std::ofstream(path) << "png";
        return KTAVResult::Ok;
    }
    KTAVResult ConfigureAudioMixerRouting(const std::vector<KTAVSourceDescriptor>& sources,
                                          const std::string& targetID) override
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        // Sources "a" and "b" routed to "t" give "t:a,b,", with the comma after the last one as
        // well. No sources give just "t:".
        std::string routing = targetID + ":";
        for (const KTAVSourceDescriptor& source : sources)
            routing += source.mID + ",";
        mRoutings.push_back(routing);
        return KTAVResult::Ok;
    }
    bool FindRecordingEncoders(const std::string& recordingID, KTAVUnitPtr* video, KTAVUnitPtr* audio) override
    {
        // Any non-empty ID is accepted once the test has set mAudioEncoder; whether such a
        // recording exists isn't checked. Success always reports a null video encoder, and failure
        // leaves both outputs untouched.
        std::lock_guard<std::mutex> lock(mFakeMutex);
        if (recordingID.empty() || !mAudioEncoder)
            return false;
        *video = nullptr;
        *audio = mAudioEncoder;
        return true;
    }
    bool IsPipelineInitialized() const override { return mInitialised.load(); }

    // Returns null for an ID that was never added or has been removed. The shared pointer keeps
    // the sink alive for the test even if the recorder is removed afterwards.
    std::shared_ptr<CFakeRecorderSink> Sink(const std::string& id)
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        auto it = mSinks.find(id);
        return it != mSinks.end() ? it->second : nullptr;
    }
    std::vector<AddCall> AddCalls()
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        return mAddCalls;
    }
    std::vector<std::string> Snapshots()
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        return mSnapshots;
    }
    std::vector<std::string> Routings()
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        return mRoutings;
    }
    // Releases the sinks that were never removed one by one. The base pipeline's recordings list
    // is left as it is, so this is meant for teardown, not for stopping recordings in a test.
    void ReleaseAllSinks()
    {
        std::lock_guard<std::mutex> lock(mFakeMutex);
        for (auto& [id, sink] : mSinks)
            KTAVManager::GetInstance()->ReleaseUnit(sink);
        mSinks.clear();
    }

    std::string mFolder;
    // These settings are read when a recorder is added, and later changes don't touch existing
    // sinks or files. Apart from mInitialised they are plain fields, so set them before another
    // thread can call into the pipeline.
    int64_t mFileSize = 4096;
    // When set, every recorder's file is a copy of this recording.
    std::string mRecordingFile;
    int64_t mClipStart = 0;
    size_t mFailAddNumber = 0;
    std::atomic<bool> mInitialised{true};
    KTAVUnitPtr mAudioEncoder;

private:
    mutable std::mutex mFakeMutex;
    int32_t mNextClip = 0;
    std::map<std::string, std::shared_ptr<CFakeRecorderSink>> mSinks;
    std::vector<AddCall> mAddCalls;
    std::vector<std::string> mRemoved;
    std::vector<KTAV_Recording::KTAVRecordingMetaData> mStopped;
    std::vector<std::string> mSnapshots;
    std::vector<std::string> mRoutings;
};

// Records the timeshift calls; leaving the timeshift playback is then the
// engine's own step; the clock advances by each sleep; detached work waits
// until the test runs it.
class CRecordedControlOperations final : public KTAVRecordingControlOperations {
public:
    KTAVResult StartRecordingFromTimeshiftBuffer(const std::string& path) override
    {
        Add("StartRecordingFromTimeshiftBuffer:" + path);
        return KTAVResult::Ok;
    }
    KTAVResult RestartTimeshiftAsync() override
    {
        Add("RestartTimeshiftAsync");
        // The hook runs after Add has let go of the mutex, so it may call Calls() or ClearCalls()
        // itself.
        if (mOnRestart)
            mOnRestart();
        return KTAVResult::Ok;
    }
    void LeaveTimeshiftPlayback() override
    {
        Add("LeaveTimeshiftPlayback");
        // The one step that is both recorded and really carried out, by the engine's own
        // operations.
        mEngine->LeaveTimeshiftPlayback();
    }
    KTAVResult StartConversion(const std::string& folder) override
    {
        Add("StartConversion:" + folder);
        return KTAVResult::Ok;
    }
    // A fixed value that sleeping does not move; only WallClockMilliseconds follows the sleeps.
    int64_t TimeOfDaySeconds() override { return 1700000000; }
    int64_t WallClockMilliseconds() override { return mClockMs.load(); }
    void SleepMilliseconds(int64_t milliseconds) override
    {
        // Returns at once. Two sleeps of 250 ms take the clock from 0 to 500, so a loop waiting
        // for a deadline reaches it without real delay. The hook runs after the advance and can
        // change what such a loop is waiting for.
        mClockMs += milliseconds;
        if (mOnSleep)
            mOnSleep();
    }
    void RunDetached(std::function<void()> work) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDetached.push_back(std::move(work));
    }

    // Runs (and forgets) the detached work queued so far, in order.
    size_t RunDetachedWork()
    {
        // The queue is swapped out under the lock and run without it, because work that calls
        // RunDetached or Add would otherwise deadlock. Work queued meanwhile waits for the next
        // call: if the first of two items queues a third, this returns 2 and the third stays
        // queued.
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            work.swap(mDetached);
        }
        for (auto& w : work)
            w();
        return work.size();
    }
    // Forgets the work that never ran (it holds these operations).
    void DiscardDetachedWork()
    {
        // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex
        // is released before the discarded work and whatever it holds are destroyed.
        std::vector<std::function<void()>> work;
        std::lock_guard<std::mutex> lock(mMutex);
        work.swap(mDetached);
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.clear();
    }

    std::atomic<int64_t> mClockMs{0};
    // Both hooks may stay empty; they are tested before each call.
    std::function<void()> mOnSleep;
    // Runs in each RestartTimeshiftAsync, after it was recorded.
    std::function<void()> mOnRestart;

private:
    // Created together with this object and used only for leaving the timeshift playback.
    const std::shared_ptr<KTAVRecordingControlOperations> mEngine = KTAVRecordingControl::MakeEngineOperations();
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
    }
    std::mutex mMutex;
    std::vector<std::string> mCalls;
    std::vector<std::function<void()>> mDetached;
};

class RecordingControlFixture : public KTAVManagerTest {
protected:
    void SetUp() override
    {
        KTAVManagerTest::SetUp();
        mManager->Init();
        ASSERT_TRUE(mManager->IsInitialized());
        mkdir(mHome.Path("rec").c_str(), 0755);
        mkdir(mHome.Path("tmp").c_str(), 0755);
        // Starts from the manager's current settings so that only the folders change.
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.tmpFolder = mHome.Path("tmp");
        settings.logRecordingsFolder = mHome.Path("logs");
        // The same folder the fake pipeline writes to, so its files lie where the settings say
        // recordings are.
        settings.recording.mRecordingFolder = mHome.Path("rec");
        mManager->SetEngineSettings(settings, false, false);

        mPipeline = std::make_shared<CFakeRecordingPipeline>(mHome.Path("rec"));
        mManager->AddPipeline(mPipeline);
        mSource = std::make_shared<CRestartTestSource>("Camera");
        // The owner is set before registration, so the manager never lists the source without its
        // pipeline.
        mSource->SetOwner(mPipeline);
        mManager->RegisterUnit(mSource);
        mControl = std::make_unique<KTAVRecordingControl>(mManager);
        // Both sets of steps are replaced before Install, so calls through the global interface
        // never reach the engine's own timeshift or restart steps.
        mControl->SetOperations(mOperations);
        mControl->GetRecordingRestartHelper()->SetOperations(mRestartOperations);
        mPrevious = KTAVRecordingControlInterface::Install(mControl.get());
    }
    // The order matters. The previous control goes back first, so the global interface no longer
    // points at mControl when it is destroyed. Queued work holds the operations that hold the
    // queue, a cycle that would keep both alive if it weren't emptied. Sinks and source are
    // released while their pipeline still exists, and the base class takes the manager down last.
    void TearDown() override
    {
        KTAVRecordingControlInterface::Install(mPrevious);
        mOperations->DiscardDetachedWork();
        mManager->GetFileLogger()->Close();
        mControl.reset();
        mPipeline->ReleaseAllSinks();
        mManager->ReleaseUnit(mSource);
        mManager->RemovePipeline(mPipeline);
        mPipeline->Deinit();
        mPipeline.reset();
        KTAVManagerTest::TearDown();
    }

    // The result of the lookup is ignored, so a descriptor with default values comes back if the
    // manager finds no main source for the pipeline.
    KTAVSourceDescriptor MainDescriptor()
    {
        KTAVSourceDescriptor descriptor;
        mManager->FindMainSourceDescriptor(mPipeline->GetObjectID(), descriptor);
        return descriptor;
    }

    std::shared_ptr<CFakeRecordingPipeline> mPipeline;
    std::shared_ptr<CRestartTestSource> mSource;
    // Exists before SetUp runs and is shared with the control, so a test can set hooks and read
    // the calls through it. GoogleTest makes a new fixture for each test, so the logs start empty.
    std::shared_ptr<CRecordedControlOperations> mOperations = std::make_shared<CRecordedControlOperations>();
    std::shared_ptr<CRecordedRestartOperations> mRestartOperations = std::make_shared<CRecordedRestartOperations>();
    std::unique_ptr<KTAVRecordingControl> mControl;
    KTAVRecordingControlInterface* mPrevious = nullptr;
};
