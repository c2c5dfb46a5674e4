/*
 * Checks the text form of a time stamp, up to both ends of the 64-bit range, and the label written
 * before a member's value.
 */
#include "portable-core/time/LXTimeStampText.h"

#include <gtest/gtest.h>

#include <limits>

TEST(LXTimeStampText, PrintsTypeNameAndStampField)
{
    struct Case {
        LXTimeStamp stamp;
        const char* text;
    };
    const Case cases[] = {
        {0, "[LXTimeStamp mStamp:0]"},
        {-42, "[LXTimeStamp mStamp:-42]"},
        {std::numeric_limits<int64_t>::max(), "[LXTimeStamp mStamp:9223372036854775807]"},
        {std::numeric_limits<int64_t>::min(), "[LXTimeStamp mStamp:-9223372036854775808]"},
    };
    for (const Case& c : cases) {
        // The comparison skips this one character, so the stamp text has to land right behind it.
        CLogText text("x");
        LXTimeStampToString(text, c.stamp);
        EXPECT_STREQ(text.GetText() + 1, c.text);
    }
}

TEST(LXTimeStampText, MemberLabelIsBlankNameColon)
{
    CLogText text;
    FormatMemberLabel(text, "mRate");
    // A null name leaves just the blank and the colon.
    FormatMemberLabel(text, nullptr);
    EXPECT_STREQ(text.GetText(), " mRate: :");
}
