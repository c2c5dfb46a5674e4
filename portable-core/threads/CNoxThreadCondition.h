#pragma once

#include <pthread.h>

#include <cstdint>

// A condition variable whose timed waits are relative and measured on the
// monotonic clock, so wall-clock changes neither shorten nor stretch them.
class CNoxThreadCondition {
public:
    CNoxThreadCondition();
    virtual ~CNoxThreadCondition();

    CNoxThreadCondition(const CNoxThreadCondition&) = delete;
    CNoxThreadCondition& operator=(const CNoxThreadCondition&) = delete;

    // Waits with mutex held: a negative time-out without limit, otherwise at
    // most timeoutNs (0 returns at once). True when woken by a signal (or
    // spuriously), false on time-out or error.
    bool Wait(pthread_mutex_t* mutex, const int64_t& timeoutNs);
    void Signal();
    void Broadcast();

private:
    pthread_cond_t mCondition;
};
