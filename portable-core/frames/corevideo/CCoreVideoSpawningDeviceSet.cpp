/*
 * Chooses between making a CoreVideo device and deferring to the base class.
 * AttemptToMakeNewDeviceLocked needs a description that IsCoreVideoSpec accepts and an adapter ID
 * that is a CCoreVideoAdapterID. If either is lacking, the request goes to the base with its
 * arguments unchanged; otherwise the device is built from the adapter ID alone, and useParent,
 * addNew and lock play no part.
 */
#include "portable-core/frames/corevideo/CCoreVideoSpawningDeviceSet.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCoreVideoSpawningDeviceSet, const CCountedPtr<CAbstractSupportFactory>&,
                             const CAbstractLibraryLoaderSetPtr&, const CCountedPtr<CAbstractFrameDeviceSet>&, bool>
    sConstructor;
const TRegisteredDynCast<CCoreVideoSpawningDeviceSet> sDynCast;

constexpr const char* kMakeOrigin =
    "virtual CAbstractFrameDevicePtr CCoreVideoSpawningDeviceSet::AttemptToMakeNewDeviceLocked(const "
    "CAbstractFrameSpec &, bool, bool, StAnyMutex &)";

CRelayLoggerPtr LoaderLogger(const CAbstractLibraryLoaderSetPtr& librarySet)
{
    return librarySet ? librarySet->GetLogger() : nullptr;
}

}  // namespace

// The base is virtual, so this initialiser takes effect only when this class is the most derived
// one; a class derived from it must construct CAbstractSpawningDeviceSet itself.
CCoreVideoSpawningDeviceSet::CCoreVideoSpawningDeviceSet(const CCountedPtr<CAbstractSupportFactory>& supportFactory,
                                                         const CAbstractLibraryLoaderSetPtr& librarySet,
                                                         const CCountedPtr<CAbstractFrameDeviceSet>& parent,
                                                         bool newDevicesFromParentSet)
    : CAbstractSpawningDeviceSet(supportFactory, librarySet, parent, newDevicesFromParentSet)
{
}

CCoreVideoSpawningDeviceSet::~CCoreVideoSpawningDeviceSet() = default;

bool CCoreVideoSpawningDeviceSet::IsCoreVideoSpec(const CAbstractFrameSpec& spec)
{
    if (spec.GetType() != kFrameTypeCoreVideo)
        return false;
    const int number = spec.GetSubtype();
    // Subtypes are compared as plain numbers, and a CoreVideo description with an unlisted one, 2
    // for example, is refused.
    return number == 0 || number == 1 || number == 12 || number == 13 || number == 14;
}

CAbstractFrameDevicePtr CCoreVideoSpawningDeviceSet::AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec,
                                                                                  bool useParent, bool addNew,
                                                                                  StAnyMutex& lock)
{
    // A refused description yields null just as an adapter of another kind does, so the single
    // test below covers both.
    const CCoreVideoAdapterIDPtr adapterID =
        IsCoreVideoSpec(spec) ? spec.GetAdapterID().DynamicCast<CCoreVideoAdapterID>() : nullptr;
    if (!adapterID)
        return CAbstractSpawningDeviceSet::AttemptToMakeNewDeviceLocked(spec, useParent, addNew, lock);
    CCountedPtr<CCoreVideoFrameDevice> device;
    const int32_t hr = SafeNew(device, adapterID);
    // A failure is logged, not thrown, and control goes on to the return.
    if (hr != 0)
        RelayLoggerPrintf(LoaderLogger(GetLibrarySet()), kMakeOrigin, 4,
                          "Error %d (%s) evaluating SafeNew(adapterID) at line 952.", hr, NoxGetResultName(hr));
    return device;
}
