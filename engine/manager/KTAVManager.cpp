#include "engine/manager/KTAVManager.h"
#include "engine/core/KTAVConstantsFileNames.h"
#include "engine/manager/KTAVRecordingControlInterface.h"

#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVGPUPlatformInterface.h"
#include "engine/buffers/KTAVMemoryPoolGPU.h"
#include "engine/buffers/KTAVMemoryPoolProviderInterface.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/frames/KTAVFrameGPUBufferType.h"
#include "engine/manager/KTAVDevicePlatformInterface.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/manager/KTAVRecordingServicesInterface.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "engine/units/KTAVEngineSettingsProviderInterface.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnitRegistrationInterface.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// The manager's services to the layers below it, which reach the manager
// only through these interfaces.
class KTAVManagerServices final : public KTAVMemoryPoolProviderInterface,
                                  public KTAVUnitRegistrationInterface,
                                  public KTAVEngineSettingsProviderInterface,
                                  public KTAVGPUPlatformInterface {
public:
    explicit KTAVManagerServices(KTAVManager& manager) : mManager(manager) {}

    std::shared_ptr<KTAVMemoryPoolRAM> GetMemoryPoolRAM() const override { return mManager.GetMemoryPoolRAM(); }
    std::shared_ptr<KTAVMemoryPoolGPU> GetMemoryPoolGPU(uint64_t gpuID) const override
    {
        return mManager.GetMemoryPoolGPU(gpuID);
    }

    KTAVResult CreateSink(const KTAVSinkCreationDescriptor& descriptor, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                          bool initialise) override
    {
        return mManager.CreateSink(descriptor, unit, owner, initialise);
    }
    KTAVResult CreateFilter(const KTAVFilterCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                            const KTAVUnitPtr& owner, bool initialise) override
    {
        return mManager.CreateFilter(descriptor, unit, owner, initialise);
    }
    KTAVResult ReleaseUnit(const KTAVUnitPtr& unit) override { return mManager.ReleaseUnit(unit); }
    KTAVResult GetGPUForUnit(const KTAVUnitPtr& unit, std::shared_ptr<KTAVGPUInterface>* gpu) override
    {
        return mManager.GetGPUForUnit(unit, gpu);
    }

    KTAVEngineSettings GetEngineSettings() const override { return mManager.GetEngineSettings(); }

    // The GPU manager's list and GPU objects come from the platform hooks.
    std::vector<KTAVGPUInfo> GetGPUList() override { return GetGPUListPlatformSpecific(); }
    std::shared_ptr<KTAVGPUInterface> CreateGPU(const KTAVGPUInfo* info) override
    {
        return CreateGPUPlatformSpecific(info);
    }

private:
    KTAVManager& mManager;
};

} // namespace

KTAVManager::KTAVManager()
    : mTimeshiftInformation(std::make_shared<KTAVTimeshiftInformation>()),
      mFileLogger(std::make_shared<KTAVFileLogger>()),
      mTimeshiftRestarter([this] { StopTimeshift("RestartTimeshiftAsync", false); },
                          [this] { StartTimeshift().LogIfFailed("StartTimeshift()"); }, std::chrono::milliseconds(100))
{
    mCanvasFormat.SetFourCC(KTAVMakeFourCC("NV12"));
}

KTAVManager::~KTAVManager()
{
    Teardown();
    DestroyManagerPlatformSpecific();
}

KTAVManager* KTAVManager::GetInstance()
{
    // Made once and never deleted, like the manager; installed before anyone
    // else sees the manager.
    static KTAVManager* const sInstance = [] {
        auto* manager = new KTAVManager();
        auto* services = new KTAVManagerServices(*manager);
        KTAVMemoryPoolProviderInterface::Install(services);
        KTAVUnitRegistrationInterface::Install(services);
        KTAVEngineSettingsProviderInterface::Install(services);
        KTAVGPUPlatformInterface::Install(services);
        // GPU video buffers that the frame bridge makes get the platform's type.
        SetDefaultGPUBufferTypeHook(&GetDefaultGPUBufferType);
        return manager;
    }();
    return sInstance;
}

void KTAVManager::CreateMemoryPoolRAM()
{
    SetMemoryPoolRAM(std::make_shared<KTAVMemoryPoolRAM>("MEMPOOL RAM", 240, 4096));
}

