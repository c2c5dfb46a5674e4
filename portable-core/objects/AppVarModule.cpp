#include "portable-core/objects/AppVarModule.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/posix/PosixModuleImage.h"
#include "portable-core/base/NoxSleep.h"
#include "portable-core/objects/RecycledObjectSerial.h"
#include "portable-core/objects/TGenericConstructionLocal.h"

namespace {

std::atomic<uint64_t> gModuleID{0};
// 0: not looked up; 1: a thread of this module is looking up; else the address.
std::atomic<uintptr_t> gRegistryCache{0};
// The module's handles, newest first. Handles join at start-up and leave
// when destroyed, so the exit handler never walks into a dead handle.
std::mutex gHandleListLock;
CAppVarHandle* gHandleList = nullptr;
CAppVarRegistry* gCountedRegistry = nullptr;
// Counters handed back at release stay allocated: threads that still draw
// serial numbers while the process ends keep a valid counter.
std::atomic<EnsureGlobalUniqueIDs*> gRetiredSerialCounter{nullptr};

uint64_t ComputeModuleID()
{
    uint64_t id = gModuleID.load(std::memory_order_acquire);
    if (id != 0)
        return id;
    id = PosixIsInMainExecutable(reinterpret_cast<const void*>(&ComputeModuleID))
             ? 1
             : static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&gModuleID));
    gModuleID.store(id, std::memory_order_release);
    return id;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void sEnsureGlobalUniqueIDs_apv_cta(CAppVarDatum& datum)
{
    // Allocated without throwing; a failure leaves the datum null.
    CGenericConstructionPars pars;
    TGenericConstructionLocal<EnsureGlobalUniqueIDs, int>::Construct(pars, 1024);
    datum.SetPointer(pars.resultCode == 0 ? pars.result : nullptr);
}

struct RegisterEnsureGlobalUniqueIDs {
    RegisterEnsureGlobalUniqueIDs()
    {
        gCountedRegistry = AcquireAppVarRegistry();
        std::atexit(ReleaseAllAppVars);
    }
};

// Definition order matters: the module counts itself as a user and installs
// its exit handler before its own variable registers.
RegisterEnsureGlobalUniqueIDs gRegisterEnsureGlobalUniqueIDs;
CAppVar<EnsureGlobalUniqueIDs> sEnsureGlobalUniqueIDs_apv("sEnsureGlobalUniqueIDs_apv", &sEnsureGlobalUniqueIDs_apv_cta);

} // namespace

EnsureGlobalUniqueIDs::EnsureGlobalUniqueIDs(int32_t start) : mCounter(start)
{
    CurrentRecycledObjectSerialCounter().store(&mCounter, std::memory_order_release);
}

template <>
void CAppVar<EnsureGlobalUniqueIDs>::DoDestruct(CAppVarDatum& datum)
{
    EnsureGlobalUniqueIDs* counter = datum.GetPointer<EnsureGlobalUniqueIDs>();
    if (!counter)
        return;
    std::atomic<int32_t>* expected = &counter->mCounter;
    CurrentRecycledObjectSerialCounter().compare_exchange_strong(expected, &ModuleRecycledObjectSerialCounter());
    gRetiredSerialCounter.store(counter);
}

CAppVar<EnsureGlobalUniqueIDs>& GetEnsureGlobalUniqueIDsVariable()
{
    return sEnsureGlobalUniqueIDs_apv;
}

uint64_t GetModuleID()
{
    return ComputeModuleID();
}

uint64_t GetExeModuleID()
{
    return 1;
}

std::string AppVarRegistryVariableName(uint64_t processId)
{
    char name[64];
    std::snprintf(name, sizeof(name), "VelmoraAppVarRegistry%016" PRIX64, processId);
    return name;
}

std::string AppVarRegistryVariableValue(const CAppVarRegistry* registry)
{
    if (!registry)
        return {};
    char value[32];
    std::snprintf(value, sizeof(value), "AV%016" PRIX64 ".",
                  static_cast<uint64_t>(reinterpret_cast<uintptr_t>(registry)));
    return value;
}

uintptr_t ParseAppVarRegistryVariableValue(const char* value)
{
    if (!value || value[0] != 'A' || value[1] != 'V')
        return 0;
    uint64_t address = 0;
    for (int i = 2; i < 18; ++i) {
        const int digit = HexDigit(value[i]);
        if (digit < 0)
            return 0;
        address = (address << 4) | static_cast<uint64_t>(digit);
    }
    if (value[18] != '.')
        return 0;
    return static_cast<uintptr_t>(address);
}

