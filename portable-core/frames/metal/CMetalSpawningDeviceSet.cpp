/*
 * Answers requests for Metal frame devices by wrapping a CoreVideo device of the same adapter in
 * an aliasing device. A request is tested for type, subtype, library and adapter; the CoreVideo
 * device then comes from the set's own locked lookup and is combined with the Metal library. A
 * request that fails a test, or for which no CoreVideo device turns up, goes to the base set with
 * its original spec. The caller's lock is handed on through these calls.
 */
#include "portable-core/frames/metal/CMetalSpawningDeviceSet.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/CMetalLibrary.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

// The types after the class name mirror the constructor's parameters in order, so a change to one
// has to be made in the other.
const TRegisteredConstructor<CMetalSpawningDeviceSet, const CCountedPtr<CAbstractSupportFactory>&,
                             const CAbstractLibraryLoaderSetPtr&, const CCountedPtr<CAbstractFrameDeviceSet>&, bool>
    sConstructor;
const TRegisteredDynCast<CMetalSpawningDeviceSet> sDynCast;

constexpr const char* kMakeOrigin =
    "virtual CAbstractFrameDevicePtr CMetalSpawningDeviceSet::AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec "
    "&, bool, bool, StAnyMutex &)";

// The subtype converts to its number for the test: 18, 19 and 20 pass along with 0 and 1, while 2
// or 17 sends the request to the CoreVideo set.
bool IsMetalSubtype(const CAbstractFrameSubtype& subtype)
{
    const int number = subtype;
    return number == 0 || number == 1 || number == 18 || number == 19 || number == 20;
}

}  // namespace

// CAbstractSpawningDeviceSet is a virtual base, so the most derived class has to initialise it
// itself; the arguments CCoreVideoSpawningDeviceSet would give it are ignored when this class is
// the one being built.
CMetalSpawningDeviceSet::CMetalSpawningDeviceSet(const CCountedPtr<CAbstractSupportFactory>& supportFactory,
                                                 const CAbstractLibraryLoaderSetPtr& librarySet,
                                                 const CCountedPtr<CAbstractFrameDeviceSet>& parent,
                                                 bool newDevicesFromParentSet)
    : CAbstractSpawningDeviceSet(supportFactory, librarySet, parent, newDevicesFromParentSet),
      CCoreVideoSpawningDeviceSet(supportFactory, librarySet, parent, newDevicesFromParentSet)
{
}

CMetalSpawningDeviceSet::~CMetalSpawningDeviceSet() = default;

CAbstractFrameDevicePtr CMetalSpawningDeviceSet::AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec,
                                                                              bool useParent, bool addNew,
                                                                              StAnyMutex& lock)
{
    if (spec.GetType() != kFrameTypeMetal)
        return CCoreVideoSpawningDeviceSet::AttemptToMakeNewDeviceLocked(spec, useParent, addNew, lock);
    const CAbstractLibraryLoaderSetPtr& librarySet = GetLibrarySet();
    const CMetalLibraryPtr metalLibrary =
        librarySet ? librarySet->FindOrLoadLibrary(kFrameTypeMetal, kFrameSubtypeDefault).DynamicCast<CMetalLibrary>()
                   : nullptr;
    const CCoreVideoAdapterIDPtr adapter = spec.GetAdapterID().DynamicCast<CCoreVideoAdapterID>();
    if (IsMetalSubtype(spec.GetSubtype()) && metalLibrary && adapter) {
        // Only type and subtype change in the copy, so the adapter carries over. Should the lookup
        // lead back into this method, the spec is no longer of Metal type and the first test
        // routes it to the base set, which ends the recursion.
        CAbstractFrameSpec coreVideoSpec = spec;
        coreVideoSpec.SetType(kFrameTypeCoreVideo, kFrameSubtypeDefault);
        const CCountedPtr<CCoreVideoFrameDevice> coreVideoDevice =
            GetDeviceForSpecLocked(coreVideoSpec, useParent, addNew, lock).DynamicCast<CCoreVideoFrameDevice>();
        if (coreVideoDevice) {
            CCountedPtr<CMetalCoreVideoAliasingDevice> device;
            const int32_t hr = SafeNew(device, metalLibrary, coreVideoDevice, adapter);
            if (hr != 0)
                RelayLoggerPrintf(metalLibrary->GetLogger(), kMakeOrigin, 4,
                                  "Error %d (%s) evaluating SafeNew(metalLibrary, cvDevice, "
                                  "spec.GetAdapterID().DynamicCast<CCoreVideoAdapterID>()) at line 1520.",
                                  hr, NoxGetResultName(hr));
            return device;
        }
    }
    return CCoreVideoSpawningDeviceSet::AttemptToMakeNewDeviceLocked(spec, useParent, addNew, lock);
}
