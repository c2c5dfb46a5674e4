/*
 * Checks the time-of-day texts and the logger that stamps lines before relaying them. The text
 * tests run in a fixture that pins the zone to UTC, so exact strings can be compared. The logger
 * tests put a CTimestampedLogger in front of a CCapturingLogger and compare what arrives there,
 * and what the call returns, with what was sent. Since those lines carry the current time, only
 * the shape of their stamp is checked.
 */
#include "engine/recording/CTimestampedLogger.h"
#include "engine/recording/TimestampedLogText.h"
#include "portable-core/text/CLogText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace {

// Stands downstream of the logger under test and keeps each relayed line. It has no lock, so it
// suits calls from a single thread.
class CCapturingLogger : public CRelayLogger {
public:
    struct Line {
        std::string origin;
        int level;
        std::string text;
        int length;
    };
    int Relay(const char* origin, int level, const char* text, int length) override
    {
        // Null pointers are stored as empty strings, as std::string must not be built from null. A
        // length of zero or less also gives an empty text, because size_t(-3) would be enormous;
        // the raw length is kept beside it.
        mLines.push_back({origin ? origin : "", level, text ? std::string(text, length > 0 ? size_t(length) : 0) : "",
                          length});
        return length;
    }
    void Flush() override { ++mFlushes; }
    // Doubled so that a forwarded result can be told from the caller's own length: 3 bytes return
    // 6. GetDataSocket adds 10 for the same purpose.
    int WriteData(const void*, int length) override { return length * 2; }
    int GetDataSocket(void** out, int direction) override
    {
        *out = this;
        return direction + 10;
    }
    std::vector<Line> mLines;
    int mFlushes = 0;
};

// True when line is "HH:MM:SS.tttt: " followed by rest.
bool IsStampedLine(const std::string& line, const std::string& rest)
{
    const std::string pattern = "dd:dd:dd.dddd: ";
    // Equal sizes keep line[i] in range below. The stamp takes 15 characters, so "I: ready" needs
    // a line of 23.
    if (line.size() != pattern.size() + rest.size())
        return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        // A 'd' accepts any digit and other characters must match exactly. Ranges are not checked,
        // so an hour of 99 would pass.
        if (pattern[i] == 'd' ? !digit : line[i] != pattern[i])
            return false;
    }
    return line.compare(pattern.size(), std::string::npos, rest) == 0;
}

