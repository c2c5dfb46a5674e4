/*
 * Checks, on one thread, that counted signals are taken without blocking and that waits which time
 * out change neither count.
 */
#include "portable-core/frames/core/CBarebonesSemaphore.h"

#include <gtest/gtest.h>

namespace {

TEST(BarebonesSemaphoreTest, CountedSignalsAreTakenWithoutWaiting)
{
    CBarebonesSemaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    EXPECT_TRUE(semaphore.Wait(0));
    // One signal is still counted, so even an unlimited wait returns at once.
    EXPECT_TRUE(semaphore.Wait(-1));
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(BarebonesSemaphoreTest, WaitsThatTimeOutLeaveTheCountsAsTheyWere)
{
    CBarebonesSemaphore semaphore;
    EXPECT_FALSE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(1000000));
    EXPECT_EQ(semaphore.GetCount(), 0);
    EXPECT_EQ(semaphore.GetWaiters(), 0);
}

}  // namespace
