/*
 * Stands in for the engine with state held in memory, so a test can set devices, settings and
 * results and then read back what the application did. Many of the facade calls leave a line of
 * text in one list, which a test compares by content and order. InitPipeline makes the units that
 * the lookup methods find until StopPreviewPipeline drops them. Two locks split the work: mMutex
 * covers short reads and writes of the state, while mTellMutex is held through a whole round of
 * notifications. Where both are needed, mTellMutex is taken first, and callbacks run without
 * mMutex so that they may call the engine again.
 */
#include "tests/application/DXUFakeEngine.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/core/KVObserver.h"

// The property list can be passed to the base constructor because GetPropertyList is static and
// needs no finished object.
DXUFakeNDISink::DXUFakeNDISink()
    : KTAVTestSink("fake NDI sink", GetPropertyList(), KTAVSinkCreationDescriptor{8, 0, false, true})
{
}

const KVCMap* DXUFakeNDISink::GetPropertyList()
{
    // Built on the first call and shared by all instances; it starts from the base sink's
    // properties and adds to them. Connections has no setter here, so its value changes only
    // through the public atomic mConnections.
    static const KVCMap* map = KVCMapBuilder<DXUFakeNDISink>(KTAVSink::GetPropertyList())
                                   .Bool(kKTAVPropCorvaneShouldReset, KVCPropertyAccessReadWrite,
                                         &DXUFakeNDISink::SetShouldReset, &DXUFakeNDISink::GetShouldReset)
                                   .Int(kKTAVPropCorvaneConnections, KVCPropertyAccessReadOnly, nullptr,
                                        &DXUFakeNDISink::GetConnections)
                                   .Int(kKTAVPropCorvanePlaceholderBitmapWidth, KVCPropertyAccessReadWrite,
                                        &DXUFakeNDISink::SetPlaceholderWidth, &DXUFakeNDISink::GetPlaceholderWidth)
                                   .Int(kKTAVPropCorvanePlaceholderBitmapHeight, KVCPropertyAccessReadWrite,
                                        &DXUFakeNDISink::SetPlaceholderHeight, &DXUFakeNDISink::GetPlaceholderHeight)
                                   .Data(kKTAVPropCorvanePlaceholderRGBABitmap, KVCPropertyAccessReadWrite,
                                         &DXUFakeNDISink::SetPlaceholderBitmap, &DXUFakeNDISink::GetPlaceholderBitmap)
                                   .Build();
    return map;
}

// The pair 11 and 1 must agree with AddDevice's defaults and with GetMainSourceDescriptor, which
// repeats the same numbers.
DXUFakeCaptureSource::DXUFakeCaptureSource()
    : KTAVTestUnitBase<KTAVSource>("fake capture source", GetPropertyList(), KTAVSourceCreationDescriptor{11, 1}, 2)
{
}

const KVCMap* DXUFakeCaptureSource::GetPropertyList()
{
    // The device path is read-only through the properties; a test assigns mDevicePath itself, and
    // it is empty until then.
    static const KVCMap* map = KVCMapBuilder<DXUFakeCaptureSource>(KTAVSource::GetPropertyList())
                                   .Bool(kKTAVPropDeviceUSBConnectionValid, KVCPropertyAccessReadWrite,
                                         &DXUFakeCaptureSource::SetConnectionValid,
                                         &DXUFakeCaptureSource::GetConnectionValid)
                                   .Int(kKTAVPropDeviceError, KVCPropertyAccessReadWrite,
                                        &DXUFakeCaptureSource::SetDeviceError, &DXUFakeCaptureSource::GetDeviceError)
                                   .String(kKTAVPropDevicePath, KVCPropertyAccessReadOnly, nullptr,
                                           &DXUFakeCaptureSource::GetDevicePath)
                                   .Build();
    return map;
}

DXUFakeEngine::~DXUFakeEngine()
{
    // Must come before the members go: the threads use this object's locks and lists, and
    // destroying a std::thread that was not joined ends the program.
    JoinNotificationThreads();
}

