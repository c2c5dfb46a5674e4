/*
 * Pins how a pair of doubles becomes a fraction of 32-bit integers with a double rate beside it,
 * and which fraction is left after scaling by integers or doubles. Numerator, denominator and rate
 * are checked separately because the rate need not equal the stored fraction exactly. A rate that
 * can't be formed shows up as denominator 0.
 */
#include "engine/core/KTAVRationalFrameRate.h"

#include <gtest/gtest.h>

namespace {

KTAVRationalFrameRate From(bool keepRounded, double x, double y)
{
    KTAVRationalFrameRate rate;
    rate.SetFromRatio(keepRounded, x, y);
    return rate;
}

} // namespace

TEST(KTAVRationalFrameRate, SetFromRatio)
{
    struct Case {
        bool keepRounded;
        double x, y;
        int32_t numerator, denominator;
        double rate;
    };
    const Case cases[] = {
        {false, 30000, 1001, 30000, 1001, 30000.0 / 1001},
        {false, 60, 1, 60, 1, 60},
        {false, 12.5, 1, 12500, 1000, 12.5},             // the largest fitting multiplier wins
        {false, 7, 3, 7007, 3003, 7.0 / 3},              // whole inputs end at the multiplier 1001
        {false, 0, 1, 0, 0, 0},
        {false, 1, 0, 0, 0, 0},
        {false, -5, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        KTAVRationalFrameRate rate = From(c.keepRounded, c.x, c.y);
        EXPECT_EQ(rate.mNumerator, c.numerator) << c.x << "/" << c.y;
        EXPECT_EQ(rate.mDenominator, c.denominator) << c.x << "/" << c.y;
        EXPECT_DOUBLE_EQ(rate.mRate, c.rate) << c.x << "/" << c.y;
    }
}

TEST(KTAVRationalFrameRate, ThousandthsWhenNothingFits)
{
    // 29.9701 is no known rate, and no multiplier up to 1001 makes it whole.
    KTAVRationalFrameRate rounded = From(true, 29.9701, 1);
    // 29.9701 * 1000 = 29970.1 is rounded to 29970. keepRounded decides the rate: true takes 29970
    // / 1000, false keeps the quotient of the inputs.
    EXPECT_EQ(rounded.mNumerator, 29970);
    EXPECT_EQ(rounded.mDenominator, 1000);
    EXPECT_DOUBLE_EQ(rounded.mRate, 29.97);

    KTAVRationalFrameRate plain = From(false, 29.9701, 1);
    EXPECT_EQ(plain.mNumerator, 29970);
    EXPECT_EQ(plain.mDenominator, 1000);
    EXPECT_DOUBLE_EQ(plain.mRate, 29.9701);
    EXPECT_FALSE(plain.IsExact());

    // Even thousandths have a limit: 2500000.0001 * 1000 is about 2.5 billion, above the int32_t
    // maximum of 2147483647, so no fraction is stored.
    KTAVRationalFrameRate tooFast = From(false, 2500000.0001, 1);
    EXPECT_EQ(tooFast.mDenominator, 0);
}

TEST(KTAVRationalFrameRate, ArithmeticAndRatio)
{
    KTAVRationalFrameRate rate = From(false, 30000, 1001);
    ASSERT_TRUE(rate.IsExact());
    rate.MultiplyBy(int32_t{2});
    EXPECT_EQ(rate.mNumerator, 60000);
    EXPECT_EQ(rate.mDenominator, 1001);
    // 60000 / 4004 is widened by 1001, giving 60000 * 1001 = 60060000 over 4004 * 1001 = 4008004;
    // the value stays the same.
    rate.DivideBy(int32_t{4});
    EXPECT_EQ(rate.mNumerator, 60060000);
    EXPECT_EQ(rate.mDenominator, 4008004);
    EXPECT_DOUBLE_EQ(rate.mRate, 60000.0 / 4004);
    rate.DivideBy(int32_t{0});
    EXPECT_EQ(rate.mDenominator, 0);

    KTAVRationalFrameRate half = From(false, 50, 1);
    half.MultiplyBy(0.5);
    EXPECT_EQ(half.mNumerator, 25);
    EXPECT_EQ(half.mDenominator, 1);
    half.DivideBy(2.0);
    EXPECT_EQ(half.mNumerator, 25025);
    EXPECT_EQ(half.mDenominator, 2002);

    EXPECT_DOUBLE_EQ(KTAVRationalToDouble(3, 2), 1.5);
    EXPECT_DOUBLE_EQ(KTAVRationalToDouble(3, 0), 0.0);
}
