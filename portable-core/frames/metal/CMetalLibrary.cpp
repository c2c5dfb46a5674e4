/*
 * Fills a list with the system's Metal devices at construction and matches adapters to it by
 * registry ID. The methods that read or change the list hold mSpinLock while they do so. Devices
 * leave as shared pointers, so one that a caller holds stays alive after it is removed from the
 * list.
 */
#include "portable-core/frames/metal/CMetalLibrary.h"

#include "platform/metal/MTLDevice.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"
#include "portable-core/threads/CSpinLockGuard.h"

namespace {

const TRegisteredConstructor<CMetalLibrary, const CRelayLoggerPtr&> sConstructor1;
const TRegisteredConstructor<CMetalLibrary, CRelayLoggerPtr&> sConstructor2;
const TRegisteredDynCast<CMetalLibrary> sDynCast;

// Fast enumeration of the device list hands out this many at a time.
constexpr size_t kEnumerationBatch = 16;

}  // namespace

CMetalLibrary::CMetalLibrary(const CRelayLoggerPtr& logger)
    : CAbstractFrameLibrary("<MetalLibrary>", nullptr, false, logger)
{
    // AddDevice is virtual, but during construction the call resolves to this class's version, so
    // an override in a derived class does not see the initial devices.
    AddAllDevices();
}

CMetalLibrary::~CMetalLibrary()
{
    mDevices.Free();
}

void CMetalLibrary::AddAllDevices()
{
    const std::vector<std::shared_ptr<MTLDevice>> devices = MTLCopyAllDevices();
    // The batches visit the devices in plain list order: with 20 devices, 0 to 15 and then 16 to
    // 19. The lock is not held here, since AddDevice takes it for each device.
    for (size_t start = 0; start < devices.size(); start += kEnumerationBatch)
        for (size_t i = start; i < devices.size() && i < start + kEnumerationBatch; ++i)
            AddDevice(devices[i]);
}

bool CMetalLibrary::SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    return type == kFrameTypeMetal && (subtype == kFrameSubtypeDefault || subtype == kFrameSubtypeMetalIOSurface ||
                                       subtype == kFrameSubtypeMetalCoreVideo || subtype == kFrameSubtypeMetalShared);
}

AFResult CMetalLibrary::GetDevices(TBarebonesLazyArray<CMetalDeviceEntry>& out)
{
    // Emptied before the lock is taken, as out belongs to the caller. On a failed append it keeps
    // the entries copied so far.
    out.SetCount(0);
    CSpinLockGuard guard(&mSpinLock, true);
    for (int32_t i = 0; i < mDevices.GetCount(); ++i) {
        // A copy that runs out of memory is told, not passed off as the
        // whole list.
        const int32_t code = out.Append(mDevices[i]);
        if (code != 0)
            return code;
    }
    return 0;
}

std::shared_ptr<MTLDevice> CMetalLibrary::FindDeviceForAdapterID(const CCountedPtr<CAbstractAdapterID>& adapter, bool)
{
    const CCoreVideoAdapterIDPtr coreVideo = adapter.DynamicCast<CCoreVideoAdapterID>();
    if (!coreVideo || coreVideo->IsMultiplex())
        return nullptr;
    CSpinLockGuard guard(&mSpinLock, true);
    // The returned pointer is copied before the guard is released, so a concurrent removal cannot
    // destroy the device in between. The bool parameter has no effect.
    for (int32_t i = 0; i < mDevices.GetCount(); ++i)
        if (mDevices[i].registryID == coreVideo->GetRegistryID())
            return mDevices[i].device.get();
    return nullptr;
}

std::shared_ptr<MTLDevice> CMetalLibrary::CreateSystemDefaultDevice()
{
    std::shared_ptr<MTLDevice> device = MTLCreateSystemDefaultDevice();
    // Metal may have no default device; the null is then ignored by the list and returned to the
    // caller.
    AddDevice(device);
    return device;
}

void CMetalLibrary::AddDevice(const std::shared_ptr<MTLDevice>& device)
{
    if (!device)
        return;
    // The search and the append share one hold of the lock, so two threads adding the same device
    // cannot both miss it.
    CSpinLockGuard guard(&mSpinLock, true);
    for (int32_t i = 0; i < mDevices.GetCount(); ++i)
        if (mDevices[i].device.get() == device)
            return;
    mDevices.Append(CMetalDeviceEntry(device));
}

void CMetalLibrary::RemoveDevice(const std::shared_ptr<MTLDevice>& device)
{
    CSpinLockGuard guard(&mSpinLock, true);
    for (int32_t i = 0; i < mDevices.GetCount(); ++i) {
        if (mDevices[i].device.get() == device) {
            // Removal shifts the later entries, so the loop must not continue with this index. A
            // device that is not listed leaves the list unchanged.
            mDevices.RemoveAt(i);
            return;
        }
    }
}
