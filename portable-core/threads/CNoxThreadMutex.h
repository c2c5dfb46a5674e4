#pragma once

#include <pthread.h>

// The portable core's mutex, held by value in its owner. Engine code locks
// mMutex directly through CNoxThreadMutexLocker.
class CNoxThreadMutex {
public:
    // recursive: the holding thread may lock again and unlocks as often.
    explicit CNoxThreadMutex(bool recursive);
    virtual ~CNoxThreadMutex();

    CNoxThreadMutex(const CNoxThreadMutex&) = delete;
    CNoxThreadMutex& operator=(const CNoxThreadMutex&) = delete;

    virtual void Lock();
    virtual void Unlock();
    // Takes the mutex when possible without waiting; true when taken.
    virtual bool TryLock();

    pthread_mutex_t mMutex;
};
