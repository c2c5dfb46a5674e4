/*
 * Keeps the signals not yet taken in mCount, guarded by mMutex together with mWaiters. Wait sleeps
 * on the condition variable while the count is zero, then takes one signal. Signal raises the
 * count first and wakes a thread only when one is counted as waiting.
 */
#include "portable-core/frames/core/CBarebonesSemaphore.h"

#include <time.h>

#include <cerrno>
#include <limits>

namespace {

int64_t MonotonicNowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

timespec ToTimespec(int64_t ns)
{
    // For example, 2500000000 becomes 2 s and 500000000 ns.
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

CBarebonesSemaphore::CBarebonesSemaphore()
{
    pthread_mutex_init(&mMutex, nullptr);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // Wait builds its deadlines from the monotonic clock, while a condition variable measures
    // against the realtime clock by default; both must use the same one.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&mCondition, &attributes);
    pthread_condattr_destroy(&attributes);
}

CBarebonesSemaphore::~CBarebonesSemaphore()
{
    pthread_mutex_destroy(&mMutex);
    pthread_cond_destroy(&mCondition);
}

bool CBarebonesSemaphore::Wait(const NoxRelativeTimeout& timeout)
{
    pthread_mutex_lock(&mMutex);
    while (mCount <= 0) {
        // Each round waits the whole timeout again: a wake-up that another
        // thread's wait took starts the wait anew.
        ++mWaiters;
        int status = 0;
        if (timeout < 0) {
            status = pthread_cond_wait(&mCondition, &mMutex);
        } else {
            const int64_t now = MonotonicNowNs();
            const int64_t relative = timeout > 0 ? timeout : 0;
            // Saturates instead of overflowing when the timeout is close to the int64_t maximum. A
            // timeout of 0 gives a deadline of now, so the wait ends at once.
            const int64_t until = relative > std::numeric_limits<int64_t>::max() - now
                                      ? std::numeric_limits<int64_t>::max()
                                      : now + relative;
            const timespec deadline = ToTimespec(until);
            status = pthread_cond_timedwait(&mCondition, &mMutex, &deadline);
        }
        --mWaiters;
        if (status == ETIMEDOUT) {
            pthread_mutex_unlock(&mMutex);
            return false;
        }
    }
    --mCount;
    pthread_mutex_unlock(&mMutex);
    return true;
}

void CBarebonesSemaphore::Signal()
{
    pthread_mutex_lock(&mMutex);
    ++mCount;
    if (mWaiters > 0)
        pthread_cond_signal(&mCondition);
    pthread_mutex_unlock(&mMutex);
}

int32_t CBarebonesSemaphore::GetCount()
{
    pthread_mutex_lock(&mMutex);
    const int32_t count = mCount;
    pthread_mutex_unlock(&mMutex);
    return count;
}

int32_t CBarebonesSemaphore::GetWaiters()
{
    pthread_mutex_lock(&mMutex);
    const int32_t waiters = mWaiters;
    pthread_mutex_unlock(&mMutex);
    return waiters;
}
