#pragma once

#include "portable-core/threads/CNoxThreadMutex.h"

// Scoped holder of a CNoxThreadMutex: locks on construction (unless told not
// to) and unlocks at the end of its scope when still held.
class CNoxThreadMutexLocker {
public:
    explicit CNoxThreadMutexLocker(CNoxThreadMutex& mutex, bool lockNow = true);
    ~CNoxThreadMutexLocker();

    CNoxThreadMutexLocker(const CNoxThreadMutexLocker&) = delete;
    CNoxThreadMutexLocker& operator=(const CNoxThreadMutexLocker&) = delete;

    // Locks (blocking) unless already held.
    void Lock();
    // Takes the mutex without waiting unless already held; true when held after.
    bool TryLock();
    // Releases early; only when held.
    void Unlock();
    bool IsHeld() const { return mHeld; }

private:
    pthread_mutex_t* mMutex;
    bool mHeld = false;
};
