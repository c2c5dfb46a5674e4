#pragma once

#include <pthread.h>

#include <cstdint>

#include "portable-core/time/NoxRelativeTimeout.h"

// A counting semaphore on a POSIX mutex and a condition variable that waits
// on the monotonic clock. A signal given while nobody waits stays counted.
class CBarebonesSemaphore {
public:
    CBarebonesSemaphore();
    ~CBarebonesSemaphore();
    CBarebonesSemaphore(const CBarebonesSemaphore&) = delete;
    CBarebonesSemaphore& operator=(const CBarebonesSemaphore&) = delete;

    // Takes one signal, waiting for it without limit (negative), not at all
    // (0) or at most the time-out in total, however often the thread is woken
    // meanwhile. False when the time ran out.
    bool Wait(const NoxRelativeTimeout& timeout);
    // Gives one signal and wakes one waiting thread.
    void Signal();

    // Signals given and not yet taken, and threads blocked in Wait.
    int32_t GetCount();
    int32_t GetWaiters();

private:
    pthread_mutex_t mMutex;
    pthread_cond_t mCondition;
    int32_t mWaiters = 0;
    int32_t mCount = 0;
};
