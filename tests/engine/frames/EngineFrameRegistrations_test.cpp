#include <gtest/gtest.h>

#include <string>

#include "engine/frames/CKTAVAliasingDeviceSet.h"
#include "engine/frames/KTAVInteropHubForConversion.h"
#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CAppVarRegistry.h"
#include "portable-core/objects/RegistrationKeys.h"
#include "portable-core/threads/CSpinLockGuard.h"

namespace {

struct Row {
    const char* key;
    const char* types;  // the class, then the constructor's argument types
};

// The frame bridge's registrations: its cross-module constructors, the casts
// of its classes and the two singleton storages.
const Row kRows[] = {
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
    set->CKTAVAliasingDeviceSet::GetPreparedDevice();
    (void)GetInteropHubForConversion();
}

bool Registered(const char* key, const std::string& types)
{
    CAppVarRegistry* registry = FindOrCreateAppVarRegistry();
    const std::string signature = "static const char *TSignatureIDString<" + types + ">::Get() [TYPES = <" + types + ">]";
    CSpinLockGuard hold(registry->LockWord(), true);
    CAppVarEntry* entry = registry->FindEntry(key, signature.c_str());
    if (!entry)
        return false;
    const bool exact = entry->signature && types == entry->signature;
    if (!exact)
        ADD_FAILURE() << "registered as " << (entry->signature ? entry->signature : "(none)");
    registry->ReleaseEntry(entry);
    return exact;
}

TEST(EngineFrameRegistrations, EveryRowIsRegisteredUnderItsKeyAndSignature)
{
    if (sRunLinks)
        LinkRegisteringClasses();
    for (const Row& row : kRows)
        EXPECT_TRUE(Registered(row.key, row.types)) << row.key << " " << row.types;
}

}  // namespace
