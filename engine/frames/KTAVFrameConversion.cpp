/*
 * Runs engine conversions on the shared interop hub and sees to it that the hub knows the engine's
 * library and an engine device. The constructor finds or adds both entries; MakeFrameForBuffer
 * later looks the device up in the hub again, instead of keeping it, and wraps an engine buffer in
 * a frame on it. A setup step that fails in the constructor just ends it early, and the caller
 * notices by a null library or a null frame.
 */
#include "engine/frames/KTAVFrameConversion.h"

#include <mutex>

#include "engine/frames/CKTAVFrameDevice.h"
#include "engine/frames/KTAVInteropHubForConversion.h"
#include "portable-core/frames/conversion/CPUConversionNodeRegistrations.h"
#include "portable-core/frames/interop/UInteropStatics.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"

namespace {

// Conversions built at once find or add the engine library and device one
// at a time, so the hub's sets get one of each.
std::mutex gEngineEntriesMutex;

CAbstractFrameSpec EngineDeviceSpec()
{
    return CAbstractFrameSpec(kFrameTypeKTAV, nullptr, kFrameMapModeAny, kFrameSubtypeDefault);
}

// A device of another class fails the cast and counts as no engine device.
CKTAVFrameDevicePtr FindEngineDevice(const UAbstractHubPtr& hub)
{
    if (!hub || !hub->GetDeviceSet())
        return nullptr;
    const CAbstractFrameDevicePtr device = hub->GetDeviceSet()->FindDeviceForSpec(EngineDeviceSpec(), true);
    return device ? device.DynamicCast<CKTAVFrameDevice>() : nullptr;
}

}  // namespace

KTAVFrameConversion::KTAVFrameConversion(const CAbstractFrameSpec& destSpec,
                                         const CManagedFrameConversion::FrameStoreType& storeType,
                                         const CAbstractFrameAliasMode& sourceMode,
                                         const CAbstractFrameOpMode& destOperation, const CAbstractFrameStorePtr& store,
                                         const CCountedPtr<CAbstractFrameConverter>& converter,
                                         const CImageConversionOptions& options)
    : CManagedFrameConversion(GetInteropHubForConversion(), destSpec, storeType, sourceMode, destOperation, store,
                              converter, options)
{
    const UAbstractHubPtr& hub = GetHub();
    if (!hub || !hub->GetStatics() || !hub->GetStatics()->GetLibrarySet())
        return;
    const CAbstractLibraryLoaderSetPtr& libraries = hub->GetStatics()->GetLibrarySet();
    // Held to the end of the constructor, over the lookups as well as the adds: released between a
    // miss and AddLibrary, it would let a second thread miss too.
    std::lock_guard<std::mutex> guard(gEngineEntriesMutex);
    const CAbstractFrameLibraryPtr found = libraries->FindLibraryForType(kFrameTypeKTAV, kFrameSubtypeDefault);
    mEngineLibrary = found ? found.DynamicCast<CKTAVFrameLibrary>() : nullptr;
    if (!mEngineLibrary) {
        const UInteropStaticsPtr statics = hub->GetStatics().DynamicCast<UInteropStatics>();
        // The device is built on the library, so without one there is nothing more to set up.
        if (SafeNewLocal(mEngineLibrary, statics) != 0)
            return;
        libraries->AddLibrary(mEngineLibrary);
    }
    // Checked apart from the library: an earlier conversion may have added the library and then
    // failed to make the device, and this one makes up for it.
    if (FindEngineDevice(hub) || !hub->GetDeviceSet())
        return;
    CKTAVFrameDevicePtr device;
    if (SafeNewLocal(device, mEngineLibrary) == 0)
        hub->GetDeviceSet()->AddDevice(device);
}

KTAVFrameConversion::~KTAVFrameConversion()
{
    // Lets the library go while the base part of the conversion still exists.
    mEngineLibrary = nullptr;
}

CKTAVFramePtr KTAVFrameConversion::MakeFrameForBuffer(const KTAVVideoBufferPtr& buffer)
{
    const UAbstractHubPtr hub = GetHub();
    const CKTAVFrameDevicePtr device = FindEngineDevice(hub);
    if (!device || !buffer)
        return nullptr;
    CKTAVFramePtr frame;
    // The result code is dropped, as a failure reaches the caller as a null frame.
    SafeNewLocal(frame, device, buffer);
    return frame;
}