void KTAVManager::CreateMemoryPoolGPU(uint64_t gpuID, const std::string& gpuName)
{
    const std::string name = "MEMPOOL GPU " + std::to_string(gpuID) + " - " + gpuName;
    SetMemoryPoolGPU(gpuID, std::make_shared<KTAVMemoryPoolGPU>(name, 120, 1024, gpuID));
}

void KTAVManager::ClearMemoryPools()
{
    std::shared_ptr<KTAVMemoryPoolRAM> ram;
    std::map<int64_t, std::shared_ptr<KTAVMemoryPoolGPU>> gpus;
    {
        std::lock_guard<std::mutex> lock(mMemoryPoolMutex);
        ram = mMemoryPoolRAM;
        gpus.swap(mMemoryPoolsGPU);
    }
    if (ram)
        ram->Clear();
    std::vector<std::shared_ptr<KTAVMemoryPoolGPU>> ordered;
    for (auto& [id, pool] : gpus)
        ordered.push_back(pool);
    // Ascending unsigned id, whatever the map's signed key order.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a->GetGPUID() < b->GetGPUID(); });
    for (auto& pool : ordered)
        pool->Clear();
}

std::shared_ptr<KTAVMemoryPoolRAM> KTAVManager::GetMemoryPoolRAM() const
{
    std::lock_guard<std::mutex> lock(mMemoryPoolMutex);
    return mMemoryPoolRAM;
}

void KTAVManager::SetMemoryPoolRAM(std::shared_ptr<KTAVMemoryPoolRAM> pool)
{
    std::shared_ptr<KTAVMemoryPoolRAM> previous;
    std::lock_guard<std::mutex> lock(mMemoryPoolMutex);
    previous.swap(mMemoryPoolRAM);
    mMemoryPoolRAM = std::move(pool);
}

std::shared_ptr<KTAVMemoryPoolGPU> KTAVManager::GetMemoryPoolGPU(uint64_t gpuID) const
{
    std::lock_guard<std::mutex> lock(mMemoryPoolMutex);
    auto it = mMemoryPoolsGPU.find(static_cast<int64_t>(gpuID));
    return it == mMemoryPoolsGPU.end() ? nullptr : it->second;
}

void KTAVManager::SetMemoryPoolGPU(uint64_t gpuID, std::shared_ptr<KTAVMemoryPoolGPU> pool)
{
    std::lock_guard<std::mutex> lock(mMemoryPoolMutex);
    if (pool)
        mMemoryPoolsGPU[static_cast<int64_t>(gpuID)] = std::move(pool);
    else
        mMemoryPoolsGPU.erase(static_cast<int64_t>(gpuID));
}

namespace {

std::list<KTAVUnitPtr>* ListForKind(const KTAVUnitPtr& unit, std::list<KTAVUnitPtr>& pipelines,
                                    std::list<KTAVUnitPtr>& sources, std::list<KTAVUnitPtr>& sinks,
                                    std::list<KTAVUnitPtr>& filters)
{
    if (dynamic_cast<KTAVPipelineInterface*>(unit.get()))
        return &pipelines;
    if (dynamic_cast<KTAVSource*>(unit.get()))
        return &sources;
    if (dynamic_cast<KTAVSink*>(unit.get()))
        return &sinks;
    if (dynamic_cast<KTAVFilter*>(unit.get()))
        return &filters;
    return nullptr;
}

} // namespace

KTAVResult KTAVManager::RegisterUnit(const KTAVUnitPtr& unit)
{
    if (!unit)
        return KTAVResult::ErrInvalidParameter;
    CNoxThreadMutexLocker locker(mUnitListMutex);
    std::list<KTAVUnitPtr>* list = ListForKind(unit, mPipelines, mSources, mSinks, mFilters);
    if (list == nullptr)
        return KTAVResult::ErrInvalidParameter;
    list->push_back(unit);
    return KTAVResult::Ok;
}

