/*
 * Tracks in mHeld whether this locker has the mutex, so that an early Unlock is not repeated by
 * the destructor.
 */
#include "portable-core/threads/CNoxThreadMutexLocker.h"

CNoxThreadMutexLocker::CNoxThreadMutexLocker(CNoxThreadMutex& mutex, bool lockNow) : mMutex(&mutex.mMutex)
{
    if (lockNow)
        Lock();
}

CNoxThreadMutexLocker::~CNoxThreadMutexLocker()
{
    Unlock();
}

void CNoxThreadMutexLocker::Lock()
{
    // Makes a repeated Lock harmless even when the mutex is not recursive.
    if (mHeld)
        return;
    pthread_mutex_lock(mMutex);
    mHeld = true;
}

bool CNoxThreadMutexLocker::TryLock()
{
    if (!mHeld && pthread_mutex_trylock(mMutex) == 0)
        mHeld = true;
    return mHeld;
}

void CNoxThreadMutexLocker::Unlock()
{
    if (!mHeld)
        return;
    pthread_mutex_unlock(mMutex);
    mHeld = false;
}
