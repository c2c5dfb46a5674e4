#pragma once

#include <atomic>

#include "portable-core/objects/CAppVarRegistry.h"

class CAppVarHandle;
void LinkAppVarHandle(CAppVarHandle* handle);
void UnlinkAppVarHandle(CAppVarHandle* handle);
void ReleaseAllAppVars();

using CAppVarCallback = void (*)(CAppVarDatum&);

// A module's hold on one app-wide variable, a static object of the module.
// Construction finds or creates the registry entry of the key and signature;
// the last release in the process destroys the value.
class CAppVarHandle {
public:
    // Callbacks and signature may be null. The callbacks run under the
    // registry's lock and must not touch app-wide variables themselves.
    CAppVarHandle(const char* key, CAppVarCallback construct, CAppVarCallback destruct, const char* signature);
    ~CAppVarHandle();

    CAppVarHandle(const CAppVarHandle&) = delete;
    CAppVarHandle& operator=(const CAppVarHandle&) = delete;

    // Gives up the entry; later calls do nothing.
    void Release();

    // The entry's datum, or this handle's own cell when it has no entry, so
    // that variables never share a cell.
    CAppVarDatum* GetValueSlot();

    bool HasEntry() const { return mEntry.load(std::memory_order_acquire) != nullptr; }
    CAppVarEntry* GetEntry() const { return mEntry.load(std::memory_order_acquire); }
    CAppVarHandle* Next() const { return mNext; }

protected:
    friend class CModuleVar;
    friend void LinkAppVarHandle(CAppVarHandle* handle);
    friend void UnlinkAppVarHandle(CAppVarHandle* handle);
    friend void ReleaseAllAppVars();
    CAppVarHandle() = default;
    void Open(const char* key, CAppVarCallback construct, CAppVarCallback destruct, const char* signature);

private:
    CAppVarHandle* mNext = nullptr;
    CAppVarRegistry* mRegistry = nullptr;
    std::atomic<CAppVarEntry*> mEntry{nullptr};
    CAppVarCallback mDestruct = nullptr;
    CAppVarDatum mPrivateCell;
    // Runs once before the entry is given up, whoever releases the handle:
    // a module list takes its node out while the list head is still valid.
    void (*mBeforeRelease)(void* context) = nullptr;
    void* mBeforeReleaseContext = nullptr;
};
