/*
 * Drives a log throttle with numbered messages and compares the numbers that pass with the
 * expected ones. One form lets through one message in every so many, the other at most one per
 * time interval, and a forced throttle lets all of them through. Time comes from a clock function
 * the fixture controls, so the interval tests need no waiting. A last test leaves the clock out
 * and relies on the engine's own time.
 */
#include "engine/core/KTAVLogThrottle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A throttle driven by a clock the test moves.
class KTAVLogThrottleTest : public ::testing::Test {
protected:
    int64_t nowUs = 5000000;
    // Captures the fixture and reads nowUs on each call, so a change to nowUs is seen by a
    // throttle that already exists.
    KTAVLogThrottle::Clock clock = [this] { return KTAVTimestamp(nowUs); };

    // The 1-based numbers of the messages that passed.
    static std::vector<int> Passed(KTAVLogThrottle& throttle, int messages, const std::function<void()>& between)
    {
        std::vector<int> passed;
        for (int i = 1; i <= messages; ++i) {
            if (throttle.Print(__PRETTY_FUNCTION__, "message %d", i))
                passed.push_back(i);
            // Runs after each message, whether it passed or not, so message i is sent i - 1 steps
            // after the first.
            between();
        }
        return passed;
    }
};

TEST_F(KTAVLogThrottleTest, EveryNthMessagePasses)
{
    KTAVLogThrottle throttle(5, 1, clock);
    EXPECT_EQ(Passed(throttle, 12, [] {}), (std::vector<int>{1, 6, 11}));
    EXPECT_EQ(throttle.GetCount(), 12);
    // Only message 12 was held back since message 11 passed; the suppressed count starts again at
    // each pass and is not a total.
    EXPECT_EQ(throttle.GetSuppressedCount(), 1);
}

TEST_F(KTAVLogThrottleTest, AtMostOnePerInterval)
{
    KTAVLogThrottle throttle(KTAVDuration::OneMinute(), 2, clock);
    // Messages every 20 seconds: the first, then one each full minute.
    EXPECT_EQ(Passed(throttle, 8, [this] { nowUs += 20000000; }), (std::vector<int>{1, 4, 7}));
    // Message 7 is sent six steps of 20 seconds after the first. Message 4, exactly 60 seconds
    // after the first, shows that a full interval is enough to pass.
    EXPECT_EQ(throttle.GetLastPass().GetMicroseconds(), 5000000 + 6 * 20000000);
    EXPECT_EQ(throttle.GetSuppressedCount(), 1);
}

TEST_F(KTAVLogThrottleTest, ShortIntervalsPassOnlyTheFirst)
{
    struct Case {
        int64_t intervalUs;
        std::vector<int> passed;
    };
    // 101 ms is the shortest interval that is honoured as one.
    const Case cases[] = {
        {100000, {1}},
        {100999, {1}},
        {0, {1}},
        {101000, {1, 2, 3, 4}},
    };
    // A whole second goes by between messages, longer than any interval in the table, so what
    // holds messages back in the first three cases is not the elapsed time but the interval being
    // too short.
    for (const Case& c : cases) {
        KTAVLogThrottle throttle(KTAVDuration(c.intervalUs), 0, clock);
        EXPECT_EQ(Passed(throttle, 4, [this] { nowUs += 1000000; }), c.passed) << c.intervalUs;
    }
}

TEST_F(KTAVLogThrottleTest, ForcedPassesEverything)
{
    KTAVLogThrottle byInterval(KTAVDuration(100000), 0, clock);
    KTAVLogThrottle byCount(10, 0, clock);
    byInterval.SetForced(true);
    byCount.SetForced(true);
    EXPECT_EQ(Passed(byInterval, 3, [] {}).size(), 3u);
    EXPECT_EQ(Passed(byCount, 3, [] {}).size(), 3u);
    byCount.SetForced(false);
    // Three messages have been counted, so the fourth is not due in a cycle of ten and is held
    // back once forcing is off.
    EXPECT_FALSE(byCount.Print("f", "x"));
}

TEST_F(KTAVLogThrottleTest, LongMessagesAreCutNotOverrun)
{
    KTAVLogThrottle throttle(1, 0, clock);
    const std::string text(5000, 'x');
    EXPECT_TRUE(throttle.Print("f", "%s", text.c_str()));
    // A null format is accepted and the message still counts as passed.
    EXPECT_TRUE(throttle.Print("f", nullptr));
}

TEST(KTAVLogThrottleDefaultClockTest, UsesEngineTime)
{
    KTAVLogThrottle throttle(KTAVDuration::TenSeconds(), 1);
    // Taken before the first message, so the recorded pass cannot be earlier than this.
    const KTAVTimestamp before = KTAVTimestamp::Now();
    EXPECT_TRUE(throttle.Print("f", "first"));
    EXPECT_GE(throttle.GetLastPass(), before);
    EXPECT_FALSE(throttle.Print("f", "second"));
}

} // namespace
