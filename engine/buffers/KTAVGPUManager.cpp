/*
 * Keeps the list of GPUs and opens their objects on demand. Init fills the list from the installed
 * platform; lookups by kind or name walk it to find a GPU ID and then join the path of GetGPU,
 * which returns an object already opened or opens one. The initialised flag does not gate lookups:
 * since Deinit keeps the list, a later GetGPU opens a fresh object.
 */
#include "engine/buffers/KTAVGPUManager.h"

#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUPlatformInterface.h"
#include "engine/buffers/testing/KTAVGPUManagerTesting.h"
#include "portable-core/base/KTAVAssertionFailed.h"

KTAVGPUManager* KTAVGPUManager::GetInstance()
{
    static KTAVGPUManager* const sInstance = new KTAVGPUManager();
    return sInstance;
}

KTAVGPUManager::~KTAVGPUManager()
{
    Deinit();
}

KTAVResult KTAVGPUManager::Init()
{
    // The platform is asked before the guard is taken, so lookups are not held up while it lists
    // the devices.
    KTAVGPUPlatformInterface* platform = KTAVGPUPlatformInterface::GetInstalled();
    std::vector<KTAVGPUInfo> list;
    if (platform)
        list = platform->GetGPUList();
    std::lock_guard<std::recursive_mutex> lock(mGuard);
    if (list.empty())
        return KTAVResult::ErrNotFound;
    mList = std::move(list);
    mInitialized = true;
    return KTAVResult::Ok;
}

void KTAVGPUManager::Deinit()
{
    // Declared before the lock and therefore destroyed after it, so an object whose last reference
    // is here runs its destructor with the guard already released.
    std::list<std::shared_ptr<KTAVGPUInterface>> opened;
    std::lock_guard<std::recursive_mutex> lock(mGuard);
    if (!mInitialized)
        KTAVAssertionFailed();
    mInitialized = false;
    for (const auto& gpu : mOpened)
        gpu->Deinit();
    // The objects go when their last holder lets go, after the guard.
    opened.swap(mOpened);
}

bool KTAVGPUManager::IsInitialized() const
{
    std::lock_guard<std::recursive_mutex> lock(mGuard);
    return mInitialized;
}

std::vector<KTAVGPUInfo> KTAVGPUManager::GetGPUList() const
{
    std::lock_guard<std::recursive_mutex> lock(mGuard);
    return mList;
}

KTAVResult KTAVGPUManager::GetGPUInfo(int64_t gpuID, KTAVGPUInfo* info) const
{
    if (!info) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    std::lock_guard<std::recursive_mutex> lock(mGuard);
    return GetGPUInfoLocked(gpuID, info);
}

// The caller must hold the guard, as for the other Locked method.
KTAVResult KTAVGPUManager::GetGPUInfoLocked(int64_t gpuID, KTAVGPUInfo* info) const
{
    for (const KTAVGPUInfo& listed : mList) {
        if (listed.gpuID == gpuID) {
            *info = listed;
            return KTAVResult::Ok;
        }
    }
    return KTAVResult::ErrNotFound;
}

KTAVResult KTAVGPUManager::GetGPU(int64_t gpuID, std::shared_ptr<KTAVGPUInterface>* gpu)
{
    std::lock_guard<std::recursive_mutex> lock(mGuard);
    return GetGPULocked(gpuID, gpu);
}

KTAVResult KTAVGPUManager::GetGPULocked(int64_t gpuID, std::shared_ptr<KTAVGPUInterface>* gpu)
{
    if (!gpu) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Opened objects are searched before the list, so one stays reachable even if a later Init no
    // longer lists its GPU.
    for (const auto& opened : mOpened) {
        if (opened->GetID() == gpuID) {
            *gpu = opened;
            return KTAVResult::Ok;
        }
    }
    KTAVGPUInfo info;
    KTAVResult result = GetGPUInfoLocked(gpuID, &info);
    if (!result.Succeeded())
        return result;
    std::shared_ptr<KTAVGPUInterface> made;
    result = OpenGPU(info, &made);
    if (result.Succeeded()) {
        // Registered only after a successful opening. The guard is held throughout, so two threads
        // asking for one GPU get the same object.
        mOpened.push_back(made);
        *gpu = std::move(made);
    }
    return result;
}

KTAVResult KTAVGPUManager::OpenGPU(const KTAVGPUInfo& info, std::shared_ptr<KTAVGPUInterface>* gpu)
{
    KTAVGPUPlatformInterface* platform = KTAVGPUPlatformInterface::GetInstalled();
    std::shared_ptr<KTAVGPUInterface> made = platform ? platform->CreateGPU(&info) : nullptr;
    if (!made)
        return KTAVResult::ErrUnknown;
    // When Init fails, the new object is dropped on return and the caller's pointer stays as it
    // was.
    KTAVResult result = made->Init();
    if (result.Succeeded())
        *gpu = std::move(made);
    return result;
}

KTAVResult KTAVGPUManager::GetGPUByIndex(int32_t kind, int32_t index, std::shared_ptr<KTAVGPUInterface>* gpu)
{
    std::lock_guard<std::recursive_mutex> lock(mGuard);
    int32_t count = 0;
    for (const KTAVGPUInfo& listed : mList) {
        // Here -1 switches the filter off, so GPUs of kind Other, which is also -1, cannot be
        // picked out alone.
        if (kind != -1 && listed.kind != kind)
            continue;
        // The count is compared before it grows: with kinds 1, 3, 3 listed, kind 3 and index 1
        // give the third entry. A negative index matches nothing. If the chosen GPU fails to open,
        // that error is returned and no further entry is tried.
        if (count++ == index)
            return GetGPULocked(listed.gpuID, gpu);
    }
    return KTAVResult::ErrNotFound;
}

KTAVResult KTAVGPUManager::GetGPUByName(const std::string& name, int32_t index,
                                        std::shared_ptr<KTAVGPUInterface>* gpu)
{
    std::lock_guard<std::recursive_mutex> lock(mGuard);
    int32_t count = 0;
    for (const KTAVGPUInfo& listed : mList) {
        if (listed.name != name)
            continue;
        // The index tells apart several cards of the same name.
        if (count++ == index)
            return GetGPULocked(listed.gpuID, gpu);
    }
    return KTAVResult::ErrNotFound;
}

bool KTAVGPUManager::HasGPUOfKind(int32_t kind) const
{
    std::lock_guard<std::recursive_mutex> lock(mGuard);
    for (const KTAVGPUInfo& listed : mList) {
        // Unlike in GetGPUByIndex, -1 is compared as a kind of its own here.
        if (listed.kind == kind)
            return true;
    }
    return false;
}

std::unique_ptr<KTAVGPUManager> KTAVGPUManagerTesting::MakeSeparateManager()
{
    return std::unique_ptr<KTAVGPUManager>(new KTAVGPUManager());
}
