/*
 * Puts the spin lock and its condition under contention from real threads. The first test has two
 * kinds of scoped locker compete for one lock word. The others let waiters sleep in the condition,
 * watch its waiter count from outside, and then signal or broadcast with the lock held.
 */
#include "portable-core/threads/CBarebonesSpinLocker.h"
#include "portable-core/threads/CSpinLockGuard.h"
#include "portable-core/threads/NoxSpinCondition.h"
#include "portable-core/threads/NoxSpinLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(NoxSpinLockConcurrency, GuardsAndLockersExcludeEachOther)
{
    // Even threads use one class and odd threads the other, on the same word. The counter is a
    // plain long, so updates would get lost if the two didn't exclude each other; the full total
    // is 4 * 20000 = 80000.
    int lock = 0;
    long counter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                if (t % 2 == 0) {
                    CSpinLockGuard guard(&lock, true);
                    ++counter;
                } else {
                    CBarebonesSpinLocker locker(&lock, true);
                    ++counter;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, long(kThreads) * kRounds);
    EXPECT_EQ(lock, 0);
}

namespace {

struct SpinMailbox {
    int lock = 0;
    NoxSpinCondition condition;
    int value = 0; // guarded by lock
};

} // namespace

TEST(NoxSpinConditionConcurrency, SignalWakesTheOneWaiter)
{
    SpinMailbox box;
    NoxSpinConditionInit(box.condition);
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        CBarebonesSpinLocker locker(&box.lock, true);
        // Nanoseconds, so 60 seconds: long enough that only a lost wake-up reaches it.
        const int64_t timeout = 60'000'000'000;
        // The value is checked under the lock and again after each wake-up, so a wake-up alone is
        // not taken as proof that the value has arrived. A timeout leaves woke false.
        while (box.value == 0) {
            if (!NoxSpinConditionWait(box.condition, &box.lock, &timeout))
                return;
        }
        woke = true;
    });
    // Wait until the waiter is counted, then hand it the value.
    while (std::atomic_ref<int>(box.condition.waiters).load() == 0)
        std::this_thread::sleep_for(1ms);
    {
        // The waiter holds the lock until the wait lets go of it, so getting the lock here means
        // that the waiter is already inside the wait. The value and the signal then change
        // together under the lock.
        CBarebonesSpinLocker locker(&box.lock, true);
        box.value = 1;
        NoxSpinConditionSignal(box.condition);
    }
    waiter.join();
    EXPECT_TRUE(woke);
    // The waiter has used up the one signal; a leftover could wake a later waiter for nothing.
    EXPECT_EQ(box.condition.pendingSignals, 0);
}

TEST(NoxSpinConditionConcurrency, BroadcastWakesEveryWaiter)
{
    SpinMailbox box;
    NoxSpinConditionInit(box.condition);
    constexpr int kWaiters = 3;
    std::atomic<int> woke{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            CBarebonesSpinLocker locker(&box.lock, true);
            const int64_t timeout = 60'000'000'000;
            // There is no value to check again here, so the result of the wait itself is counted.
            if (NoxSpinConditionWait(box.condition, &box.lock, &timeout))
                ++woke;
        });
    // All three must be counted first: a broadcast serves the waiters present, and a latecomer
    // would sleep until its timeout. The count is a plain int changed by other threads, hence the
    // atomic_ref.
    while (std::atomic_ref<int>(box.condition.waiters).load() < kWaiters)
        std::this_thread::sleep_for(1ms);
    {
        CBarebonesSpinLocker locker(&box.lock, true);
        NoxSpinConditionBroadcast(box.condition);
    }
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(woke, kWaiters);
}
