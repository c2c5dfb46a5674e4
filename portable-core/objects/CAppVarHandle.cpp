/*
 * Ties a handle to a counted entry of the shared registry. Open finds the entry or builds its
 * value, Release gives the reference back, both under the registry's lock; GetValueSlot reads the
 * entry pointer without it.
 */
#include "portable-core/objects/CAppVarHandle.h"

#include "portable-core/objects/AppVarModule.h"
#include "portable-core/threads/CSpinLockGuard.h"

CAppVarHandle::CAppVarHandle(const char* key, CAppVarCallback construct, CAppVarCallback destruct,
                             const char* signature)
{
    Open(key, construct, destruct, signature);
}

CAppVarHandle::~CAppVarHandle()
{
    if (mRegistry)
        UnlinkAppVarHandle(this);
    Release();
}

void CAppVarHandle::Open(const char* key, CAppVarCallback construct, CAppVarCallback destruct,
                         const char* signature)
{
    mDestruct = destruct;
    mRegistry = GetAppVarRegistry();
    if (!mRegistry)
        return;
    LinkAppVarHandle(this);

    // Held across search, construction and creation, so two modules opening the same key cannot
    // both build a value.
    CSpinLockGuard hold(mRegistry->LockWord(), true);
    CAppVarEntry* entry = mRegistry->FindEntry(key, signature);
    if (!entry) {
        CAppVarDatum value;
        if (construct)
            construct(value);
        entry = mRegistry->CreateEntry(key, signature, value.Get());
        // With no entry to own it, the value is destroyed here and the handle uses its private
        // cell.
        if (!entry && destruct)
            destruct(value);
    }
    mEntry.store(entry, std::memory_order_release);
}

void CAppVarHandle::Release()
{
    if (!mEntry.load(std::memory_order_acquire))
        return;
    if (auto beforeRelease = mBeforeRelease) {
        mBeforeRelease = nullptr;
        beforeRelease(mBeforeReleaseContext);
    }
    CSpinLockGuard hold(mRegistry->LockWord(), true);
    // Of two Release calls that both passed the first check, only one gets the entry, so the
    // reference drops once.
    CAppVarEntry* entry = mEntry.exchange(nullptr, std::memory_order_acq_rel);
    if (entry && mRegistry->ReleaseEntry(entry)) {
        if (mDestruct)
            mDestruct(entry->datum);
        // The slot is already free, but the lock keeps it from being reused before it is cleared.
        entry->datum.Set(0);
    }
}

CAppVarDatum* CAppVarHandle::GetValueSlot()
{
    CAppVarEntry* entry = mEntry.load(std::memory_order_acquire);
    return entry ? &entry->datum : &mPrivateCell;
}
