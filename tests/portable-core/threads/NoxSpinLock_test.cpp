/*
 * Checks the spin lock word, its two scoped holders and the condition on a single thread, where
 * each result is predictable. The word is 0 when free and 1 when held, and the tests read or set
 * it directly to imitate another owner. The condition tests likewise set the waiter and signal
 * counts by hand, which stands in for other threads.
 */
#include "portable-core/threads/CBarebonesSpinLocker.h"
#include "portable-core/threads/CSpinLockGuard.h"
#include "portable-core/threads/NoxSpinCondition.h"
#include "portable-core/threads/NoxSpinLock.h"

#include <gtest/gtest.h>

TEST(NoxSpinLock, AcquireAndReleaseFollowTheWord)
{
    // Starts with a value that is neither free nor held, so that the init has to write the word.
    int lock = 7;
    NoxSpinLockInit(&lock);
    EXPECT_EQ(lock, 0);
    EXPECT_TRUE(NoxSpinLockAcquire(&lock, false));
    EXPECT_EQ(lock, 1);
    EXPECT_FALSE(NoxSpinLockAcquire(&lock, false)) << "held: no wait";
    EXPECT_TRUE(NoxSpinLockRelease(&lock));
    EXPECT_FALSE(NoxSpinLockRelease(&lock)) << "already free";
    NoxSpinLockDestroy(&lock);
}

// A null word counts as success for both calls, so a caller without a lock needs no special case.
TEST(NoxSpinLock, NullWordCountsAsTakenAndReleased)
{
    NoxSpinLockInit(nullptr);
    EXPECT_TRUE(NoxSpinLockAcquire(nullptr, true));
    EXPECT_TRUE(NoxSpinLockRelease(nullptr));
}

TEST(CBarebonesSpinLocker, HoldsForItsScopeAndReportsAForeignRelease)
{
    int lock = 0;
    {
        CBarebonesSpinLocker locker(&lock, true);
        EXPECT_TRUE(locker.IsHeld());
        // Succeeds although the word is 1 and no waiting is allowed, because this locker already
        // holds it.
        EXPECT_TRUE(locker.Lock(false)) << "already held";
        EXPECT_TRUE(locker.Unlock());
        EXPECT_EQ(lock, 0);
        EXPECT_TRUE(locker.Unlock()) << "not held";
        EXPECT_TRUE(locker.Lock(false));
        lock = 0; // released behind the locker's back
        EXPECT_FALSE(locker.Unlock());
        // A failed release leaves the locker convinced that it still holds the lock.
        EXPECT_TRUE(locker.IsHeld());
        lock = 1; // let the end of scope release it
    }
    EXPECT_EQ(lock, 0);
    {
        // Stands for a lock that someone else has taken: without waiting the locker can't get it
        // and doesn't claim to hold it.
        int held = 1;
        CBarebonesSpinLocker locker(&held, false);
        EXPECT_FALSE(locker.Lock(false));
        EXPECT_FALSE(locker.IsHeld());
    }
}

TEST(CSpinLockGuard, HoldsForItsScope)
{
    int lock = 0;
    {
        CSpinLockGuard guard(&lock, true);
        EXPECT_TRUE(guard.IsHeld());
        EXPECT_EQ(lock, 1);
    }
    EXPECT_EQ(lock, 0);
    {
        CSpinLockGuard later(&lock, false);
        EXPECT_FALSE(later.IsHeld());
        EXPECT_EQ(lock, 0);
    }
    CSpinLockGuard none(nullptr, true);
    // Unlike NoxSpinLockAcquire, which reports success for a null word, the guard says that it
    // holds nothing.
    EXPECT_FALSE(none.IsHeld());
}

TEST(NoxSpinCondition, ZeroTimeoutTakesAPendingSignalOrReturnsAtOnce)
{
    NoxSpinCondition condition;
    EXPECT_EQ(NoxSpinConditionInit(condition), 0);
    int lock = 0;
    // The wait needs the lock held on entry; without it the call would return false for that
    // reason alone.
    ASSERT_TRUE(NoxSpinLockAcquire(&lock, false));
    const int64_t zero = 0;
    EXPECT_FALSE(NoxSpinConditionWait(condition, &lock, &zero));
    EXPECT_EQ(lock, 1) << "held again on return";
    EXPECT_EQ(condition.waiters, 0);

    // A signal pending for a counted waiter is taken without sleeping.
    condition.waiters = 1;
    condition.pendingSignals = 1;
    // The signal is used up, 1 to 0, while the other waiter's count stays at 1.
    EXPECT_TRUE(NoxSpinConditionWait(condition, &lock, &zero));
    EXPECT_EQ(lock, 1);
    EXPECT_EQ(condition.waiters, 1);
    EXPECT_EQ(condition.pendingSignals, 0);

    // More signals than waiters: the wait fails at once.
    condition.pendingSignals = 2;
    // Two signals against one counted waiter is an inconsistent state; the wait refuses it and
    // leaves the signals as they were.
    EXPECT_FALSE(NoxSpinConditionWait(condition, &lock, &zero));
    EXPECT_EQ(condition.pendingSignals, 2);

    // Signals never outnumber the waiters.
    condition.waiters = 0;
    condition.pendingSignals = 0;
    NoxSpinConditionSignal(condition);
    EXPECT_EQ(condition.pendingSignals, 0) << "no waiter: no signal";
    condition.waiters = 2;
    // Three signals for two waiters leave 2 pending, since the third finds each waiter already
    // provided for.
    NoxSpinConditionSignal(condition);
    NoxSpinConditionSignal(condition);
    NoxSpinConditionSignal(condition);
    EXPECT_EQ(condition.pendingSignals, 2);
    condition.waiters = 3;
    // Raises the pending signals from 2 to 3, the number of waiters, and doesn't add 3 to them.
    NoxSpinConditionBroadcast(condition);
    EXPECT_EQ(condition.pendingSignals, 3);
    NoxSpinLockRelease(&lock);
}

TEST(NoxSpinCondition, WaitWithoutTheLockHeldFailsAtOnce)
{
    NoxSpinCondition condition;
    NoxSpinConditionInit(&condition);
    int lock = 0;
    const int64_t ms = 1000000;
    EXPECT_FALSE(NoxSpinConditionWait(condition, &lock, &ms));
    // A refused wait doesn't take the lock either, so the caller finds it as it was.
    EXPECT_EQ(lock, 0);
    // A null lock is refused here, although the acquire and release functions accept one.
    EXPECT_FALSE(NoxSpinConditionWait(condition, nullptr, &ms));
}

TEST(NoxSpinCondition, WaitTimesOutAndHoldsTheLockAgain)
{
    NoxSpinCondition condition;
    NoxSpinConditionInit(&condition);
    int lock = 0;
    NoxSpinLockAcquire(&lock, true);
    // Timeouts are in nanoseconds: 3,000,000 is 3 ms.
    const int64_t threeMs = 3000000;
    EXPECT_FALSE(NoxSpinConditionWait(condition, &lock, &threeMs));
    EXPECT_EQ(lock, 1);
    // The waiter must take itself off the count on a timeout; otherwise a later signal would stay
    // pending for nobody.
    EXPECT_EQ(condition.waiters, 0);
    NoxSpinLockRelease(&lock);
}
