/*
 * Pins time values held as signed 64-bit microseconds: their text form, their named constants,
 * their arithmetic and the clock that produces them. Points in time and spans share one text
 * format, so the same table checks both ToString methods. A point minus a point gives a span, and
 * a point plus or minus a span gives a point. Scaling applies to spans and saturates at the
 * integer limits.
 */
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVTimestamp.h"

#include "portable-core/base/NoxSleep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(KTAVTimeText, ToStringAndToShortString)
{
    struct Case {
        int64_t us;
        const char* text;
        const char* shortText;
    };
    // 90061001000 us is one day, 1 h, 1 min, 1 s and 1 ms; the day is dropped. Digits below a
    // millisecond are cut, yet the sign stays, so -1 prints as a negative zero. kMin has no
    // positive counterpart in int64_t, so its magnitude can't be had by plain negation.
    const Case cases[] = {
        {0, "00:00:00.000", "00:00:00"},
        {-1, "-00:00:00.000", "-00:00:00"},
        {1500000, "00:00:01.500", "00:00:01"},
        {90061001000, "01:01:01.001", "01:01:01"},
        {86400000000, "00:00:00.000", "00:00:00"},  // whole days are not shown
        {-3723004000, "-01:02:03.004", "-01:02:03"},
        {kMax, "04:00:54.775", "04:00:54"},
        {kMin, "-04:00:54.775", "-04:00:54"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KTAVTimestamp(c.us).ToString(), c.text) << c.us;
        EXPECT_EQ(KTAVTimestamp(c.us).ToShortString(), c.shortText) << c.us;
        EXPECT_EQ(KTAVDuration(c.us).ToString(), c.text) << c.us;
    }
    // Special values get no text of their own: invalid is -1 us and prints as that, and infinite
    // prints as kMax does.
    EXPECT_EQ(KTAVTimestamp::Invalid().ToString(), "-00:00:00.000");
    EXPECT_EQ(KTAVDuration::OneDay().ToString(), "00:00:00.000");
    EXPECT_EQ(KTAVDuration::Infinite().ToString(), "04:00:54.775");
}

TEST(KTAVTimeValues, Constants)
{
    struct Case {
        KTAVDuration duration;
        int64_t us;
    };
    const Case cases[] = {
        {KTAVDuration::OneMillisecond(), 1000},
        {KTAVDuration::OneSecond(), 1000000},
        {KTAVDuration::TenSeconds(), 10000000},
        {KTAVDuration::ThirtySeconds(), 30000000},
        {KTAVDuration::OneMinute(), 60000000},
        {KTAVDuration::TenMinutes(), 600000000},
        {KTAVDuration::OneHour(), 3600000000},
        {KTAVDuration::OneDay(), 86400000000},
        {KTAVDuration::Infinite(), kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.duration.GetMicroseconds(), c.us);
    EXPECT_EQ(KTAVTimestamp::Invalid().GetMicroseconds(), -1);
}

TEST(KTAVTimeValues, ScalingTruncatesTowardZero)
{
    struct Case {
        int64_t us;
        double factor;
        int64_t product;
    };
    const Case products[] = {
        {60000000, 2.0, 120000000},
        {-3, 0.5, -1},
        {3, 0.5, 1},
        {1000, 1.0 / 3.0, 333},
        {kMax, 2.0, kMax},       // saturates instead of wrapping
        {kMax, -2.0, kMin},
        {5, std::nan(""), 0},
    };
    for (const Case& c : products) {
        EXPECT_EQ((KTAVDuration(c.us) * c.factor).GetMicroseconds(), c.product) << c.us << " * " << c.factor;
        EXPECT_EQ(KTAVScaleDuration(c.us, c.factor), c.product) << c.us << " * " << c.factor;
    }
    EXPECT_EQ((KTAVDuration::OneMinute() * 2.0).GetMicroseconds(), 120000000);
    // 500000.5 is cut to 500000 and -3.5 to -3; dividing by zero gives infinity, which saturates
    // at kMax.
    EXPECT_EQ((KTAVDuration(1000001) / 2.0).GetMicroseconds(), 500000);
    EXPECT_EQ((KTAVDuration(-7) / 2.0).GetMicroseconds(), -3);
    EXPECT_EQ((KTAVDuration(7) / 0.0).GetMicroseconds(), kMax);

    KTAVDuration d(10);
    d *= 2.5;
    EXPECT_EQ(d.GetMicroseconds(), 25);
    // The fraction is lost when the result is stored: 25 / 2 = 12.5 leaves 12.
    d /= 2.0;
    EXPECT_EQ(d.GetMicroseconds(), 12);
}

TEST(KTAVTimeValues, TimestampArithmetic)
{
    KTAVTimestamp t(1000000);
    const KTAVDuration d(250);
    EXPECT_EQ((t + d).GetMicroseconds(), 1000250);
    EXPECT_EQ((t - d).GetMicroseconds(), 999750);
    EXPECT_EQ((t - KTAVTimestamp(4000000)).GetMicroseconds(), -3000000);
    // The compound forms change t, so the subtraction that follows starts from 1000250 and ends at
    // 0.
    EXPECT_EQ((t += d).GetMicroseconds(), 1000250);
    EXPECT_EQ((t -= KTAVDuration(1000250)).GetMicroseconds(), 0);
    EXPECT_LT(KTAVTimestamp::Invalid(), KTAVTimestamp(0));
    EXPECT_EQ(KTAVTimestamp(5), KTAVTimestamp(KTAVDuration(5)));
    EXPECT_GT(KTAVDuration::Infinite(), KTAVDuration::OneDay());
    EXPECT_EQ((KTAVDuration(3) - KTAVDuration(5)).GetMicroseconds(), -2);
}

TEST(KTAVTimeValues, NowStartsNearZeroAndRises)
{
    const KTAVTimestamp first = KTAVTimestamp::Now();
    EXPECT_GE(first.GetMicroseconds(), 0);
    // Engine time counts from about process start, not from system start.
    EXPECT_LT(first.GetMicroseconds(), int64_t{3600} * 1000000);
    SleepMilliseconds(2);
    const KTAVTimestamp second = KTAVTimestamp::Now();
    // This rests on the sleep lasting at least its 2 ms; only a lower bound is checked, since a
    // busy machine may take longer.
    EXPECT_GE((second - first).GetMicroseconds(), 2000);
    EXPECT_GE(KTAVTimestamp::MonotonicMicroseconds(), second.GetMicroseconds());
}

} // namespace