// Time-of-day texts are local time: pin the zone so that moments are known.
class UtcZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        mHadZone = old != nullptr;
        // Copied before setenv runs, since changing the variable may invalidate the pointer from
        // getenv. mHadZone keeps an unset TZ apart from an empty one, so TearDown can restore
        // either.
        if (mHadZone)
            mOldZone = old;
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again; without it local time could still follow the old
        // zone.
        tzset();
    }
    void TearDown() override
    {
        if (mHadZone)
            setenv("TZ", mOldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // 2026-12-19 at the given UTC time of day, in nanoseconds.
    static int64_t AtUtc(int hour, int minute, int second, int64_t microseconds)
    {
        const int64_t day = 1797638400;  // 2026-12-19 00:00:00 UTC
        return (day + hour * 3600 + minute * 60 + second) * 1000000000 + microseconds * 1000;
    }

    bool mHadZone = false;
    std::string mOldZone;
};

using TimeOfDayText = UtcZone;

TEST_F(TimeOfDayText, HundredMicrosecondFraction)
{
    struct Case {
        int64_t ns;
        const char* expected;
    };
    // The fraction is cut, not rounded, to steps of 100 microseconds: 123456 gives 1234 and 99
    // gives 0000. Zero, negative and extreme moments are all expected as the zero time.
    const Case cases[] = {
        {AtUtc(14, 5, 9, 123456), "14:05:09.1234"},
        {AtUtc(23, 59, 58, 999999), "23:59:58.9999"},
        {AtUtc(0, 0, 0, 99), "00:00:00.0000"},
        // Nanoseconds round up to the next microsecond, across the second.
        {AtUtc(7, 0, 0, 999999) + 1, "07:00:01.0000"},
        {0, "00:00:00.0000"},
        {-5, "00:00:00.0000"},
        {std::numeric_limits<int64_t>::max(), "00:00:00.0000"},
        {std::numeric_limits<int64_t>::min(), "00:00:00.0000"},
    };
    for (const Case& c : cases) {
        CLogText text;
        AppendTimeOfDayText(text, c.ns);
        EXPECT_STREQ(text.GetText(), c.expected) << c.ns;
    }
}

TEST_F(TimeOfDayText, TimeBase)
{
    CLogText base;
    // The unit is given in nanoseconds: 20000000 prints as 20ms.
    AppendTimeBaseText(base, TimeBaseNs{AtUtc(14, 5, 9, 123456), 20000000});
    EXPECT_STREQ(base.GetText(), "[TimeBase Era:14:05:09.1234 Unit:20ms]");
}

TEST(CTimestampedLogger, LevelPrefixesByStyle)
{
    struct Case {
        int style;
        const char* prefixes[6];  // levels 0 to 5
    };
    // Style 0 marks nothing, style 1 only levels 4 and 5, style 2 also levels 2 and 3. Level 6,
    // past the table, has no prefix in any of these styles.
    const Case cases[] = {
        {0, {"", "", "", "", "", ""}},
        {1, {"", "", "", "", "WARNING: ", "ERROR: "}},
        {2, {"", "", "V: ", "I: ", "WARNING: ", "ERROR: "}},
    };
    for (const Case& c : cases) {
        for (int level = 0; level <= 5; ++level)
            EXPECT_STREQ(CTimestampedLogger::GetLevelPrefix(c.style, level), c.prefixes[level]) << c.style << "/" << level;
        EXPECT_STREQ(CTimestampedLogger::GetLevelPrefix(c.style, 6), "");
    }
}

TEST(CTimestampedLogger, LineIsTimeOfDayPrefixAndStrippedText)
{
    CCountedPtr<CCapturingLogger> capture(new CCapturingLogger);
    CCountedPtr<CTimestampedLogger> logger(new CTimestampedLogger(capture, 2));

    // The result counts the text left after stripping, not the stamped line: 7 characters less
    // "\r\n" is 5, although the capture receives and returns 23.
    EXPECT_EQ(logger->Relay("origin", 3, "ready\r\n", 7), 5);
    EXPECT_EQ(logger->Relay("other", 5, "disk\r\n\n", 4 + 3), 4);
    ASSERT_EQ(capture->mLines.size(), 2u);
    EXPECT_EQ(capture->mLines[0].origin, "origin");
    EXPECT_EQ(capture->mLines[0].level, 3);
    EXPECT_TRUE(IsStampedLine(capture->mLines[0].text, "I: ready"))
        << capture->mLines[0].text;
    EXPECT_EQ(capture->mLines[0].length, int(capture->mLines[0].text.size()));
    EXPECT_TRUE(IsStampedLine(capture->mLines[1].text, "ERROR: disk"))
        << capture->mLines[1].text;
}

TEST(CTimestampedLogger, NothingLeftAfterLineEndsRelaysNothing)
{
    CCountedPtr<CCapturingLogger> capture(new CCapturingLogger);
    CCountedPtr<CTimestampedLogger> logger(new CTimestampedLogger(capture, 1));

    // Text made only of line ends, an empty text and a null text all return 0, while a negative
    // length comes back unchanged.
    EXPECT_EQ(logger->Relay("o", 4, "\r\n\r\n", 4), 0);
    EXPECT_EQ(logger->Relay("o", 4, "abc", 0), 0);
    EXPECT_EQ(logger->Relay("o", 4, "abc", -3), -3);
    EXPECT_EQ(logger->Relay("o", 4, nullptr, 3), 0);
    EXPECT_TRUE(capture->mLines.empty());
}

TEST(CTimestampedLogger, BinaryDataPassesUntouched)
{
    CCountedPtr<CCapturingLogger> capture(new CCapturingLogger);
    CCountedPtr<CTimestampedLogger> logger(new CTimestampedLogger(capture, 2));

    // Levels 0 and 1 get no stamp and keep their line ends, even in style 2. An empty block is
    // still relayed, unlike empty text.
    EXPECT_EQ(logger->Relay("bin", 1, "\x01\x02\r\n", 4), 4);
    EXPECT_EQ(logger->Relay("bin", 0, "", 0), 0);
    ASSERT_EQ(capture->mLines.size(), 2u);
    EXPECT_EQ(capture->mLines[0].text, std::string("\x01\x02\r\n", 4));
    EXPECT_EQ(capture->mLines[0].level, 1);
    EXPECT_EQ(capture->mLines[1].length, 0);
}

TEST(CTimestampedLogger, ForwardsTheRestDownstream)
{
    CCountedPtr<CCapturingLogger> capture(new CCapturingLogger);
    CCountedPtr<CTimestampedLogger> logger(new CTimestampedLogger(capture, 0));

    logger->Flush();
    EXPECT_EQ(capture->mFlushes, 1);
    EXPECT_EQ(logger->WriteData("abc", 3), 6);
    void* socket = nullptr;
    EXPECT_EQ(logger->GetDataSocket(&socket, 1), 11);
    EXPECT_EQ(socket, capture.get());

    // Without a downstream logger: text is taken and dropped, the rest is the base's.
    CCountedPtr<CTimestampedLogger> alone(new CTimestampedLogger(nullptr, 2));
    // With nothing downstream the full length is returned, 5 with the line end, where a stripped
    // count would be 4.
    EXPECT_EQ(alone->Relay("o", 3, "text\n", 5), 5);
    EXPECT_EQ(alone->WriteData("abc", 3), 0);
    EXPECT_EQ(alone->GetDataSocket(&socket, 0), -1);
    // Starts out non-null, so that the check below shows GetTarget clearing it.
    CCountedPtr<CRelayLogger> target(capture.get());
    alone->GetTarget(target, 1, nullptr);
    EXPECT_FALSE(target);
    alone->Flush();
}

} // namespace
