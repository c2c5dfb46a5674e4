#pragma once

#include <pthread.h>

// Holds a POSIX mutex for a scope. Operations whose names end in "Locked"
// receive the holder to show that their caller already has the mutex.
class StAnyMutex {
public:
    explicit StAnyMutex(pthread_mutex_t& mutex) : mMutex(mutex) { pthread_mutex_lock(&mMutex); }
    ~StAnyMutex() { pthread_mutex_unlock(&mMutex); }
    StAnyMutex(const StAnyMutex&) = delete;
    StAnyMutex& operator=(const StAnyMutex&) = delete;

    pthread_mutex_t& GetMutex() const { return mMutex; }

private:
    pthread_mutex_t& mMutex;
};
