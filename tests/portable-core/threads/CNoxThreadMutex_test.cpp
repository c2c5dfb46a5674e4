#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxThreadFunctions.h"

#include <gtest/gtest.h>

TEST(CNoxThreadMutex, RecursiveMutexIsTakenAgainByItsHolder)
{
    CNoxThreadMutex mutex(true);
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

TEST(CNoxThreadMutex, DefaultMutexRefusesItsHolderATryLock)
{
    CNoxThreadMutex mutex(false);
    mutex.Lock();
    EXPECT_FALSE(mutex.TryLock());
    mutex.Unlock();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

TEST(CNoxThreadMutexLocker, LocksForItsScope)
{
    CNoxThreadMutex mutex(false);
    {
        CNoxThreadMutexLocker locker(mutex);
        EXPECT_TRUE(locker.IsHeld());
        EXPECT_FALSE(mutex.TryLock());
    }
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

TEST(CNoxThreadMutexLocker, ReleasedEarlyItDoesNotUnlockAgain)
{
    // A recursive mutex held once more by the test: a second unlock by the
    // locker would drop that hold too.
    CNoxThreadMutex mutex(true);
    mutex.Lock();
    {
        CNoxThreadMutexLocker locker(mutex);
        locker.Unlock();
        EXPECT_FALSE(locker.IsHeld());
        locker.Unlock();
    }
    // Still held exactly once by this thread: one unlock frees it, and a
    // non-recursive probe through pthread shows it free.
    mutex.Unlock();
    EXPECT_EQ(pthread_mutex_trylock(&mutex.mMutex), 0);
    pthread_mutex_unlock(&mutex.mMutex);
}

TEST(CNoxThreadMutexLocker, NotLockedUntilAsked)
{
    CNoxThreadMutex mutex(false);
    CNoxThreadMutexLocker locker(mutex, false);
    EXPECT_FALSE(locker.IsHeld());
    EXPECT_TRUE(locker.TryLock());
    EXPECT_TRUE(locker.TryLock()) << "already held";
    locker.Unlock();
    locker.Lock();
    EXPECT_TRUE(locker.IsHeld());
}

TEST(LockTwoMutexes, TakesBothOrOnlyTheMissingOne)
{
    CNoxThreadMutex first(false);
    CNoxThreadMutex second(false);
    // The case with the second held takes the first after it: a pair of its
    // own, so that no two mutexes are taken in both orders (which the
    // thread sanitizer reports as a possible deadlock).
    CNoxThreadMutex otherFirst(false);
    CNoxThreadMutex otherSecond(false);
    {
        CNoxThreadMutexLocker a(first, false);
        CNoxThreadMutexLocker b(second, false);
        LockTwoMutexes(a, b);
        EXPECT_TRUE(a.IsHeld());
        EXPECT_TRUE(b.IsHeld());
    }
    {
        CNoxThreadMutexLocker a(first, true);
        CNoxThreadMutexLocker b(second, false);
        LockTwoMutexes(a, b);
        EXPECT_TRUE(b.IsHeld());
    }
    {
        CNoxThreadMutexLocker a(otherFirst, false);
        CNoxThreadMutexLocker b(otherSecond, true);
        LockTwoMutexes(a, b);
        EXPECT_TRUE(a.IsHeld());
    }
    {
        CNoxThreadMutexLocker a(first, false);
        LockTwoMutexes(a, a);
        EXPECT_TRUE(a.IsHeld());
    }
    EXPECT_TRUE(first.TryLock());
    EXPECT_TRUE(second.TryLock());
    EXPECT_TRUE(otherFirst.TryLock());
    EXPECT_TRUE(otherSecond.TryLock());
    first.Unlock();
    second.Unlock();
    otherFirst.Unlock();
    otherSecond.Unlock();
}
