/*
 * Checks the wall clock, the monotonic clock, the sleep functions and the choice of a spin backoff
 * step. The conversions and the step choice are compared with fixed tables and depend on no clock.
 * Sleeps are measured with the monotonic clock, mostly against lower bounds, because a scheduler
 * may wake a thread late.
 */
#include "portable-core/base/NoxSleep.h"
#include "portable-core/threads/NoxSpinBackoff.h"
#include "portable-core/time/NoxMonotonicClock.h"
#include "portable-core/time/NoxWallClock.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(WallClock, NanosecondsAgreeWithTheSystemClock)
{
    // The order of the three reads matters: the nanosecond reading is taken between two readings
    // in whole seconds and must lie between them.
    const int64_t before = static_cast<int64_t>(time(nullptr));
    const int64_t ns = KTAVGetWallClockNs();
    const int64_t seconds = GetTimeOfDaySeconds();
    EXPECT_EQ(ns % 1000, 0) << "microsecond resolution";
    EXPECT_GE(ns / 1000000000, before);
    EXPECT_LE(ns / 1000000000, seconds);
    EXPECT_LE(seconds - before, 5);
}

TEST(WallClock, NanosecondsToTimeval)
{
    struct Case {
        int64_t ns;
        int64_t sec, usec;
    };
    // Parts of a microsecond round up, so 1 ns becomes 1 us and a short wait never turns into
    // none. Negative input gives zero. The largest value ends in 854775807 ns, which rounds up to
    // 854776 us.
    const Case cases[] = {
        {1, 0, 1},
        {999, 0, 1},
        {1000, 0, 1},
        {1001, 0, 2},
        {1000000000, 1, 0},
        {0, 0, 0},
        {-5, 0, 0},
        // Past 2038: seconds keep all 64 bits.
        {int64_t{4102444800} * 1000000000 + 5000, 4102444800, 5},
        {std::numeric_limits<int64_t>::max(), 9223372036, 854776},
    };
    for (const Case& c : cases) {
        const timeval tv = NanosecondsToTimeval(c.ns);
        EXPECT_EQ(tv.tv_sec, c.sec) << c.ns;
        EXPECT_EQ(tv.tv_usec, c.usec) << c.ns;
    }
}

TEST(WallClock, NanosecondsToTimespec)
{
    struct Case {
        int64_t ns;
        int64_t sec, nsec;
    };
    // Nanoseconds fit the result exactly, so nothing is rounded; negative input still gives zero.
    const Case cases[] = {
        {1, 0, 1}, {1999999999, 1, 999999999}, {0, 0, 0}, {-1, 0, 0}, {int64_t{5000000000} * 1000000000, 5000000000, 0},
    };
    for (const Case& c : cases) {
        const timespec ts = NanosecondsToTimespec(c.ns);
        EXPECT_EQ(ts.tv_sec, c.sec) << c.ns;
        EXPECT_EQ(ts.tv_nsec, c.nsec) << c.ns;
    }
}

TEST(MonotonicClock, NeverGoesBackAndFollowsSleep)
{
    int64_t previous = GetMonotonicTimeNs();
    EXPECT_GT(previous, 0);
    for (int i = 0; i < 1000; ++i) {
        const int64_t now = GetMonotonicTimeNs();
        // Stops at the first step back, so a broken clock does not report up to a thousand
        // failures.
        ASSERT_GE(now, previous);
        previous = now;
    }
    const int64_t start = GetMonotonicTimeNs();
    SleepMilliseconds(20);
    EXPECT_GE(GetMonotonicTimeNs() - start, 20000000);
}

TEST(Sleep, SleepsAtLeastTheRequestedTime)
{
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain pointer, so one table can hold calls in
        // different units.
        void (*sleep)();
        int64_t minimumNs;
    };
    // The 1 ns request is expected to last a full microsecond, the others at least their own
    // length.
    const Case cases[] = {
        {"ns 1", [] { SleepNanoseconds(1); }, 1000},
        {"ns 1500000", [] { SleepNanoseconds(1500000); }, 1500000},
        {"us 10", [] { SleepMicroseconds(10); }, 10000},
        {"ms 5", [] { SleepMilliseconds(5); }, 5000000},
    };
    for (const Case& c : cases) {
        const int64_t start = GetMonotonicTimeNs();
        c.sleep();
        EXPECT_GE(GetMonotonicTimeNs() - start, c.minimumNs) << c.name;
    }
}

TEST(Sleep, NegativeDurationsReturnAtOnce)
{
    const int64_t start = GetMonotonicTimeNs();
    SleepNanoseconds(-1);
    // The minimum has no positive counterpart in int64_t, so this covers a duration that cannot be
    // negated.
    SleepNanoseconds(std::numeric_limits<int64_t>::min());
    SleepMilliseconds(-1000000);
    // Generous: only a real sleep of a second or more would fail this.
    EXPECT_LT(GetMonotonicTimeNs() - start, 1000000000);
}

TEST(SpinBackoff, StepsByAttemptAndProcessorCount)
{
    using S = NoxSpinBackoffStep;
    struct Case {
        int attempt, processors;
        S step;
    };
    // Rows sit on both sides of each change. On 4 processors attempts 0 to 5 pause, 6 to 19 yield
    // and 20 on sleep; on 16 the changes move to 18 and 36.
    const Case cases[] = {
        {0, 1, S::Yield},   // a single processor never spins
        {19, 1, S::Yield},
        {20, 1, S::Sleep},
        {0, 4, S::Pause},
        {5, 4, S::Pause},
        {6, 4, S::Yield},
        {19, 4, S::Yield},
        {20, 4, S::Sleep},
        {0, 16, S::Pause},
        {17, 16, S::Pause},
        {18, 16, S::Yield},
        {35, 16, S::Yield},
        {36, 16, S::Sleep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoxChooseSpinBackoffStep(c.attempt, c.processors), c.step)
            << "attempt " << c.attempt << " on " << c.processors;
}

TEST(SpinBackoff, EveryStepReturns)
{
    // Goes well past attempt 36, the latest point at which sleeping starts in the table above.
    for (int attempt = 0; attempt < 100; ++attempt)
        SpinBackoff(attempt);
}

} // namespace
