/*
 * Decides for each frame description whether a CUDA device is built here or the base class takes
 * the request. The test has two parts, first the type and subtype, then the class of the adapter
 * ID, and a request that fails either goes to the base with its arguments unchanged. The static
 * objects register the constructors and the cast for the argument types they name.
 */
#include "portable-core/frames/cuda/CCudaSpawningDeviceSet.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/cuda/CCudaAdapterID.h"
#include "portable-core/frames/cuda/CCudaFrameDevice.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCudaSpawningDeviceSet, const CCountedPtr<CAbstractSupportFactory>&,
                             const CAbstractLibraryLoaderSetPtr&, const CCountedPtr<CAbstractFrameDeviceSet>&, bool>
    sConstructor;
// Matches the argument types of the SafeNew call in MakeNewDevice, where this is a raw pointer and
// the flag is a named bool, hence bool&.
const TRegisteredConstructor<CCudaSpawningDeviceSet, const CCountedPtr<CAbstractSupportFactory>&,
                             const CAbstractLibraryLoaderSetPtr&, CCudaSpawningDeviceSet*, bool&>
    sChildConstructor;
const TRegisteredDynCast<CCudaSpawningDeviceSet> sDynCast;

constexpr const char* kMakeOrigin =
    "virtual CAbstractFrameDevicePtr CCudaSpawningDeviceSet::AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec "
    "&, bool, bool, StAnyMutex &)";

bool IsCudaSpec(const CAbstractFrameSpec& spec)
{
    if (spec.GetType() != kFrameTypeCuda)
        return false;
    const int number = spec.GetSubtype();
    return number == 0 || number == 1 || number == 9;
}

}  // namespace

CCudaSpawningDeviceSet::CCudaSpawningDeviceSet(const CCountedPtr<CAbstractSupportFactory>& supportFactory,
                                               const CAbstractLibraryLoaderSetPtr& librarySet,
                                               const CCountedPtr<CAbstractFrameDeviceSet>& parent,
                                               bool newDevicesFromParentSet)
    : CAbstractSpawningDeviceSet(supportFactory, librarySet, parent, newDevicesFromParentSet)
{
}

CCudaSpawningDeviceSet::~CCudaSpawningDeviceSet() = default;

// The child gets this set as its parent and shares its support factory and loader set.
CAbstractFrameDevicePtr CCudaSpawningDeviceSet::MakeNewDevice(bool newDevicesFromParentSet)
{
    CCountedPtr<CCudaSpawningDeviceSet> child;
    SafeNew(child, GetSupportFactory(), GetLibrarySet(), this, newDevicesFromParentSet);
    return child;
}

CAbstractFrameDevicePtr CCudaSpawningDeviceSet::AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec,
                                                                             bool useParent, bool addNew,
                                                                             StAnyMutex& lock)
{
    // A null here covers both a description that is not for CUDA and one whose adapter ID is not a
    // CCudaAdapterID, so the two cases share the fallback below.
    const CCudaAdapterIDPtr adapterID = IsCudaSpec(spec) ? spec.GetAdapterID().DynamicCast<CCudaAdapterID>() : nullptr;
    if (!adapterID)
        return CAbstractSpawningDeviceSet::AttemptToMakeNewDeviceLocked(spec, useParent, addNew, lock);
    CCountedPtr<CCudaFrameDevice> device;
    // From here on the base class is not consulted: a failure is logged and returns the null
    // device, and useParent, addNew and lock play no part.
    const int32_t hr = SafeNew(device, adapterID);
    if (hr != 0) {
        const CAbstractLibraryLoaderSetPtr& librarySet = GetLibrarySet();
        RelayLoggerPrintf(librarySet ? librarySet->GetLogger() : nullptr, kMakeOrigin, 4,
                          "Error %d (%s) evaluating SafeNew(adapterID) at line 1907.", hr, NoxGetResultName(hr));
    }
    return device;
}