KTAVResult KTAVManager::ReleaseUnit(const KTAVUnitPtr& unit)
{
    if (!unit)
        return KTAVResult::ErrNotFound;
    // The owner's child list first (its child mutex comes before the list
    // mutex), whether or not the unit is still listed.
    const std::string ownerID = unit->GetOwnerID();
    if (!ownerID.empty()) {
        KTAVUnitPtr owner = FindUnitByID(ownerID);
        // An owner not (or no longer) registered still lets its child go.
        if (!owner)
            owner = unit->GetOwner();
        if (owner)
            owner->RemoveChildUnit(unit);
    }
    std::list<KTAVUnitPtr> released;
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (std::list<KTAVUnitPtr>* list : {&mSources, &mSinks, &mFilters}) {
        if (std::find(list->begin(), list->end(), unit) == list->end())
            continue;
        for (auto it = list->begin(); it != list->end();) {
            auto next = std::next(it);
            if (*it == unit)
                released.splice(released.end(), *list, it);
            it = next;
        }
        break;
    }
    locker.Unlock();
    // The references go after the mutex, should one be the unit's last.
    return released.empty() ? KTAVResult::ErrNotFound : KTAVResult::Ok;
}

std::vector<KTAVUnitPtr> KTAVManager::GetAllUnits()
{
    CNoxThreadMutexLocker locker(mUnitListMutex);
    std::vector<KTAVUnitPtr> units;
    units.reserve(mPipelines.size() + mSources.size() + mFilters.size() + mSinks.size());
    units.insert(units.end(), mPipelines.begin(), mPipelines.end());
    units.insert(units.end(), mSources.begin(), mSources.end());
    units.insert(units.end(), mFilters.begin(), mFilters.end());
    units.insert(units.end(), mSinks.begin(), mSinks.end());
    return units;
}

std::string KTAVManager::GetPreviewPipelineName()
{
    {
        std::lock_guard<std::mutex> lock(mTestingMutex);
        if (!mPreviewPipelineName.empty())
            return mPreviewPipelineName;
    }
    return GetPreviewPipelineID();
}

KTAVResult KTAVManager::Init()
{
    if (IsInitialized())
        KTAVAssertionFailed();
    KTAVResult result = KTAVResult::ErrUnknown;
    mTimeshiftRestarter.Open();

    // GPUs: a pool per listed GPU; without GPUs the engine works in RAM.
    KTAVGPUManager* gpuManager = KTAVGPUManager::GetInstance();
    result = gpuManager->IsInitialized() ? KTAVResult::Ok : KTAVResult::ErrNotInitialized;
    if (!result.Succeeded())
        result = gpuManager->Init();
    std::vector<KTAVGPUInfo> gpus;
    if (result.Succeeded()) {
        gpus = gpuManager->GetGPUList();
        if (gpus.empty())
            result = KTAVResult::ErrNotFound;
    }
    for (const KTAVGPUInfo& gpu : gpus)
        CreateMemoryPoolGPU(static_cast<uint64_t>(gpu.gpuID), gpu.name);
    CreateMemoryPoolRAM();

    const KTAVEngineSettings settings = GetEngineSettings();
    if (!NoxFile_DirectoryExists(settings.dataFolder))
        KTAVAssertionFailed();

    mDeviceChangeHandler.Init();
    mInitialized.store(true, std::memory_order_release);

    const std::string& recordingFolder = settings.recording.mRecordingFolder;
    if (!NoxFile_DirectoryExists(recordingFolder))
        NoxFile_CreateDirectory(recordingFolder, true);
    KTAVRecordingServicesInterface& recording = KTAVRecordingServicesInterface::Get();
    recording.StartRecordingFileMonitor(recordingFolder);
    recording.StartRecordingConversion(recordingFolder);

    // The GPU step's code gives way to the platform hook's.
    result = InitManagerPlatformSpecific();
    return result;
}

