/*
 * Replaces the process clock with a settable time guarded by one mutex. The constructor installs
 * the object as the clock hook and the destructor puts the previous hook back, so nested clocks
 * must be destroyed in reverse order of creation.
 */
#include "portable-core/testing/CNoxManualClock.h"

#include <thread>
#include <utility>

CNoxManualClock::CNoxManualClock(int64_t startNs) : mNow(startNs)
{
    mPrevious = NoxInstallClockHook(this);
}

CNoxManualClock::~CNoxManualClock()
{
    NoxInstallClockHook(mPrevious);
}

int64_t CNoxManualClock::Now()
{
    std::lock_guard<std::mutex> hold(mLock);
    return mNow;
}

void CNoxManualClock::Sleep(int64_t ns)
{
    // Copied under the lock and called after its release, so the observer can call Now, Advance or
    // SetSleepObserver without deadlock.
    std::function<void(int64_t)> observer;
    {
        std::lock_guard<std::mutex> hold(mLock);
        // A sleep of 1500 ns moves the time on by 2000, while the list records 1500.
        mNow += (ns + 999) / 1000 * 1000;
        mSleeps.push_back(ns);
        observer = mObserver;
    }
    if (observer)
        observer(ns);
    std::this_thread::yield();
}

void CNoxManualClock::Advance(int64_t ns)
{
    std::lock_guard<std::mutex> hold(mLock);
    mNow += ns;
}

void CNoxManualClock::Set(int64_t ns)
{
    std::lock_guard<std::mutex> hold(mLock);
    mNow = ns;
}

std::vector<int64_t> CNoxManualClock::Sleeps()
{
    std::lock_guard<std::mutex> hold(mLock);
    return mSleeps;
}

void CNoxManualClock::SetSleepObserver(std::function<void(int64_t)> observer)
{
    std::lock_guard<std::mutex> hold(mLock);
    mObserver = std::move(observer);
}
