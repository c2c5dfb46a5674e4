/*
 * Writes the state of the KTAVManager singleton directly, so that a caller can put it into a
 * chosen condition without running the engine. Setters fetch the instance and change its fields,
 * taking the mutex that goes with a field where there is one. The state belongs to the one shared
 * instance, so a value stays in force until another call replaces it. Reset calls the setters with
 * neutral values and then empties the playback, replay and standby state. TearDownAndReset runs
 * the manager's Teardown first, renews settings, sources and canvas format, and ends in Reset.
 */
#include "engine/manager/testing/KTAVManagerTesting.h"

#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <thread>
#include <utility>

void KTAVManagerTesting::SetSettingsFilePath(const std::string& path)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    std::lock_guard<std::mutex> lock(manager->mSettingsFilePathMutex);
    manager->mSettingsFilePath = path;
}

void KTAVManagerTesting::SetCanvasFramerate(std::optional<double> framesPerSecond)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    std::lock_guard<std::mutex> lock(manager->mTestingMutex);
    manager->mCanvasFramerateForTesting = framesPerSecond;
    // The flag goes last and with release order: a thread that loads it with acquire and sees true
    // also sees what was written before it.
    manager->mCanvasFramerateOverridden.store(framesPerSecond.has_value(), std::memory_order_release);
}

void KTAVManagerTesting::SetCanvasSize(std::optional<KTCSizeInteger> size)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    std::lock_guard<std::mutex> lock(manager->mTestingMutex);
    manager->mCanvasSizeForTesting = size;
}

void KTAVManagerTesting::SetTimeshiftPlaybackActive(bool active)
{
    KTAVManager::GetInstance()->mTimeshiftPlaybackActive.store(active);
}

std::vector<std::pair<bool, bool>> KTAVManagerTesting::GetDeviceStandbyRequests()
{
    KTAVManager* manager = KTAVManager::GetInstance();
    std::lock_guard<std::mutex> lock(manager->mStandbyMutex);
    // The copy is made before the lock goes, so the caller may walk it while the manager adds
    // further requests.
    return manager->mDeviceStandbyRequests;
}

void KTAVManagerTesting::SetTimeshiftState(int64_t state)
{
    KTAVManager::GetInstance()->mTimeshiftInformation->SetTimeshiftState(state, true);
}

void KTAVManagerTesting::SetAvailableVideoEncoders(std::vector<KTAVVideoEncoderDescriptor> encoders)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    CNoxThreadMutexLocker locker(manager->mVideoEncoderListMutex);
    manager->mVideoEncoders = std::move(encoders);
    // Marks the list just given as current. Reset has to undo this, see there.
    manager->mVideoEncodersDirty.store(false);
}

void KTAVManagerTesting::SetPreviewPipelineName(const std::string& objectID)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    std::lock_guard<std::mutex> lock(manager->mTestingMutex);
    manager->mPreviewPipelineName = objectID;
}

void KTAVManagerTesting::Reset()
{
    SetSettingsFilePath(std::string());
    SetCanvasFramerate(std::nullopt);
    SetAvailableVideoEncoders({});
    // SetAvailableVideoEncoders has just cleared this flag, so it is raised after that call; in
    // the other order the empty list would pass for a current one.
    KTAVManager::GetInstance()->mVideoEncodersDirty.store(true);
    SetPreviewPipelineName(std::string());
    SetCanvasSize(std::nullopt);
    SetTimeshiftPlaybackActive(false);
    SetTimeshiftState(0);
    KTAVManager* manager = KTAVManager::GetInstance();
    SetTimeshiftPipeline(nullptr);
    // The contexts' pipelines go after the lock, like the timeshift's.
    KTAVPlaybackContext main;
    // Both locals are declared ahead of the standby lock below, so at the closing brace that lock
    // is released first and the old contexts are destroyed after it.
    KTAVPlaybackContext timeshift;
    {
        CNoxThreadMutexLocker locker(manager->mPlaybackMutex);
        std::swap(main, manager->mMainPlayback);
        std::swap(timeshift, manager->mTimeshiftPlayback);
    }
    manager->mReplayActive.store(false);
    manager->mReplayStopRequested.store(false);
    manager->mRestartInfo.Reset();
    manager->mDeviceStandbyRequested.store(false);
    std::lock_guard<std::mutex> lock(manager->mStandbyMutex);
    manager->mDeviceStandbyRequests.clear();
}

void KTAVManagerTesting::SetTimeshiftPipeline(const KTAVUnitPtr& pipeline)
{
    KTAVManager::GetInstance()->PublishTimeshiftPipeline(pipeline);
}

KTAVUnitPtr KTAVManagerTesting::GetTimeshiftPipeline()
{
    return KTAVManager::GetInstance()->GetTimeshiftPipeline();
}

bool KTAVManagerTesting::TimeshiftPipelineLockIsFree()
{
    std::mutex& lock = KTAVManager::GetInstance()->mTestingMutex;
    bool free = false;
    // The try runs on a second thread because try_lock on a std::mutex the calling thread already
    // holds is undefined behaviour. The join comes before the read of free, so there is no race on
    // it. The answer is a snapshot: another thread may take the mutex right after.
    std::thread([&] {
        free = lock.try_lock();
        if (free)
            lock.unlock();
    }).join();
    return free;
}

void KTAVManagerTesting::TearDownAndReset()
{
    KTAVManager* manager = KTAVManager::GetInstance();
    manager->Teardown();
    manager->mEngineSettings = KTAVEngineSettings();
    {
        CNoxThreadMutexLocker locker(manager->mSourceListMutex);
        manager->mSourceList.clear();
        manager->mAvailableSources.clear();
        manager->mSourceListDirty.store(true);
    }
    manager->mTimeshiftInformation->SetTimeshiftState(0, true);
    {
        std::lock_guard<std::mutex> lock(manager->mCanvasMutex);
        manager->mCanvasFormat = KTAVVideoFormat();
        // A default format is not enough here: the canvas starts out again as NV12.
        manager->mCanvasFormat.SetFourCC(KTAVMakeFourCC("NV12"));
    }
    manager->mVideoEncodersDirty.store(true);
    manager->mFrameRateWarningShown.store(false);
    manager->mLogThrottle = KTAVLogThrottle(KTAVDuration::OneMinute(), 1);
    Reset();
}
