/*
 * Builds the device sets of the engine's hub as a chain: an aliasing set first, then the interop
 * set that takes it as parent. Both get this factory and the caller's library set, and only the
 * interop set is handed back.
 */
#include "engine/frames/KTAVFrameConversionSupportFactory.h"

#include "engine/frames/CKTAVAliasingDeviceSet.h"
#include "portable-core/frames/interop/CInteropSpawningDeviceSet.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

using AliasingConstructor = TRegisteredConstructor<CKTAVAliasingDeviceSet, KTAVFrameConversionSupportFactory*,
                                                   const CAbstractLibraryLoaderSetPtr&, CAbstractFrameDeviceSetPtr>;
using InteropConstructor =
    TRegisteredConstructor<CInteropSpawningDeviceSet, KTAVFrameConversionSupportFactory*,
                           const CAbstractLibraryLoaderSetPtr&, CKTAVAliasingDeviceSetPtr&, bool>;
// The argument lists of these two registrations mirror the SafeNew calls in MakeDeviceSet, down to
// the non-const reference for the aliasing pointer; keep both sides in step when a call changes.
const AliasingConstructor sAliasingConstructor;
const InteropConstructor sInteropConstructor;

}  // namespace

KTAVFrameConversionSupportFactory::KTAVFrameConversionSupportFactory(const CRelayLoggerPtr& logger)
    : CInteropSupportFactory(logger, nullptr)
{
}

KTAVFrameConversionSupportFactory::~KTAVFrameConversionSupportFactory() = default;

CAbstractSpawningDeviceSetPtr KTAVFrameConversionSupportFactory::MakeDeviceSet(
    const CAbstractLibraryLoaderSetPtr& librarySet)
{
    // Without its aliasing parent the interop set still finds and makes
    // every device itself.
    CKTAVAliasingDeviceSetPtr aliasing;
    SafeNew(aliasing, this, librarySet, CAbstractFrameDeviceSetPtr());
    CCountedPtr<CInteropSpawningDeviceSet> set;
    // Only this result decides between a set and null; the aliasing set's own result is not looked
    // at.
    if (SafeNew(set, this, librarySet, aliasing, false) != 0)
        return nullptr;
    return set;
}