// Only extends the list; observers hear nothing until TellDeviceChange is called. The ID derives
// from the path, so "/dev/a" gives "source /dev/a". Adding the same path twice gives two entries.
void DXUFakeEngine::AddDevice(const std::string& title, const std::string& path, int32_t deviceType)
{
    KTAVSourceDescriptor source;
    source.mName = title;
    source.mID = "source " + path;
    source.mSourceType = deviceType;
    source.mUsageType = 1;
    source.mDevicePath = path;
    std::lock_guard<std::mutex> lock(mMutex);
    mSources.push_back(source);
}

void DXUFakeEngine::RemoveDevice(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Drops each entry with this path; an unknown path changes nothing.
    std::erase_if(mSources, [&](const KTAVSourceDescriptor& source) { return source.mDevicePath == path; });
}

void DXUFakeEngine::TellDeviceChange(bool onNewThread)
{
    const auto tell = [this] {
        std::lock_guard<std::recursive_mutex> telling(mTellMutex);
        std::vector<KVObserver*> observers;
        {
            // The list is copied so that mMutex is free during the callbacks. An observer that
            // asks for the sources or removes itself would otherwise block on a lock its own
            // thread holds.
            std::lock_guard<std::mutex> lock(mMutex);
            observers = mDeviceObservers;
        }
        // With mSubjects 2 and observers A and B the order is A, B, A, B; with 0 nobody is told.
        for (int subject = 0; subject < mSubjects; ++subject)
            for (KVObserver* observer : observers)
                observer->UpdateObserver("subject", KTAVPropertyKVPair(0, "Device Observer Change"));
    };
    if (!onNewThread) {
        tell();
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mThreads.emplace_back(tell);
}

void DXUFakeEngine::JoinNotificationThreads()
{
    // Threads are taken out under the lock and joined outside it: they take
    // the lock themselves.
    for (;;) {
        // Another pass is needed because a callback may start a further thread while the earlier
        // ones are joined; only an empty pass ends the loop. A notification thread must not call
        // this, as it would join itself.
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            threads.swap(mThreads);
        }
        if (threads.empty())
            return;
        for (std::thread& thread : threads)
            thread.join();
    }
}

std::vector<std::string> DXUFakeEngine::Calls() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

size_t DXUFakeEngine::DeviceObserverCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDeviceObservers.size();
}

size_t DXUFakeEngine::SettingsListenerCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mListeners.size();
}

std::vector<KTAVEngineSettings> DXUFakeEngine::SavedSettings() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSaved;
}

// Bypasses both the listeners and the list of saved settings. A later SetEngineSettings with equal
// settings then answers OkNoDataChanged.
void DXUFakeEngine::SetSettingsDirectly(const KTAVEngineSettings& settings)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSettings = settings;
}

// Takes mMutex, which is not recursive, so callers must note the call before they lock it
// themselves.
void DXUFakeEngine::Note(const std::string& call)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(call);
}

void DXUFakeEngine::SetApplicationNames(const std::string& applicationName, const std::string& displayName,
                                        const std::string& thirdName)
{
    Note("SetApplicationNames " + applicationName + " " + displayName + " " + thirdName);
}

bool DXUFakeEngine::IsManagerInitialized()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInitialized;
}

KTAVResult DXUFakeEngine::InitManager()
{
    Note("Init");
    std::lock_guard<std::mutex> lock(mMutex);
    mInitialized = true;
    return KTAVResult(KTAVResult::Ok);
}

std::string DXUFakeEngine::GetApplicationSupportFolder(bool create)
{
    // The flag shows only in the noted text; no folder is made and the answer is a fixed path.
    Note(std::string("GetApplicationSupportFolder ") + (create ? "create" : "look"));
    return "/support/Pontaro";
}

std::string DXUFakeEngine::GetMoviesFolder(bool create)
{
    Note(std::string("GetMoviesFolder ") + (create ? "create" : "look"));
    return "/movies/Pontaro";
}

