/*
 * Checks the time of day for log lines, the local date and time text, and the offsets between
 * numbered time epochs. The formatters return the text, or "---" when given a null buffer. The
 * current epoch is shared state, so its fixture restores it after the test.
 */
#include "portable-core/time/NoxTimeEpoch.h"
#include "portable-core/time/NoxTimeOfDayText.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cstring>
#include <string>

namespace {

TEST(LogTimeOfDay, FormatsHoursToTenThousandths)
{
    // 09:05:07 local time on some day, plus 123456 us.
    tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 14;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    // Lets mktime work out daylight saving, so the local hour stays 9 whatever the time zone.
    local.tm_isdst = -1;
    const time_t seconds = mktime(&local);
    char buf[32];
    // The 123456 us are cut to four digits, and the trailing blank makes 14 characters.
    EXPECT_STREQ(FormatLogTimeOfDayAt(seconds, 123456, buf, sizeof buf), "09:05:07.1234 ");
    EXPECT_EQ(std::strlen(buf), 14u);
    // A short buffer is cut, never overrun.
    char shortBuf[6];
    // Six bytes hold five characters and the terminator.
    EXPECT_STREQ(FormatLogTimeOfDayAt(seconds, 123456, shortBuf, sizeof shortBuf), "09:05");
}

TEST(LogTimeOfDay, NowHasTheFixedShape)
{
    char buf[32];
    const std::string text = FormatLogTimeOfDay(buf, sizeof buf);
    ASSERT_EQ(text.size(), 14u);
    EXPECT_EQ(text[2], ':');
    EXPECT_EQ(text[5], ':');
    EXPECT_EQ(text[8], '.');
    EXPECT_EQ(text[13], ' ');
    EXPECT_STREQ(FormatLogTimeOfDay(nullptr, 32), "---");
}

TEST(LocalDateTime, WritesSomethingOrDashes)
{
    char buf[128];
    EXPECT_GT(std::strlen(FormatLocalDateTime(buf, sizeof buf)), 0u);
    EXPECT_NE(std::strchr(buf, ','), nullptr);
    EXPECT_STREQ(FormatLocalDateTime(nullptr, 128), "---");
}

class TimeEpochTest : public ::testing::Test {
protected:
    // Runs even after a failed check. 3 is also the value the test expects to find at its start.
    void TearDown() override { NoxSetTimeEpoch(3); }
};

TEST_F(TimeEpochTest, OffsetsRelativeToTheCurrentEpoch)
{
    EXPECT_EQ(NoxGetTimeEpoch(), 3);
    struct Case {
        int current, index;
        int64_t offset;
    };
    // Each offset is the start of the index's epoch minus that of the current one, in seconds from
    // 1970. With 3 current, index 0 gives 0 - 978307200; with 0 current, the start itself comes
    // out.
    const Case cases[] = {
        {3, 0, -978307200},
        {3, 3, 0},
        {3, 9, -978307200},  // unknown index counts as 1970
        {3, -3, -11644473600 - 978307200},
        {0, 0, 0},
        {0, -1, -2082844800},
        {0, 2, 315964800},
        {0, -2, -2209161600},
        {0, 1, 315532800},
        {7, 3, 978307200},  // unknown current epoch subtracts nothing
    };
    for (const Case& c : cases) {
        NoxSetTimeEpoch(c.current);
        EXPECT_EQ(NoxEpochOffsetSeconds(c.index), c.offset) << c.current << " " << c.index;
    }
}

} // namespace
