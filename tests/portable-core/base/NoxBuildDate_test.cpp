#include "portable-core/base/NoxBuildDate.h"

#include <gtest/gtest.h>

#include <cstring>

#include "portable-core/base/NoxSyncFrame.h"

namespace {

TEST(NoxBuildDate, ParseTimeZoneOffset) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {{"+0130", 5400}, {"-0100", -3600}, {"0200", 7200},   {"2358", 86280},
                          {"2359", 0},     {"+130", 0},      {"+01300", 0},    {"", 0},
                          {nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(ParseTimeZoneOffset(c.text), c.expected);
    }
}

TEST(NoxBuildDate, ParseBuildDateTime) {
    struct Case {
        const char* date;
        const char* time;
        int offset;
        int64_t expected;
    };
    const Case cases[] = {
        {"Feb 29 2000", "00:00:00", 0, 951782400},
        {"Feb 29 2000", "00:00:00", 100000, 951811200},  // offset out of range counts as -28800
        {"Jan  1 1970", "00:00:01", 0, 1},
        {"Mar  1 2100", "00:00:00", 0, 4107542400},  // 2100 is no leap year
        {"Dec 31 2199", "23:59:59", 3600, 7258118399 - 3600},
        {"Feb 29 2000", "1:00:00", 0, 951782400},  // a bad time leaves the date alone
        {"feb 29 2000", "00:00:00", 0, 0},         // month names are case-sensitive
        {"Feb 29 1969", "00:00:00", 0, 0},
        {"Feb  0 2000", "12:00:00", 0, 43200},  // no date, but a valid time
        {"Feb 29  2000", "00:00:00", 0, 0},
        {nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.date ? c.date : "(null)") << " " << (c.time ? c.time : "(null)"));
        EXPECT_EQ(ParseBuildDateTime(c.date, c.time, c.offset), c.expected);
    }
}

TEST(NoxBuildDate, FormatWritesCompilerForm) {
    char date[12];
    char time[9];
    FormatBuildDateTime(date, time, 4107542400, 0);
    EXPECT_STREQ(date, "Mar  1 2100");
    EXPECT_STREQ(time, "00:00:00");

    FormatBuildDateTime(date, time, 951782400 + 3723, 3600);
    EXPECT_STREQ(date, "Feb 29 2000");
    EXPECT_STREQ(time, "02:02:03");

    FormatBuildDateTime(date, time, -50, 0);
    EXPECT_STREQ(date, "Jan  1 1970");
    EXPECT_STREQ(time, "00:00:00");

    // Only one buffer: no offset is added.
    std::memset(time, 0, sizeof(time));
    FormatBuildDateTime(nullptr, time, 7200, 3600);
    EXPECT_STREQ(time, "02:00:00");
}

TEST(NoxBuildDate, FormatAndParseRoundTrip) {
    for (int64_t seconds : {int64_t{2 * 86400 - 1}, int64_t{951868799}, int64_t{1700000000}, int64_t{7258118399}}) {
        char date[12];
        char time[9];
        FormatBuildDateTime(date, time, seconds, -7200);
        EXPECT_EQ(ParseBuildDateTime(date, time, -7200), seconds) << date << " " << time;
    }
}

TEST(NoxBuildDate, UtcToLocalAndBuildTime) {
    EXPECT_EQ(UtcToLocalSeconds(1000, 3600), 4600);
    EXPECT_EQ(UtcToLocalSeconds(1000, 90000), 1000 - 28800);
    EXPECT_EQ(UtcToLocalSeconds(0, 3600), 0);
    EXPECT_EQ(UtcToLocalSeconds(-5, 3600), -5);
    // The core was built after 2020 and before 2200.
    EXPECT_GT(GetBuildTime(0), 1577836800);
    EXPECT_LT(GetBuildTime(0), 7258118400);
}

TEST(NoxSyncFrame, AnswersFalseWithoutParser) {
    const uint8_t idr[] = {0, 0, 0, 1, 0x65, 0x88};
    EXPECT_FALSE(IsSyncFrame(kNoxCodecTypeH264, idr, sizeof(idr)));
    EXPECT_FALSE(IsSyncFrame(kNoxCodecTypeHEVC, idr, sizeof(idr)));
    EXPECT_FALSE(IsSyncFrame(7, idr, sizeof(idr)));
    EXPECT_FALSE(IsSyncFrame(kNoxCodecTypeH264, nullptr, 0));
}

}  // namespace
