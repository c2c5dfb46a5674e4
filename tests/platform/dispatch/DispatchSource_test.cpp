/*
 * Drives timer sources on the main queue with a hand-moved clock, so that due times are exact and
 * no test sleeps. Time passes only through CFTestingAdvanceClock, and due handlers run when the
 * test drains the main queue. The tests follow a source from creation through resume to firing or
 * cancelling, and use weak pointers to see when the handler and the source itself are freed.
 */
#include "platform/corefoundation/testing/CFPlatformClockTesting.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/dispatch/testing/DispatchTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class DispatchTimerSource : public ::testing::Test {
protected:
    void SetUp() override { CFTestingUseManualClock(); }
    void TearDown() override
    {
        // The drain comes before the switch, so leftover work is still judged by the manual clock.
        DispatchTestingDrainMainQueue();
        CFTestingUseSystemClock();
    }
    // Returns a source that is not yet resumed; the caller must resume it before it can fire. The
    // start time is fixed here, from the clock at the time of the call, and the interval of
    // DISPATCH_TIME_FOREVER keeps it from repeating.
    static dispatch_source_t OneShot(uint64_t delayNs, dispatch_block_t handler)
    {
        dispatch_source_t source =
            dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
        dispatch_source_set_timer(source, dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(delayNs)),
                                  DISPATCH_TIME_FOREVER, 0);
        dispatch_source_set_event_handler(source, std::move(handler));
        return source;
    }
};

TEST_F(DispatchTimerSource, RunsOnlyOnceResumedAndDueInOrderWithOtherMainQueueWork)
{
    std::vector<int> ran;
    auto source = OneShot(100 * NSEC_PER_MSEC, [&] { ran.push_back(2); });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 100 * NSEC_PER_MSEC), dispatch_get_main_queue(),
                   [&] { ran.push_back(1); });
    CFTestingAdvanceClock(200 * NSEC_PER_MSEC);
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran, (std::vector<int>{1}));

    // Resumed now: due 100 ms from its start time, which has passed.
    dispatch_resume(source);
    // This block is due at 200 ms and the source was due at 100 ms, so 2 runs before 3.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 0), dispatch_get_main_queue(), [&] { ran.push_back(3); });
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // Another second shows that the timer does not fire again.
    CFTestingAdvanceClock(1000 * NSEC_PER_MSEC);
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(DispatchTimerSource, ACancelledSourceNeverRunsAndLetsItsHandlerGo)
{
    int ran = 0;
    auto holder = std::make_shared<int>(0);
    std::weak_ptr<int> weak = holder;
    auto source = OneShot(10 * NSEC_PER_MSEC, [&ran, holder] { ++ran; });
    // From here the handler's copy holds the only strong reference, so weak expires exactly when
    // the handler is destroyed. That is expected at the cancel, before any drain.
    holder.reset();
    dispatch_resume(source);
    dispatch_source_cancel(source);
    EXPECT_EQ(dispatch_source_testcancel(source), 1);
    EXPECT_TRUE(weak.expired());
    CFTestingAdvanceClock(20 * NSEC_PER_MSEC);
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran, 0);
}

TEST_F(DispatchTimerSource, AHandlerMayHoldAndCancelItsOwnSource)
{
    int ran = 0;
    std::weak_ptr<DispatchSourceObject> weak;
    {
        // The handler has to capture the source, so the source must exist first and gets its real
        // handler afterwards.
        dispatch_source_t source = OneShot(0, {});
        weak = source;
        // Source and handler now own each other. Cancelling drops the handler, which breaks the
        // cycle; without it the last check on weak would fail.
        dispatch_source_set_event_handler(source, [&ran, source] {
            ++ran;
            dispatch_source_cancel(source);
        });
        dispatch_resume(source);
    }
    EXPECT_FALSE(weak.expired());
    DispatchTestingDrainMainQueue();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(weak.expired());
}

} // namespace
