/*
 * Creates frame devices on demand for Metal, CoreVideo and CUDA from one device set. A request
 * goes to the inherited branch that matches its frame type, and everything else to the common
 * base. A set can also create a child set that shares its support factory and libraries and has it
 * as parent. The static objects register the constructor signatures and casts for this class.
 */
#include "portable-core/frames/interop/CInteropSpawningDeviceSet.h"

#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

using Set = CInteropSpawningDeviceSet;
using ParentPtr = CCountedPtr<CAbstractFrameDeviceSet>;

const TRegisteredConstructor<Set, const CInteropSupportFactoryPtr&, const CAbstractLibraryLoaderSetPtr&,
                             const ParentPtr&, bool>
    sConstructor;
const TRegisteredConstructor<Set, CInteropSupportFactory*, const CAbstractLibraryLoaderSetPtr&> sRootConstructor;
// These argument types mirror the SafeNew call in MakeNewDevice, with Set* for this and bool& for
// the named flag; a change to that call should be matched here.
const TRegisteredConstructor<Set, CInteropSupportFactoryPtr, const CAbstractLibraryLoaderSetPtr&, Set*, bool&>
    sChildConstructor;
const TRegisteredConstructor<Set, const CCountedPtr<Set>&, bool> sSiblingConstructor;
const TRegisteredDynCast<Set> sDynCast;
const TRegisteredDynCast<CAbstractSpawningDeviceSet> sBaseDynCast;

}  // namespace

CInteropSpawningDeviceSet::CInteropSpawningDeviceSet(const CInteropSupportFactoryPtr& supportFactory,
                                                     const CAbstractLibraryLoaderSetPtr& librarySet,
                                                     const CCountedPtr<CAbstractFrameDeviceSet>& parent,
                                                     bool newDevicesFromParentSet)
    : CAbstractSpawningDeviceSet(supportFactory, librarySet, parent, newDevicesFromParentSet),
      CMetalSpawningDeviceSet(supportFactory, librarySet, parent, newDevicesFromParentSet),
      CCudaSpawningDeviceSet(supportFactory, librarySet, parent, newDevicesFromParentSet)
{
}

// Makes a set whose parent is other and which takes over its factory and libraries. A null other
// is not dereferenced: factory, library set and parent are then all null.
CInteropSpawningDeviceSet::CInteropSpawningDeviceSet(const CCountedPtr<CInteropSpawningDeviceSet>& other,
                                                     bool newDevicesFromParentSet)
    : CInteropSpawningDeviceSet(other ? other->GetSupportFactory().DynamicCast<CInteropSupportFactory>() : nullptr,
                                other ? other->GetLibrarySet() : nullptr, ParentPtr(other.get()),
                                newDevicesFromParentSet)
{
}

CInteropSpawningDeviceSet::~CInteropSpawningDeviceSet() = default;

CAbstractFrameDevicePtr CInteropSpawningDeviceSet::MakeNewDevice(bool newDevicesFromParentSet)
{
    // Stays empty until SafeNew fills it; the result code is not passed on, so a caller has to
    // check the returned pointer.
    CCountedPtr<CInteropSpawningDeviceSet> child;
    SafeNew(child, GetSupportFactory().DynamicCast<CInteropSupportFactory>(), GetLibrarySet(), this,
            newDevicesFromParentSet);
    return child;
}

CAbstractFrameDevicePtr CInteropSpawningDeviceSet::AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec,
                                                                                bool useParent, bool addNew,
                                                                                StAnyMutex& lock)
{
    const CAbstractFrameType type = spec.GetType();
    if (type == kFrameTypeCoreVideo || type == kFrameTypeMetal)
        return CMetalSpawningDeviceSet::AttemptToMakeNewDeviceLocked(spec, useParent, addNew, lock);
    const int subtype = spec.GetSubtype();
    // Subtype 0 goes to the common base here, whereas the interop loader set sends it to the CUDA
    // branch.
    if (type == kFrameTypeCuda && (subtype == 1 || subtype == 9))
        return CCudaSpawningDeviceSet::AttemptToMakeNewDeviceLocked(spec, useParent, addNew, lock);
    return CAbstractSpawningDeviceSet::AttemptToMakeNewDeviceLocked(spec, useParent, addNew, lock);
}
