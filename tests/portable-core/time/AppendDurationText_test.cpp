/*
 * Checks that a duration is appended as lettered fields with the zero ones left out, while a
 * duration of zero still prints "0s".
 */
#include "portable-core/time/AppendDurationText.h"

#include "portable-core/text/CLogText.h"

#include <gtest/gtest.h>

namespace {

TEST(AppendDurationText, LetteredFieldsWithoutZeros)
{
    struct Case {
        int64_t ns;
        const char* expected;
    };
    const Case cases[] = {
        {3723250000000, "1h 2m 3s 250ms"},
        {0, "0s"},
        {1500, "1us 500ns"},
        {90061000000000, "1d 1h 1m 1s"},
    };
    for (const Case& c : cases) {
        CLogText text;
        // The prefix must survive, which shows that the call appends.
        text.Append("t=");
        AppendDurationText(text, c.ns);
        EXPECT_EQ(std::string(text.GetText()), std::string("t=") + c.expected) << c.ns;
    }
}

} // namespace
