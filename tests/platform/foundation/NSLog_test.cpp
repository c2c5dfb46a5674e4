/*
 * Checks the text that NSLog produces, the prefix put before a line, and that process-wide unique
 * strings differ. Messages are read through a capture object, which holds the formatted text
 * without the prefix; the prefix is therefore tested on its own by parsing it from left to right.
 */
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSLogOutput.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/testing/NSLogTesting.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace {

TEST(NSLog, FormatsTheMessageIntoTheCapture)
{
    // Must exist before the first NSLog call whose text is to be collected.
    NSLogTestingCapture capture;
    NSLog("value %d of \"%s\"", 7, "seven");
    NSLog("%s", "");
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"value 7 of \"seven\"", ""}));
}

TEST(NSLog, PrefixesLinesWithTimeProcessNameAndIds)
{
    const std::string prefix = NSLogOutput::LinePrefix();
    // "YYYY-MM-DD hh:mm:ss.mmm name[pid:tid] "
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0, used = 0;
    // %n stores the characters read so far but does not count as a conversion, so a full match
    // returns 7.
    ASSERT_EQ(std::sscanf(prefix.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d %n", &year, &month, &day, &hour, &minute,
                          &second, &milli, &used),
              7)
        << prefix;
    // Date 10, space 1, time with milliseconds 12 and space 1 make 24, the offset at which the
    // name begins.
    EXPECT_EQ(used, 24);
    const std::string name = NSProcessInfo::processInfo().processName();
    EXPECT_EQ(prefix.substr(24, name.size() + 1), name + "[");
    const std::string ids = prefix.substr(24 + name.size() + 1);
    unsigned long pid = 0, tid = 0;
    char close = 0;
    ASSERT_EQ(std::sscanf(ids.c_str(), "%lu:%lu%c", &pid, &tid, &close), 3) << prefix;
    EXPECT_EQ(close, ']');
    EXPECT_EQ(prefix.back(), ' ');
}

TEST(NSProcessInfo, GloballyUniqueStringsDiffer)
{
    const std::string a = NSProcessInfo::processInfo().globallyUniqueString();
    const std::string b = NSProcessInfo::processInfo().globallyUniqueString();
    EXPECT_NE(a, b);
    EXPECT_GT(a.size(), 36u);
}

} // namespace
