/*
 * Pairs one mutex with one condition and forwards to them, turning milliseconds into the
 * condition's nanoseconds.
 */
#include "portable-core/threads/CNoxThreadSafeObject.h"

#include "portable-core/threads/NoxTimeouts.h"

CNoxThreadSafeObject::CNoxThreadSafeObject() = default;
CNoxThreadSafeObject::~CNoxThreadSafeObject() = default;

void CNoxThreadSafeObject::Lock()
{
    mMutex.Lock();
}

void CNoxThreadSafeObject::Unlock()
{
    mMutex.Unlock();
}

bool CNoxThreadSafeObject::Wait(const int64_t& timeoutMs)
{
    // Lock once before waiting: the wait undoes a single level of the recursive lock.
    return mCondition.Wait(&mMutex.mMutex, NoxMillisecondsToWaitNs(timeoutMs));
}

void CNoxThreadSafeObject::Signal()
{
    mCondition.Signal();
}
