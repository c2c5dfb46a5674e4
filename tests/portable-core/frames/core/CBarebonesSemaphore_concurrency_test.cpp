#include "portable-core/frames/core/CBarebonesSemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/TestWaitUntil.h"

namespace {

TEST(BarebonesSemaphoreConcurrencyTest, UnlimitedWaitReturnsOnSignal)
{
    CBarebonesSemaphore semaphore;
    std::atomic<bool> taken{false};
    std::thread waiter([&] { taken = semaphore.Wait(-1); });
    ASSERT_TRUE(TestWaitUntil([&] { return semaphore.GetWaiters() == 1; }));
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(semaphore.GetCount(), 0);
}

// A signal that another thread takes before the woken waiter gets to it
// sends that waiter back for its whole timeout: the wait may last longer
// than its timeout, never shorter.
TEST(BarebonesSemaphoreConcurrencyTest, AWakeUpTakenByAnotherThreadWaitsTheWholeTimeoutAgain)
{
    constexpr int64_t kTimeoutNs = 300000000;
    CBarebonesSemaphore semaphore;
    std::atomic<bool> taken{false};
    std::atomic<int64_t> waitedNs{0};
    std::thread waiter([&] {
        const auto start = std::chrono::steady_clock::now();
        taken = semaphore.Wait(kTimeoutNs);
        waitedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                       .count();
    });
    ASSERT_TRUE(TestWaitUntil([&] { return semaphore.GetWaiters() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    semaphore.Signal();
    const bool stolen = semaphore.Wait(0);
    waiter.join();
    if (!stolen)
        GTEST_SKIP() << "the woken waiter took the signal first";
    EXPECT_FALSE(taken.load());
    EXPECT_GE(waitedNs.load(), kTimeoutNs + 90000000);
    EXPECT_EQ(semaphore.GetCount(), 0);
}

}  // namespace
