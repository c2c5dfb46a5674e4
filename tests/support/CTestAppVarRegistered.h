#pragma once

// Looks up what a program put into the app-wide registry: constructors by
// argument list and casts, under the compiler's spelling of the types.

#include "portable-core/objects/CAppVarRegistry.h"
#include "portable-core/threads/CSpinLockGuard.h"

#include <gtest/gtest.h>

#include <string>

struct CTestRegistryRow {
    const char* key;
    const char* types;  // the class, then the constructor's argument types
};

// Whether the registry holds an entry of the key whose significant part is
// exactly the text (looked up as a signature would be, then given back). An
// entry found under the key whose text differs is a test failure when
// nearMissFails is set.
inline bool CTestIsRegistered(const char* key, const std::string& types, bool nearMissFails = true)
{
    CAppVarRegistry* registry = FindOrCreateAppVarRegistry();
    const std::string signature = "static const char *TSignatureIDString<" + types + ">::Get() [TYPES = <" + types + ">]";
    CSpinLockGuard hold(registry->LockWord(), true);
    CAppVarEntry* entry = registry->FindEntry(key, signature.c_str());
    if (!entry)
        return false;
    const bool exact = entry->signature && types == entry->signature;
    if (!exact && nearMissFails)
        ADD_FAILURE() << "registered as " << (entry->signature ? entry->signature : "(none)");
    registry->ReleaseEntry(entry);
    return exact;
}
