/*
 * Pins the text form of a time in UTC and in the local zone, the meaning of zero, and the empty
 * result for years too large for the format.
 */
#include "engine/core/KTAVFormatDateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

TEST(KTAVFormatDateTime, UtcAndLocal)
{
    EXPECT_EQ(KTAVFormatDateTime(false, 1709647629), "2024-03-05_14:07:09");
    EXPECT_EQ(KTAVFormatDateTime(false, -1), "1969-12-31_23:59:59");

    // Berlin is one hour ahead of UTC in early March, so 14:07:09 becomes 15:07:09. The C library
    // takes up a changed TZ through tzset, hence the call after each change.
    ASSERT_EQ(setenv("TZ", "Europe/Berlin", 1), 0);
    tzset();
    EXPECT_EQ(KTAVFormatDateTime(true, 1709647629), "2024-03-05_15:07:09");
    unsetenv("TZ");
    tzset();
}

TEST(KTAVFormatDateTime, ZeroMeansNow)
{
    // The second may change between the calls, so the text may match the time taken before or the
    // one taken after.
    time_t before = time(nullptr);
    std::string text = KTAVFormatDateTime(false, 0);
    time_t after = time(nullptr);
    EXPECT_TRUE(text == KTAVFormatDateTime(false, before) || text == KTAVFormatDateTime(false, after)) << text;
}

TEST(KTAVFormatDateTime, ATimeBeyondFourDigitYearsGivesNothing)
{
    // This many seconds is roughly 9500 years after 1970, which needs a five-digit year.
    EXPECT_EQ(KTAVFormatDateTime(false, 300'000'000'000LL), "");
}
