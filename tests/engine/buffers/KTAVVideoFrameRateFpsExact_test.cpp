/*
 * Covers the conversions of a frame rate: to a frame duration, a validity answer, a display text,
 * a fraction and whole hundredths, and from a table index. The tables concentrate on values at or
 * just beside a limit, and on zero, negative, NaN or huge rates, which must give a defined result.
 */
#include "engine/buffers/KTAVVideoFrameRateFps100.h"
#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(KTAVVideoFrameRateFpsExactTest, FrameDurationRoundsToTheNearestMicrosecond)
{
    // One second divided by the rate, rounded: 1000000 / 60 = 16666.67 gives 16667. Rates that are
    // not positive and finite give a duration of zero.
    const struct {
        double rate;
        int64_t microseconds;
    } cases[] = {{25, 40000},       {30000.0 / 1001, 33367}, {30, 33333}, {60000.0 / 1001, 16683},
                 {60, 16667},       {0, 0},                  {-5, 0},     {std::nan(""), 0},
                 {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(KTAVVideoFrameRateFpsExact(c.rate).GetFrameDuration().GetMicroseconds(), c.microseconds) << c.rate;
}

TEST(KTAVVideoFrameRateFpsExactTest, ValidRatesExcludeTheirBounds)
{
    // 9 and 150 are themselves refused, and 240 is accepted apart from that range while 239 and
    // 241 are not.
    const struct {
        double rate;
        bool valid;
    } cases[] = {{9, false},   {9.5, true},  {144, true},  {150, false}, {200, false},
                 {239, false}, {240, true},  {241, false}, {0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(KTAVVideoFrameRateFpsExact(c.rate).IsValid(), c.valid) << c.rate;
}

TEST(KTAVVideoFrameRateFpsExactTest, DisplayTextNamesTheNearestCommonRate)
{
    // 23.976 shows as 24, but 29.97, 59.94 and 119.88 keep their own texts. 240 is named although
    // 200 falls under "more than 144".
    const struct {
        double rate;
        const char* text;
    } cases[] = {{0.004, "0.0"},  {5, "less than 24"}, {23.976, "24"}, {25, "25"},      {29.97, "29.97"},
                 {30, "30"},      {50, "50"},          {59.94, "59.94"}, {60, "60"},    {119.88, "119.88"},
                 {144, "144"},    {200, "more than 144"}, {240, "240"}, {1e12, "more than 144"}};
    for (const auto& c : cases)
        EXPECT_EQ(KTAVVideoFrameRateFpsExact::ToString(c.rate), c.text) << c.rate;
}

TEST(KTAVVideoFrameRateFpsExactTest, RationalFormIsWholeNTSCOrTenThousandths)
{
    // 23.976 is only close to 24000/1001 and must still give that fraction. 12.5 becomes
    // 125000/10000, which is not reduced.
    const struct {
        double rate;
        int32_t numerator, denominator;
    } cases[] = {{25, 25, 1}, {30000.0 / 1001, 30000, 1001}, {23.976, 24000, 1001}, {12.5, 125000, 10000},
                 {60000.0 / 1001, 60000, 1001}};
    for (const auto& c : cases) {
        int32_t n = 0;
        int32_t d = 0;
        KTAVVideoFrameRateFpsExact(c.rate).GetRational(&n, &d);
        EXPECT_EQ(n, c.numerator) << c.rate;
        EXPECT_EQ(d, c.denominator) << c.rate;
    }
}

TEST(KTAVVideoFrameRateFpsExactTest, IndexTableAndItsEnd)
{
    EXPECT_EQ(KTAVVideoFrameRateFpsExact(KTAVVideoFrameRateIndex{1}).GetRate(), 25.0);
    EXPECT_EQ(KTAVVideoFrameRateFpsExact(KTAVVideoFrameRateIndex{5}).GetRate(), 60000.0 / 1001);
    EXPECT_EQ(KTAVVideoFrameRateFpsExact(KTAVVideoFrameRateIndex{9}).GetRate(), 240.0);
    // An index past the last entry gives a rate of zero.
    EXPECT_EQ(KTAVVideoFrameRateFpsExact(KTAVVideoFrameRateIndex{10}).GetRate(), 0.0);
    // A whole number is a rate, never an index.
    EXPECT_EQ(KTAVVideoFrameRateFps100(3).GetRate(), 3.0);
}

TEST(KTAVVideoFrameRateFpsExactTest, MuchHigherMeansAtLeastTenPercentAbove)
{
    // 60 / 55 is about 1.091 and not enough, 60 / 54.5 is about 1.101, and 66 / 60 lies exactly on
    // the limit and counts.
    EXPECT_FALSE(KTAVIsFrameRateMuchHigher(60, 55));
    EXPECT_TRUE(KTAVIsFrameRateMuchHigher(60, 54.5));
    EXPECT_TRUE(KTAVIsFrameRateMuchHigher(66, 60));
}

TEST(KTAVVideoFrameRateFpsExactTest, RatesBeyondTheHundredthsRangeSaturateInsteadOfWrapping)
{
    // Converting a double outside the range of int32_t is undefined in C++, so the limits have to
    // be applied before the cast.
    EXPECT_EQ(KTAVFrameRateHundredths(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(KTAVFrameRateHundredths(-1e300), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(KTAVFrameRateHundredths(std::nan("")), 0);
    EXPECT_TRUE(KTAVVideoFrameRateFps100(1e300) > 60.0);
}

} // namespace
