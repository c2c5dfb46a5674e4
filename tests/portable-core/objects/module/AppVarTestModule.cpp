// Probe functions of the second module: each works on this module's own
// copy of the registry code and static data.
#include <cstdint>
#include <memory>

#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CAppVar.h"
#include "portable-core/objects/CModuleVar.h"

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// in a build that hides symbols.
#define PROBE extern "C" __attribute__((visibility("default")))

namespace {
int gConstructCalls = 0;
int gDestructCalls = 0;

void ConstructShared(CAppVarDatum& datum)
{
    ++gConstructCalls;
    // The datum carries this heap int until DestructShared deletes it, so the two callbacks must
    // agree on the type.
    datum.SetPointer(new int(2000));
}

void DestructShared(CAppVarDatum& datum)
{
    ++gDestructCalls;
    delete datum.GetPointer<int>();
}

// Empty until ProbeOpenShared; ProbeReleaseShared ends the handle's life.
std::unique_ptr<CAppVarHandle> gShared;
CModuleVar gList;

void ModuleValue(CAppVarDatum& datum)
{
    datum.Set(0x2222);
}
} // namespace

PROBE uint64_t ProbeModuleID()
{
    return GetModuleID();
}

PROBE void* ProbeRegistry()
{
    return GetAppVarRegistry();
}

PROBE void ProbeOpenShared(const char* key, const char* signature)
{
    // On a repeated call the new handle is built before the assignment destroys the old one, so
    // the two overlap for a moment.
    gShared = std::make_unique<CAppVarHandle>(key, &ConstructShared, &DestructShared, signature);
}

PROBE int ProbeReadShared()
{
    // A missing handle and a null stored pointer both end up as -1.
    int* value = gShared ? gShared->GetValueSlot()->GetPointer<int>() : nullptr;
    return value ? *value : -1;
}

PROBE void ProbeReleaseShared()
{
    gShared.reset();
}

PROBE int ProbeConstructCalls()
{
    return gConstructCalls;
}

PROBE int ProbeDestructCalls()
{
    return gDestructCalls;
}

PROBE void ProbeRegisterList(const char* key, const char* signature)
{
    // gList is this module's own static, and ModuleValue supplies 0x2222 as its value.
    gList.Register(key, &ModuleValue, false, signature);
}

PROBE uint64_t ProbeListValueFor(uint64_t moduleId)
{
    return gList.FindValueForModule(moduleId, false)->Get();
}