KTAVResult DXUFakeEngine::LoadEngineSettings(const std::string& folder)
{
    Note("LoadEngineSettings " + folder);
    return KTAVResult(KTAVResult::Ok);
}

KTAVEngineSettings DXUFakeEngine::GetEngineSettings()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSettings;
}

KTAVResult DXUFakeEngine::SetEngineSettings(const KTAVEngineSettings& settings, bool notifyOnNewThread, bool save)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Equal settings end here: nothing is saved, even with save set, and no listener is told.
        if (settings == mSettings)
            return KTAVResult(KTAVResult::OkNoDataChanged);
        mSettings = settings;
        if (save)
            mSaved.push_back(settings);
        // A new thread needs both the caller's request and mHonourNewThread; otherwise the
        // listeners have been told by the time the call returns. The thread keeps its own copy of
        // the settings, since the caller's reference may be gone when it runs.
        if (notifyOnNewThread && mHonourNewThread) {
            mThreads.emplace_back([this, settings] { TellListeners(settings); });
            return KTAVResult(KTAVResult::Ok);
        }
    }
    // Reached only after the block has released mMutex, which TellListeners locks again.
    TellListeners(settings);
    return KTAVResult(KTAVResult::Ok);
}

void DXUFakeEngine::TellListeners(const KTAVEngineSettings& settings)
{
    std::lock_guard<std::recursive_mutex> telling(mTellMutex);
    std::vector<std::shared_ptr<KTAVSettingsNotificationInterface>> listeners;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The copied shared pointers keep each listener alive until the round ends.
        listeners = mListeners;
    }
    for (const auto& listener : listeners)
        listener->NotifySettingsChanged(settings);
}

void DXUFakeEngine::AddSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mListeners.push_back(handler);
}

void DXUFakeEngine::RemoveSettingsNotificationHandler(
    const std::shared_ptr<KTAVSettingsNotificationInterface>& handler)
{
    // Waits for a round running on another thread, so that after the return no such round is still
    // calling the handler. The lock is recursive, so a listener can remove itself from inside its
    // own callback.
    std::lock_guard<std::recursive_mutex> telling(mTellMutex);
    std::lock_guard<std::mutex> lock(mMutex);
    std::erase(mListeners, handler);
}

std::vector<KTAVSourceDescriptor> DXUFakeEngine::GetAvailableSources(int32_t deviceType, int32_t usageType, bool)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<KTAVSourceDescriptor> found;
    // Zero matches any type: (11, 0) finds type 11 with whatever usage, (0, 0) the whole list. The
    // rebuild flag is ignored, and the order is that of the AddDevice calls.
    for (const KTAVSourceDescriptor& source : mSources)
        if ((deviceType == 0 || source.mSourceType == deviceType) && (usageType == 0 || source.mUsageType == usageType))
            found.push_back(source);
    return found;
}

bool DXUFakeEngine::HasDeviceChangeHandler()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mHasDeviceChangeHandler;
}

void DXUFakeEngine::AddDeviceChangeObserver(KVObserver* observer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The pointer is not owned, so an observer must be removed before it is destroyed. One added
    // twice is told twice per subject.
    mDeviceObservers.push_back(observer);
}

void DXUFakeEngine::RemoveDeviceChangeObserver(KVObserver* observer)
{
    // Same wait as for settings listeners; here it also lets the observer be destroyed once the
    // call returns.
    std::lock_guard<std::recursive_mutex> telling(mTellMutex);
    std::lock_guard<std::mutex> lock(mMutex);
    std::erase(mDeviceObservers, observer);
}

KTAVResult DXUFakeEngine::LoadAndUnloadNDIRuntime()
{
    // A result set by the test wins; without one the base class does the real work.
    if (mNDIResult)
        return *mNDIResult;
    return EngineFacade::LoadAndUnloadNDIRuntime();
}

