/*
 * Checks that KTAVTrimString strips spaces, tabs, carriage returns and line feeds from the ends,
 * leaving inner blanks and vertical tabs.
 */
#include "engine/units/KTAVStringUtilities.h"

#include <gtest/gtest.h>

TEST(KTAVStringUtilities, TrimString)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  a b \t\r\n", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\va\v", "\va\v"}, // only four white-space characters count
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(KTAVTrimString(text), expected) << text;
}
