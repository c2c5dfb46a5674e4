/*
 * While a CNoxManualClock exists, the wall clock functions answer its time and the sleep functions
 * move that time on. The tests cover rounding, the record of sleeps, the observer and nesting.
 */
#include "portable-core/testing/CNoxManualClock.h"

#include <gtest/gtest.h>

#include "portable-core/base/NoxSleep.h"
#include "portable-core/time/NoxWallClock.h"

namespace {

constexpr int64_t kStart = CNoxManualClock::kDefaultStartNs;

TEST(CNoxManualClock, WallClockAnswersTheManualTimeAndSleepsMoveIt)
{
    CNoxManualClock clock;
    EXPECT_EQ(GetTimeOfDayNs(), kStart);
    EXPECT_EQ(KTAVGetWallClockNs(), kStart);

    SleepNanoseconds(5'000'000);
    SleepNanoseconds(1);  // rounded up to a whole microsecond
    SleepMilliseconds(2);
    SleepNanoseconds(0);   // no sleep at all
    SleepNanoseconds(-3);
    EXPECT_EQ(GetTimeOfDayNs(), kStart + 5'000'000 + 1'000 + 2'000'000);
    // The record holds the length asked for, 1, although the clock moved by 1,000; sleeps of zero
    // or less leave no entry.
    EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{5'000'000, 1, 2'000'000}));

    clock.Advance(7);
    EXPECT_EQ(GetTimeOfDayNs(), kStart + 7'001'007);
    // Set takes an absolute time and may go backwards, unlike Advance, which adds.
    clock.Set(42);
    EXPECT_EQ(GetTimeOfDayNs(), 42);
}

TEST(CNoxManualClock, ObserverSeesEverySleepAfterTheClockMoved)
{
    CNoxManualClock clock(1000);
    std::vector<std::pair<int64_t, int64_t>> seen;  // asked, time after
    clock.SetSleepObserver([&](int64_t ns) { seen.emplace_back(ns, GetTimeOfDayNs()); });
    SleepMicroseconds(3);
    SleepMicroseconds(4);
    // From 1000, three microseconds lead to 4000 and four more to 8000.
    EXPECT_EQ(seen, (std::vector<std::pair<int64_t, int64_t>>{{3000, 4000}, {4000, 8000}}));
}

TEST(CNoxManualClock, NestedClocksRestoreTheirPredecessor)
{
    {
        CNoxManualClock outer(100);
        {
            CNoxManualClock inner(200);
            EXPECT_EQ(GetTimeOfDayNs(), 200);
            SleepNanoseconds(1000);
            // Only the innermost clock records a sleep.
            EXPECT_TRUE(outer.Sleeps().empty());
        }
        EXPECT_EQ(GetTimeOfDayNs(), 100);
    }
    // The real clock again: today, far past the manual start.
    EXPECT_GT(GetTimeOfDayNs(), kStart);
}

}  // namespace
