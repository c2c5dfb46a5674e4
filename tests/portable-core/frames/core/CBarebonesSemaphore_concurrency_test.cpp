#include "portable-core/frames/core/CBarebonesSemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
