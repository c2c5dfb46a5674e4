#include "portable-core/threads/CBarebonesSpinLocker.h"

#include "portable-core/threads/NoxSpinLock.h"

CBarebonesSpinLocker::CBarebonesSpinLocker(int* lock, bool lockNow) : mLock(lock)
{
    if (lockNow)
        Lock(true);
}

CBarebonesSpinLocker::~CBarebonesSpinLocker()
{
    Unlock();
}

bool CBarebonesSpinLocker::Lock(bool wait)
{
    if (mHeld)
        return true;
    if (NoxSpinLockAcquire(mLock, wait))
        mHeld = true;
    return mHeld;
}

bool CBarebonesSpinLocker::Unlock()
{
    if (!mHeld)
        return true;
    if (!NoxSpinLockRelease(mLock))
        return false;
    mHeld = false;
    return true;
}