bool PublishAppVarRegistry(const char* variableName, CAppVarRegistry* registry)
{
    const std::string value = AppVarRegistryVariableValue(registry);
    return setenv(variableName, value.c_str(), 0) == 0;
}

CAppVarRegistry* FindOrCreateAppVarRegistryNamed(const char* variableName)
{
    CAppVarRegistry* created = nullptr;
    const char* value = std::getenv(variableName);
    if (!value || value[0] == '\0') {
        created = new (std::nothrow) CAppVarRegistry();
        if (!created)
            return nullptr;
        if (!PublishAppVarRegistry(variableName, created)) {
            delete created;
            created = nullptr;
        }
        // Another module may have published first.
        value = std::getenv(variableName);
    }
    CAppVarRegistry* found = reinterpret_cast<CAppVarRegistry*>(ParseAppVarRegistryVariableValue(value));
    if (created && found != created) {
        delete created;
        created = nullptr;
    }
    // An inherited or forged value must not make us write to arbitrary memory.
    if (found && found != created && !CAppVarRegistry::HasRegistryTag(found))
        return nullptr;
    return found;
}

CAppVarRegistry* FindOrCreateAppVarRegistry()
{
    const std::string name = AppVarRegistryVariableName(static_cast<uint64_t>(getpid()));
    return FindOrCreateAppVarRegistryNamed(name.c_str());
}

CAppVarRegistry* GetAppVarRegistry()
{
    for (;;) {
        uintptr_t cached = gRegistryCache.load(std::memory_order_acquire);
        if (cached > 1)
            return reinterpret_cast<CAppVarRegistry*>(cached);
        if (cached == 0 && gRegistryCache.compare_exchange_strong(cached, 1, std::memory_order_acq_rel)) {
            CAppVarRegistry* registry = FindOrCreateAppVarRegistry();
            gRegistryCache.store(reinterpret_cast<uintptr_t>(registry), std::memory_order_release);
            return registry;
        }
        SleepMilliseconds(1);
    }
}

CAppVarRegistry* AcquireAppVarRegistry()
{
    CAppVarRegistry* registry = GetAppVarRegistry();
    if (registry)
        registry->UseCount().fetch_add(1);
    return registry;
}

void LinkAppVarHandle(CAppVarHandle* handle)
{
    std::lock_guard<std::mutex> hold(gHandleListLock);
    handle->mNext = gHandleList;
    gHandleList = handle;
}

void UnlinkAppVarHandle(CAppVarHandle* handle)
{
    std::lock_guard<std::mutex> hold(gHandleListLock);
    for (CAppVarHandle** link = &gHandleList; *link; link = &(*link)->mNext) {
        if (*link == handle) {
            *link = handle->mNext;
            handle->mNext = nullptr;
            return;
        }
    }
}

CAppVarHandle* FirstAppVarHandle()
{
    std::lock_guard<std::mutex> hold(gHandleListLock);
    return gHandleList;
}

void ReleaseAllAppVars()
{
    {
        std::lock_guard<std::mutex> hold(gHandleListLock);
        for (CAppVarHandle* handle = gHandleList; handle; handle = handle->mNext)
            handle->Release();
    }
    if (CAppVarRegistry* registry = gCountedRegistry) {
        gCountedRegistry = nullptr;
        registry->UseCount().fetch_sub(1);
        FreeAppVarRegistry(registry);
        // The module is done with the registry; a late lookup starts afresh
        // instead of reaching a block that may be gone.
        gRegistryCache.store(0, std::memory_order_release);
    }
}

void FreeAppVarRegistry(CAppVarRegistry* registry)
{
    const std::string name = AppVarRegistryVariableName(static_cast<uint64_t>(getpid()));
    FreeAppVarRegistryNamed(name.c_str(), registry);
}

bool FreeAppVarRegistryNamed(const char* variableName, CAppVarRegistry* registry)
{
    if (!registry || registry->UseCount().load() > 0)
        return false;
    // Only the variable that names this block is removed: one that names
    // another block belongs to a registry still in use, and removing it would
    // make the next module to look create a second registry.
    const char* value = std::getenv(variableName);
    const bool published = value && ParseAppVarRegistryVariableValue(value) == reinterpret_cast<uintptr_t>(registry);
    if (published)
        unsetenv(variableName);
    // A module that began to use the registry meanwhile keeps it.
    if (registry->UseCount().load() > 0) {
        if (published)
            PublishAppVarRegistry(variableName, registry);
        return false;
    }
    delete registry;
    return true;
}