void KTAVManager::Teardown()
{
    DumpActiveUnits();
    if (!IsInitialized())
        KTAVAssertionFailed();
    mInitialized.store(false, std::memory_order_release);
    // A timeshift restart still under way ends here, before the units it
    // would stop or start go; none is taken until the next Init.
    mTimeshiftRestarter.Close();
    mDeviceChangeHandler.Deinit();
    // The restart helper stops observing while the units are still listed:
    // after the lists are emptied below nothing would find them, and a unit
    // someone else still holds would go on calling a helper that may be gone.
    KTAVRecordingControlInterface::Get().RemoveRestartObservers();

    std::list<KTAVUnitPtr> pipelines;
    std::list<KTAVUnitPtr> sources;
    std::list<KTAVUnitPtr> sinks;
    std::list<KTAVUnitPtr> filters;
    {
        CNoxThreadMutexLocker locker(mUnitListMutex);
        pipelines = mPipelines;
    }
    for (const KTAVUnitPtr& pipeline : pipelines)
        pipeline->SetUnitState(KTAVUnitStatePaused);
    pipelines.clear();
    {
        CNoxThreadMutexLocker locker(mUnitListMutex);
        sinks.swap(mSinks);
        pipelines.swap(mPipelines);
        sources.swap(mSources);
        filters.swap(mFilters);
    }
    // Pipelines hear no more settings changes: the settings outlive the
    // teardown, and a change would configure a deinitialised pipeline again.
    for (const KTAVUnitPtr& pipeline : pipelines) {
        if (auto* listener = dynamic_cast<KTAVSettingsNotificationInterface*>(pipeline.get()))
            mEngineSettings.RemoveListener(std::shared_ptr<KTAVSettingsNotificationInterface>(pipeline, listener));
    }
    for (std::list<KTAVUnitPtr>* list : {&sinks, &pipelines, &sources, &filters}) {
        for (const KTAVUnitPtr& unit : *list)
            unit->Deinit();
    }
    // The units, and the buffers they keep, go before their pools are
    // cleared: a clear frees only the free blocks, and one still held would
    // never be freed.
    for (std::list<KTAVUnitPtr>* list : {&sinks, &pipelines, &sources, &filters})
        list->clear();
    ClearMemoryPools();
    KTAVGPUManager::GetInstance()->Deinit();

    KTAVRecordingServicesInterface& recording = KTAVRecordingServicesInterface::Get();
    recording.StopRecordingFileMonitor();
    recording.StopRecordingConversion();
    DeleteTemporaryFiles();
    const std::string path = GetSettingsFilePath();
    if (!path.empty())
        mEngineSettings.WriteToFile(path);
    DeinitManagerPlatformSpecific();
}

KTAVResult KTAVManager::DeleteTemporaryFiles()
{
    KTAVResult result = KTAVResult::Ok;
    const KTAVEngineSettings settings = GetEngineSettings();
    const std::string& recordingFolder = settings.recording.mRecordingFolder;
    std::vector<std::string> paths;
    std::vector<std::string> names;
    if (!settings.tmpFolder.empty() && NoxFile_ListDirectory(settings.tmpFolder, names, false)) {
        for (const std::string& name : names)
            paths.push_back(settings.tmpFolder + "/" + name);
    }
    // Without a recording folder the timeshift files would be looked for at
    // the root of the file system, and "/_Timeshift.mp4" deleted.
    if (!recordingFolder.empty()) {
        NoxFile_ListDirectory(recordingFolder, names, false);
        for (const std::string& name : names) {
            if (name.find(kKTAVTidebankFilePart) != std::string::npos)
                paths.push_back(recordingFolder + "/" + name);
        }
        paths.push_back(recordingFolder + "/" + "_Timeshift" + ".mp4");
    }
    for (const std::string& path : paths) {
        if (NoxFile_Exists(path) && !NoxFile_DirectoryExists(path) && !NoxFile_Delete(path))
            result = KTAVResult::ErrCouldNotOpenFile;
    }
    return result;
}

void KTAVManager::DumpActiveUnits()
{
    // The log of this build drops the table; building it still walks every unit.
    const std::string table = GetActiveUnitsTable(false);
    (void)table;
}

void KTAVManager::SetAllowAllDevices(bool allow)
{
    KTAVDevicePlatformInterface& devices = KTAVDevicePlatformInterface::Get();
    if (!devices.CapabilitiesDatabaseHasEntries() && !devices.LoadCapabilitiesDatabase(std::string()).Succeeded())
        KTAVAssertionFailed();
    if (!devices.CapabilitiesDatabaseHasEntries())
        KTAVAssertionFailed();
    devices.SetAllowAllDevices(allow);
    mSourceListDirty.exchange(true);
}

void KTAVManager::RotateLogFolder(const std::string& folder, const std::string& name)
{
    KTAVFileLogger::RotateLogFolder(folder, name, 10);
}
