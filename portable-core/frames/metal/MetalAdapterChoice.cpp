/*
 * Picks one of the CoreVideo adapters known to a hub's statics, from a numeric preference, a Metal
 * device or a surface. Both public choosers can end in Choose, which insists that the first
 * adapter is the multiplex one and keeps it as the last resort, so a preference that finds nothing
 * still succeeds. The surface variant tries a shortcut to the multiplex adapter before it hands
 * over. Lookup by device walks the statics' adapter set and compares registry IDs.
 */
#include "portable-core/frames/metal/MetalAdapterChoice.h"

#include <string>

#include "platform/metal/MTLDevice.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CoreVideoAdapterSearch.h"
#include "portable-core/frames/metal/CMetalLibrary.h"
#include "portable-core/frames/metal/MetalGPUName.h"
#include "portable-core/objects/CrossModuleDynCast.h"

namespace {

constexpr IOSurfaceLockOptions kReadOnlyAvoidSync = kIOSurfaceLockReadOnly | kIOSurfaceLockAvoidSync;

UAbstractStaticsPtr StaticsOf(const UAbstractHubPtr& hub)
{
    return hub ? hub->GetStatics() : nullptr;
}

// The adapter at position skip, unless it is the multiplex one.
bool FindGPU(const UAbstractStaticsPtr& statics, CCoreVideoAdapterIDPtr& out, int skip,
             CAbstractGPUManufacturer manufacturer)
{
    // The search writes to a local, so a failed lookup leaves out as it was for the caller's next
    // fallback.
    CCoreVideoAdapterIDPtr found;
    if (!UCVFindAdapterID(statics, found, skip, manufacturer) || found->IsMultiplex())
        return false;
    out = found;
    return true;
}

int32_t Choose(CCoreVideoAdapterIDPtr& out, const UAbstractHubPtr& hub, int32_t preference)
{
    const UAbstractStaticsPtr statics = StaticsOf(hub);
    CCoreVideoAdapterIDPtr multiplex;
    // Position 0 has to be the multiplex adapter: the later searches at position 1 count on it to
    // mean the first adapter after the multiplex one.
    if (!UCVFindAdapterID(statics, multiplex, 0, kGPUManufacturerUnknown) || !multiplex->IsMultiplex())
        return kNoxResultGenericFailure;
    switch (preference) {
    case 0:
    case 3:
        if (FindGPU(statics, out, 0, kGPUManufacturerIntel))
            return 0;
        // Without a usable Intel adapter, preferences 0 and 3 go on as 2 does.
        [[fallthrough]];
    case 2:
        if (FindGPU(statics, out, 1, kGPUManufacturerUnknown))
            return 0;
        break;
    case 4: {
        const CAbstractLibraryLoaderSetPtr& libraries = statics->GetLibrarySet();
        const CMetalLibraryPtr metal =
            libraries ? libraries->FindLibraryForType(kFrameTypeMetal, kFrameSubtypeDefault).DynamicCast<CMetalLibrary>()
                      : nullptr;
        if (metal) {
            const CCoreVideoAdapterIDPtr found =
                FindCoreVideoAdapterIDForMetalDevice(metal->CreateSystemDefaultDevice(), statics);
            if (found) {
                out = found;
                return 0;
            }
        }
        if (FindGPU(statics, out, 1, kGPUManufacturerUnknown))
            return 0;
        break;
    }
    default:
        break;
    }
    out = multiplex;
    return 0;
}

}  // namespace

CCoreVideoAdapterIDPtr FindCoreVideoAdapterIDForMetalDevice(const std::shared_ptr<MTLDevice>& device,
                                                           const UAbstractStaticsPtr& statics)
{
    if (!device || !statics || !statics->GetAdapterIDSet())
        return nullptr;
    // The device's own ID, else the hash of its name, as the device list
    // gives it; no list entry is made, so no unnamed GPU is counted.
    const std::string& name = device->name();
    const uint64_t registryID = device->respondsToRegistryID()
                                    ? device->registryID()
                                    : HashGPUName(name.c_str(), static_cast<int>(name.size()));
    const CCountedPtr<CAbstractAdapterIDSet> set = statics->GetAdapterIDSet();
    for (int i = 0;; ++i) {
        const CCountedPtr<CAbstractAdapterID> adapter = set->GetAdapterID(i);
        if (!adapter)
            return nullptr;
        // An adapter of another kind fails the cast and is passed over; the walk ends at the first
        // null entry.
        CCoreVideoAdapterIDPtr coreVideo = adapter.DynamicCast<CCoreVideoAdapterID>();
        if (coreVideo && coreVideo->GetRegistryID() == registryID)
            return coreVideo;
    }
}

int32_t UCVChooseAdapterID(CCoreVideoAdapterIDPtr& out, const UAbstractHubPtr& hub, int32_t preference)
{
    try {
        return Choose(out, hub, preference);
    } catch (int code) {
        return code;
    } catch (...) {
        return kNoxResultUnexpected;
    }
}

int32_t UCVChooseAdapterIDForSurface(CCoreVideoAdapterIDPtr& out, const UAbstractHubPtr& hub, IOSurfaceRef surface,
                                     int32_t preference)
{
    // The lock is only a probe and is released at once with the same options, as IOSurface
    // requires. AvoidSync makes it fail rather than wait for a costly copy back from the GPU, and
    // a failed lock leads to the ordinary choice.
    if (surface && preference == 0 && IOSurfaceLock(surface, kReadOnlyAvoidSync, nullptr) == kIOReturnSuccess) {
        IOSurfaceUnlock(surface, kReadOnlyAvoidSync, nullptr);
        CCoreVideoAdapterIDPtr first;
        if (UCVFindAdapterID(StaticsOf(hub), first, 0, kGPUManufacturerUnknown) && first->IsMultiplex()) {
            out = first;
            return 0;
        }
    }
    return UCVChooseAdapterID(out, hub, preference);
}