KTAVResult DXUFakeEngine::InitPipeline(uint64_t previewTarget, bool callerFlag, int32_t outputs,
                                       int32_t mainSourceType)
{
    Note("InitPipeline " + std::to_string(previewTarget) + " " + std::to_string(callerFlag) + " " +
         std::to_string(outputs) + " " + std::to_string(mainSourceType));
    // Runs before the result is decided, so "start" is also told for a start that fails or finds a
    // pipeline running. No lock is held, so the hook may call the engine.
    if (mOnCapture)
        mOnCapture("start");
    std::lock_guard<std::mutex> lock(mMutex);
    // A running pipeline keeps its units, and the caller still gets mInitPipelineResult, which is
    // Ok by default.
    if (!mInitPipelineResult.Succeeded() || mPipeline)
        return mInitPipelineResult;
    mPipeline = std::make_shared<KTAVTestUnit>("fake preview pipeline", 0, 0);
    mMainSource = std::make_shared<DXUFakeCaptureSource>();
    if (mPipelineHasNDISink)
        mNDISink = std::make_shared<DXUFakeNDISink>();
    return KTAVResult::Ok;
}

void DXUFakeEngine::StartNDIOutput()
{
    Note("StartNDIOutput");
}

void DXUFakeEngine::StopNDIOutput()
{
    Note("StopNDIOutput");
}

void DXUFakeEngine::StopPreviewPipeline()
{
    Note("StopPreviewPipeline");
    // The hook runs while the units still exist, so it can look at them before they are dropped
    // below.
    if (mOnCapture)
        mOnCapture("stop");
    std::lock_guard<std::mutex> lock(mMutex);
    mPipeline.reset();
    mMainSource.reset();
    mNDISink.reset();
}

std::vector<KTAVUnitDescriptor> DXUFakeEngine::GetPipelineDescriptors()
{
    if (mOnPipelineDescriptors)
        mOnPipelineDescriptors();
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mPipeline)
        return {};
    KTAVUnitDescriptor descriptor;
    descriptor.mName = mPipeline->GetFriendlyName();
    descriptor.mID = mPipeline->GetObjectID();
    return {descriptor};
}

KTAVUnitPtr DXUFakeEngine::FindUnitByID(const std::string& objectID)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The conversions give the three pointers one common type, which the braced list needs. Empty
    // ones are skipped, so nothing is found while no pipeline runs.
    for (const KTAVUnitPtr& unit : {mPipeline, KTAVUnitPtr(mMainSource), KTAVUnitPtr(mNDISink)})
        if (unit && unit->GetObjectID() == objectID)
            return unit;
    return nullptr;
}

KTAVSourceDescriptor DXUFakeEngine::GetMainSourceDescriptor(const std::string& pipelineID)
{
    std::lock_guard<std::mutex> lock(mMutex);
    KTAVSourceDescriptor descriptor;
    // An ID other than the running pipeline's gives a default descriptor, not an error.
    if (mPipeline && mMainSource && mPipeline->GetObjectID() == pipelineID) {
        descriptor.mName = mMainSource->GetFriendlyName();
        descriptor.mID = mMainSource->GetObjectID();
        descriptor.mSourceType = 11;
        descriptor.mUsageType = 1;
    }
    return descriptor;
}

KTAVUnitPtr DXUFakeEngine::FindNDISink()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Empty while no pipeline runs, and also when mPipelineHasNDISink was false at its start.
    return mNDISink;
}

KTAVResult DXUFakeEngine::FindSource(int32_t sourceType, int32_t subType, KTAVUnitPtr& unit)
{
    Note("FindSource " + std::to_string(sourceType) + " " + std::to_string(subType));
    std::lock_guard<std::mutex> lock(mMutex);
    // The running pipeline's source comes before mCapturingSource. The requested types are noted
    // but do not filter, and on failure the caller's unit stays untouched.
    const std::shared_ptr<DXUFakeCaptureSource> source = mMainSource ? mMainSource : mCapturingSource;
    if (!source)
        return KTAVResult(-13);
    unit = source;
    return KTAVResult(KTAVResult::Ok);
}
