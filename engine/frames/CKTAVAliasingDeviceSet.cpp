#include "engine/frames/CKTAVAliasingDeviceSet.h"

#include "engine/buffers/KTAVGPUManager.h"
#include "engine/frames/CKTAVFrameLibrary.h"
#include "engine/frames/KTAVFrameBridge.h"
#include "engine/frames/KTAVFrameConversionSupportFactory.h"
#include "engine/frames/KTAVFrameResults.h"
#include "portable-core/frames/interop/CInteropSpawningDeviceSet.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

constexpr AFResult kInvalidArgument = static_cast<AFResult>(0x80070057u);

const TRegisteredDynCast<CKTAVAliasingDeviceSet> sRegisteredDynCast;
const TRegisteredConstructor<CInteropSpawningDeviceSet, const CInteropSupportFactoryPtr&,
                             const CAbstractLibraryLoaderSetPtr&, CKTAVAliasingDeviceSet*, bool&>
    sChildConstructor;

CAbstractFrameDeviceSetPtr MakeRootInteropSet(KTAVFrameConversionSupportFactory* supportFactory,
                                              const CAbstractLibraryLoaderSetPtr& librarySet)
{
    CCountedPtr<CInteropSpawningDeviceSet> set;
    SafeNewLocal(set, CInteropSupportFactoryPtr(supportFactory), librarySet, CAbstractFrameDeviceSetPtr(), true);
    return set;
}

}  // namespace

CKTAVAliasingDeviceSet::CKTAVAliasingDeviceSet(KTAVFrameConversionSupportFactory* supportFactory,
                                               const CAbstractLibraryLoaderSetPtr& librarySet,
                                               CAbstractFrameDeviceSetPtr parent)
    : CAbstractSpawningDeviceSet(CCountedPtr<CAbstractSupportFactory>(supportFactory), librarySet, parent, true)
{
}

CKTAVAliasingDeviceSet::CKTAVAliasingDeviceSet(KTAVFrameConversionSupportFactory* supportFactory,
                                               const CAbstractLibraryLoaderSetPtr& librarySet)
    : CKTAVAliasingDeviceSet(supportFactory, librarySet, MakeRootInteropSet(supportFactory, librarySet))
{
}

CKTAVAliasingDeviceSet::~CKTAVAliasingDeviceSet() = default;

bool CKTAVAliasingDeviceSet::AddDevice(const CAbstractFrameDevicePtr&)
{
    return false;
}

bool CKTAVAliasingDeviceSet::RemoveDevice(const CAbstractFrameDevicePtr&)
{
    return false;
}

CAbstractFrameDevicePtr CKTAVAliasingDeviceSet::MakeNewDevice(bool newDevicesFromParentSet)
{
    const CInteropSupportFactoryPtr factory = GetSupportFactory().DynamicCast<CInteropSupportFactory>();
    CCountedPtr<CInteropSpawningDeviceSet> child;
    SafeNew(child, factory, GetLibrarySet(), this, newDevicesFromParentSet);
    return child;
}

CAbstractFrameDevicePtr CKTAVAliasingDeviceSet::FindDeviceForSpecLocked(StAnyMutex& lock,
                                                                        const CAbstractFrameSpec& spec)
{
    if (!spec.GetAdapterID())
        return nullptr;
    (void)PrepareAdapterLocked(lock, spec.GetAdapterID());
    return CAbstractSpawningDeviceSet::FindDeviceForSpecLocked(lock, spec);
}

AFResult CKTAVAliasingDeviceSet::PrepareAdapter(const CCountedPtr<CAbstractAdapterID>& adapter)
{
    StAnyMutex lock(GetSetMutex());
    return PrepareAdapterLocked(lock, adapter);
}

CAbstractFrameDevicePtr CKTAVAliasingDeviceSet::GetPreparedDevice()
{
    return nullptr;
}

AFResult CKTAVAliasingDeviceSet::PrepareAdapterLocked(StAnyMutex& lock, const CCountedPtr<CAbstractAdapterID>& adapter)
{
    const CAbstractFrameLibraryPtr found =
        GetLibrarySet() ? GetLibrarySet()->FindLibraryForType(kFrameTypeKTAV, kFrameSubtypeDefault) : nullptr;
    const CKTAVFrameLibraryPtr library = found ? found.DynamicCast<CKTAVFrameLibrary>() : nullptr;
    if (!library || !adapter)
        return kInvalidArgument;
    const int64_t gpuID = GetGPUIDForAdapter(*library, adapter);
    std::shared_ptr<KTAVGPUInterface> gpu;
    KTAVGPUManager* manager = KTAVGPUManager::GetInstance();
    const KTAVResult result = manager ? manager->GetGPU(gpuID, &gpu) : KTAVResult(KTAVResult::ErrNotInitialized);
    if (result.Succeeded())
        return OnAdapterGPUPrepared(lock, adapter, gpu);
    return static_cast<AFResult>(AFResultFromKTAVResult(result));
}

AFResult CKTAVAliasingDeviceSet::OnAdapterGPUPrepared(StAnyMutex&, const CCountedPtr<CAbstractAdapterID>&,
                                                      const std::shared_ptr<KTAVGPUInterface>&)
{
    return 0;
}

AFResult CKTAVAliasingDeviceSet::PruneDevicesForAdapterLocked(StAnyMutex&, const CCountedPtr<CAbstractAdapterID>& adapter,
                                                              const CAbstractFrameType& type, void* apiSpecificID)
{
    if (!apiSpecificID || !adapter)
        return kInvalidArgument;
    bool kept = false;
    for (int index = 0; index < GetDeviceCount(); ++index) {
        const CAbstractFrameDevicePtr device = GetDevice(index);
        if (!device || device->GetType() != type)
            continue;
        const CCountedPtr<CAbstractAdapterID> deviceAdapter = device->GetAdapterID();
        if (!deviceAdapter || !deviceAdapter->IsSameAdapter(adapter.get()))
            continue;
        if (!kept && device->GetAPISpecificID() == apiSpecificID) {
            kept = true;
            continue;
        }
        CAbstractFrameDeviceSet::RemoveDevice(device);
        break;
    }
    return kept ? 0 : 1;
}
