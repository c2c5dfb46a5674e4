/*
 * Runs the stack check and the monotonic clock on several threads at once. In the first test each
 * thread publishes the address of a local, and one shared counter serves as two barriers, so the
 * probing happens while all the stacks are alive. Workers write only to their own vector slots,
 * and the main thread reads the results after the joins.
 */
#include "portable-core/base/NoxStackTest.h"
#include "portable-core/time/NoxMonotonicClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Threads running at once each know their own stack and none of the others'.
TEST(StackTestConcurrency, EachThreadKnowsOnlyItsOwnStack)
{
    constexpr int kThreads = 6;
    std::vector<const int*> locals(kThreads, nullptr);
    std::atomic<int> ready{0};
    // Starts at -2, so a slot that was never filled cannot pass for the expected 1.
    std::vector<int> ownResult(kThreads, -2);
    std::vector<int> othersSeenAsOwn(kThreads, 0);

    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            int local = i;
            locals[i] = &local;
            // Comes after the store into locals: whoever sees the full count also sees all the
            // pointers.
            ready.fetch_add(1);
            // Keep every stack alive until all threads have published theirs.
            while (ready.load() < kThreads)
                std::this_thread::yield();
            ownResult[i] = IsOnCurrentThreadStack(&local);
            for (int j = 0; j < kThreads; ++j)
                if (j != i && IsOnCurrentThreadStack(locals[j]) != 0)
                    ++othersSeenAsOwn[i];
            // The counter runs on from 6 to 12, so no thread returns and gives up its stack while
            // another still probes it.
            ready.fetch_add(1);
            while (ready.load() < 2 * kThreads)
                std::this_thread::yield();
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(ownResult[i], 1) << i;
        EXPECT_EQ(othersSeenAsOwn[i], 0) << i;
    }
}

TEST(MonotonicClockConcurrency, NeverGoesBackOnAnyThread)
{
    constexpr int kThreads = 4;
    std::atomic<int> backwards{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            int64_t previous = GetMonotonicTimeNs();
            for (int n = 0; n < 20000; ++n) {
                const int64_t now = GetMonotonicTimeNs();
                if (now < previous)
                    backwards.fetch_add(1);
                previous = now;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(backwards.load(), 0);
}

} // namespace
