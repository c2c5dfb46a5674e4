#include "portable-core/threads/CSpinLockGuard.h"

#include "portable-core/threads/NoxSpinLock.h"

CSpinLockGuard::CSpinLockGuard(int* lock, bool lockNow) : mLock(lock)
{
    if (lockNow && lock != nullptr)
        mHeld = NoxSpinLockAcquire(lock, true);
}

CSpinLockGuard::~CSpinLockGuard()
{
    if (mHeld && NoxSpinLockRelease(mLock))
        mHeld = false;
}
