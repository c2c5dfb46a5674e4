/*
 * Pins how dotted version text is read into four numbers and written back, plain or zero-padded.
 */
#include "engine/core/KTAVVersionNumber.h"

#include <gtest/gtest.h>

TEST(KTAVVersionNumber, ParsesAndWrites)
{
    struct Case {
        const char* text;
        const char* plain;
        const char* padded;
    };
    // Reading stops at the first part that isn't a number, so in 7.x.3 the 3 is lost. With no
    // leading number the first part is -1, and the padding goes before its sign.
    const Case cases[] = {
        {"1.2.33.4444", "1.2.33.4444", "0001.0002.0033.4444"},
        {"4.1", "4.1.0.0", "0004.0001.0000.0000"},
        {"", "-1.0.0.0", "00-1.0000.0000.0000"},
        {"Garbage", "-1.0.0.0", "00-1.0000.0000.0000"},
        {"Garbage 1.2.33.4444", "-1.0.0.0", "00-1.0000.0000.0000"},
        {"7.x.3", "7.0.0.0", "0007.0000.0000.0000"},
        {"12345.6", "12345.6.0.0", "12345.0006.0000.0000"},
    };
    for (const Case& c : cases) {
        KTAVVersionNumber version(c.text);
        EXPECT_EQ(version.ToString(), c.plain) << c.text;
        EXPECT_EQ(version.ToZeroPaddedString(), c.padded) << c.text;
    }
    EXPECT_EQ(KTAVVersionNumber(0, 1, 23, 4545).ToZeroPaddedString(), "0000.0001.0023.4545");
}

TEST(KTAVVersionNumber, PaddedTextsSortLikeVersions)
{
    EXPECT_LT(KTAVVersionNumber("1.2.9.0").ToZeroPaddedString(), KTAVVersionNumber("1.2.10.0").ToZeroPaddedString());
}

TEST(KTAVVersionNumber, SelfTestPasses)
{
    EXPECT_TRUE(KTAVVersionNumber::SelfTest());
}
