#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSLogOutput.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/testing/NSLogTesting.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(NSLog, FormatsTheMessageIntoTheCapture)
{
    NSLogTestingCapture capture;
    NSLog("value %d of \"%s\"", 7, "seven");
    NSLog("%s", "");
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"value 7 of \"seven\"", ""}));
}

TEST(NSLog, PrefixesLinesWithTimeProcessNameAndIds)
{
    const std::string prefix = NSLogOutput::LinePrefix();
    const std::regex form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.+)\[\d+:\d+\] )");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(prefix, match, form)) << prefix;
    EXPECT_EQ(match[1].str(), NSProcessInfo::processInfo().processName());
}

TEST(NSProcessInfo, GloballyUniqueStringsDiffer)
{
    const std::string a = NSProcessInfo::processInfo().globallyUniqueString();
    const std::string b = NSProcessInfo::processInfo().globallyUniqueString();
    EXPECT_NE(a, b);
    EXPECT_GT(a.size(), 36u);
}

} // namespace
