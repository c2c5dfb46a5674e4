/*
 * Checks when main queue blocks run and in what order, using a clock that moves only when the test
 * advances it. Each step advances the clock, drains the queue and compares the list of blocks that
 * have run so far. The last test covers the arithmetic of dispatch_time at both ends of its range
 * and needs no queue.
 */
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/testing/CFPlatformClockTesting.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/dispatch/testing/DispatchTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class DispatchMainQueue : public ::testing::Test {
protected:
    void SetUp() override { CFTestingUseManualClock(); }
    void TearDown() override
    {
        DispatchTestingDrainMainQueue();
        CFTestingUseSystemClock();
    }
};

TEST_F(DispatchMainQueue, DelayedBlocksRunOnceTheClockHasPassedTheirTime)
{
    std::vector<int> ran;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 100 * NSEC_PER_MSEC), dispatch_get_main_queue(),
                   [&] { ran.push_back(1); });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 100 * NSEC_PER_MSEC), dispatch_get_main_queue(),
                   [&] { ran.push_back(2); });
    // Submitted last but due at once, so it runs before the two delayed blocks.
    dispatch_async(dispatch_get_main_queue(), [&] { ran.push_back(0); });
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran, (std::vector<int>{0}));
    // 99 ms is one short of the due time. The next step reaches exactly 100 ms, which already
    // counts as due, and blocks with equal times keep their submission order.
    CFTestingAdvanceClock(99 * NSEC_PER_MSEC);
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran, (std::vector<int>{0}));
    CFTestingAdvanceClock(1 * NSEC_PER_MSEC);
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    CFTestingAdvanceClock(1000 * NSEC_PER_MSEC);
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(DispatchMainQueue, ABlockMaySubmitAnotherThatRunsWhenDue)
{
    std::vector<int> ran;
    dispatch_async(dispatch_get_main_queue(), [&] {
        ran.push_back(1);
        // The delay counts from the clock when the outer block runs. That is still 0, so 5 ms
        // later it is due.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 5 * NSEC_PER_MSEC), dispatch_get_main_queue(),
                       [&] { ran.push_back(2); });
    });
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    CFTestingAdvanceClock(5 * NSEC_PER_MSEC);
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(DispatchTime, StaysWithinTheClockRange)
{
    EXPECT_EQ(dispatch_time(DISPATCH_TIME_FOREVER, 5), DISPATCH_TIME_FOREVER);
    EXPECT_EQ(dispatch_time(1000, 500), 1500u);
    // 1000 - 2000 would be negative; the result stops at 1, because 0 is DISPATCH_TIME_NOW.
    EXPECT_EQ(dispatch_time(1000, -2000), 1u);
    // The sum does not fit in 64 bits. A finite time has to stay below DISPATCH_TIME_FOREVER, or
    // it would come to mean never.
    EXPECT_LT(dispatch_time(DISPATCH_TIME_FOREVER - 10, INT64_MAX), DISPATCH_TIME_FOREVER);
}

} // namespace
