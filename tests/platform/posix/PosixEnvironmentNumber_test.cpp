// Numeric settings from the environment: what parses is taken, anything
// else is reported with its name and value and the default is used.

#include "platform/posix/PosixEnvironmentNumber.h"
#include "tests/support/CTestSavedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The reporter lambda captures nothing, so it finds the running test's list through this pointer.
// It is set from SetUp to TearDown and null otherwise.
std::vector<std::string>* sReports = nullptr;

class EnvironmentNumber : public ::testing::Test {
protected:
    void SetUp() override
    {
        sReports = &mReports;
        PosixSetEnvironmentReporter([](const std::string& message) { sReports->push_back(message); });
    }
    void TearDown() override
    {
        // The reporter goes before the pointer it dereferences, so no report can reach a null
        // sReports.
        PosixSetEnvironmentReporter(nullptr);
        sReports = nullptr;
    }

    static constexpr const char* kName = "PONTARO_TEST_NUMBER";
    CTestSavedEnvironment mSaved{kName};
    std::vector<std::string> mReports;
};

TEST_F(EnvironmentNumber, WhatParsesIsTakenAndAnythingElseIsToldAndGivesTheDefault)
{
    struct Case {
        const char* value; // nullptr: unset
        double expected;
        bool told;
    };
    // An empty value counts as unset and is not reported. "5 " fails for its trailing space and
    // "1e999" because it overflows a double, while "1001" is a good number outside the range.
    // "1000" is taken, so the upper bound belongs to the range.
    const Case cases[] = {
        {nullptr, 7, false}, {"", 7, false},    {"12.5", 12.5, false}, {"-3", -3, false},
        {"1e2", 100, false}, {"abc", 7, true},  {"12abc", 7, true},    {"5 ", 7, true},
        {"nan", 7, true},    {"inf", 7, true},  {"1e999", 7, true},    {"1001", 7, true},
        {"-1001", 7, true},  {"1000", 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        if (c.value != nullptr)
            setenv(kName, c.value, 1);
        else
            unsetenv(kName);
        // Without this, reports from earlier cases would add to the count checked below.
        mReports.clear();
        EXPECT_EQ(PosixEnvironmentNumber(kName, 7, -1000, 1000), c.expected);
        // An assertion that stops the test, because mReports[0] is read next.
        ASSERT_EQ(mReports.size(), c.told ? 1u : 0u);
        if (c.told) {
            // The unset case has told false, so c.value is not null when it is appended here.
            EXPECT_EQ(mReports[0], std::string(kName) + "=\"" + c.value +
                                       "\" is not a number from -1000 to 1000; the default, 7, is used");
        }
    }
}

TEST_F(EnvironmentNumber, IntegersMustBeWholeAndWithinTheirRange)
{
    // The default, 1, differs from both accepted values, so a 3 or a 0 can only come from parsing.
    // 0 is also the lower bound.
    const std::pair<const char*, long> cases[] = {{"3", 3}, {"0", 0}, {"2.5", 1}, {"-1", 1}, {"17", 1}, {"2x", 1}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        setenv(kName, value, 1);
        EXPECT_EQ(PosixEnvironmentInteger(kName, 1, 0, 16), expected);
    }
    // The list is not cleared between these cases: "2.5", "-1", "17" and "2x" leave one report
    // each, and the last is for "2x".
    EXPECT_EQ(mReports.size(), 4u);
    EXPECT_EQ(mReports.back(), std::string(kName) + "=\"2x\" is not a whole number from 0 to 16; the default, 1, is used");
}

// A long value shows its first 256 characters, whole UTF-8 ones, then "...".
TEST_F(EnvironmentNumber, ALongValueIsCutInTheReport)
{
    const std::string e = "\xC3\xA9"; // one character of two bytes
    const auto repeated = [](const std::string& piece, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // The limit counts characters, not bytes. 255 x, the two-byte character and y make 257
    // characters, so the cut falls after the two-byte one and keeps 257 bytes. 300 two-byte
    // characters are cut to 256, which is 512 bytes.
    const std::pair<std::string, std::string> cases[] = {
        {repeated("x", 256), repeated("x", 256)},
        {repeated("x", 257), repeated("x", 256) + "..."},
        {repeated("x", 100000), repeated("x", 256) + "..."},
        {repeated("x", 255) + e + "y", repeated("x", 255) + e + "..."},
        {repeated(e, 300), repeated(e, 256) + "..."},
    };
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE(value.size());
        setenv(kName, value.c_str(), 1);
        mReports.clear();
        EXPECT_EQ(PosixEnvironmentNumber(kName, 7, -1000, 1000), 7);
        ASSERT_EQ(mReports.size(), 1u);
        EXPECT_EQ(mReports[0], std::string(kName) + "=\"" + shown +
                                   "\" is not a number from -1000 to 1000; the default, 7, is used");
    }
}

} // namespace
