/*
 * Compares a fixed table of registry keys and type signatures with what the engine's frame bridge
 * has registered in this process by the time the tests run. The single test walks the table and
 * reports each absent row by its key and signature. A function behind a flag that stays false
 * refers to the bridge's code, so the table can be checked without building a hub or a device set.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/frames/CKTAVAliasingDeviceSet.h"
#include "engine/frames/KTAVInteropHubForConversion.h"
#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CAppVarRegistry.h"
#include "tests/support/CTestAppVarRegistered.h"
#include "portable-core/objects/RegistrationKeys.h"
#include "portable-core/threads/CSpinLockGuard.h"

namespace {

// The frame bridge's registrations: its cross-module constructors, the casts
// of its classes and the two singleton storages.
const CTestRegistryRow kRows[] = {
    {kAppVarKeyConstructor, "UInteropHub, KTAVFrameConversionSupportFactory *"},
    {kAppVarKeyConstructor, "UInteropStatics, const CCountedPtr<CRelayLogger> &"},
    {kAppVarKeyConstructor,
     "CKTAVAliasingDeviceSet, KTAVFrameConversionSupportFactory *, const CCountedPtr<CAbstractLibraryLoaderSet> &, "
     // A template argument last in the list is closed as "> >".
     "CCountedPtr<CAbstractFrameDeviceSet> "},
    {kAppVarKeyConstructor,
     "CInteropSpawningDeviceSet, KTAVFrameConversionSupportFactory *, const CCountedPtr<CAbstractLibraryLoaderSet> &, "
     "CCountedPtr<CKTAVAliasingDeviceSet> &, bool"},
    {kAppVarKeyConstructor,
     "CInteropSpawningDeviceSet, const CCountedPtr<CInteropSupportFactory> &, const "
     "CCountedPtr<CAbstractLibraryLoaderSet> &, CKTAVAliasingDeviceSet *, bool &"},
    {kAppVarKeyDynamicCast, "CKTAVAliasingDeviceSet"},
    {kAppVarKeyDynamicCast, "CKTAVFrameLibrary"},
    {kAppVarKeyDynamicCast, "CKTAVFrameDevice"},
    {kAppVarKeyDynamicCast, "CKTAVFrame"},
    {kAppVarKeyDynamicCast, "KTAVFrameConversionSupportFactory"},
    {kAppVarKeySingleton, "UInteropStatics"},
    {kAppVarKeySingleton, "UInteropHub"},
};

// Never run: makes the linker take the bridge's registering source files.
volatile bool sRunLinks = false;
void LinkRegisteringClasses()
{
    CKTAVAliasingDeviceSet* volatile set = nullptr;
    // The qualified name makes this a direct call, so the object file refers to the method's own
    // definition; a virtual call through the pointer would need no such symbol.
    set->CKTAVAliasingDeviceSet::GetPreparedDevice();
    (void)GetInteropHubForConversion();
}

TEST(EngineFrameRegistrations, EveryRowIsRegisteredUnderItsKeyAndSignature)
{
    // The flag is volatile, so the compiler has to read it and can't drop the call, and the
    // references in it, as dead code.
    if (sRunLinks)
        LinkRegisteringClasses();
    for (const CTestRegistryRow& row : kRows)
        EXPECT_TRUE(CTestIsRegistered(row.key, row.types)) << row.key << " " << row.types;
}

}  // namespace
