/*
 * Pins the text forms of the geometry types: what KTCSizeInteger reads from a string and what
 * ToString writes. Reading is lenient about separators but stores both numbers or neither, and
 * floating-point values are printed with few digits, so their text can lose precision.
 */
#include "portable-core/geometry/KTCPoint.h"
#include "portable-core/geometry/KTCRect.h"
#include "portable-core/geometry/KTCSize.h"
#include "portable-core/geometry/KTCSizeInteger.h"

#include <gtest/gtest.h>

TEST(KTCSizeInteger, FromStringReadsTwoNumbers)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t width, height;
    };
    // A minus sign is skipped like any separator, so -5x3 reads as 5 and 3. A third number is
    // ignored.
    const Case cases[] = {
        {"1920x1080", true, 1920, 1080},
        {"1920 x 1080", true, 1920, 1080},
        {"(1920, 1080)", true, 1920, 1080},
        {"w1920h1080", true, 1920, 1080},
        {"-5x3", true, 5, 3},
        {"1x1", true, 1, 1},
        {"640x480x3", true, 640, 480},
        {"12", false, 7, 8},
        {"1x", false, 7, 8},
        {"abc", false, 7, 8},
        {"1920x", false, 7, 8},
        {"12 34", false, 7, 8},         // blanks are removed, leaving one number
        {"", false, 7, 8},
        {"99999999999x1", false, 7, 8}, // out of range: refused, not wrapped
    };
    for (const Case& c : cases) {
        // Starting from 7x8 shows that a refused text changes neither member: 1x has a usable
        // first number, yet width stays 7.
        KTCSizeInteger size{7, 8};
        EXPECT_EQ(size.FromString(c.text), c.ok) << c.text;
        EXPECT_EQ(size.width, c.width) << c.text;
        EXPECT_EQ(size.height, c.height) << c.text;
    }
}

TEST(KTCGeometry, Texts)
{
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((KTCSizeInteger{1920, 1080}.ToString()), "1920x1080");
    EXPECT_EQ((KTCSizeInteger{-1, 0}.ToString()), "-1x0");
    EXPECT_EQ((KTCPoint{12.345, 1000}.ToString()), "(12, 1e+03)");
    EXPECT_EQ((KTCPoint{0.5, -2}.ToString()), "(0.5, -2)");
    EXPECT_EQ((KTCSize{1920, 1080}.ToString()), "(1920x1080)");
    EXPECT_EQ((KTCSize{50, 20}.ToString()), "(50x20)");
    // Precision is picked for the pair, not per number: 1080 becomes 1.1e+03 beside 50.25 but
    // stays 1080 beside 1920.
    EXPECT_EQ((KTCSize{50.25, 1080}.ToString()), "(50x1.1e+03)");
    EXPECT_EQ((KTCSize{1234.5678, 0.5}.ToString()), "(1234.57x0.5)");
    EXPECT_EQ((KTCRect{}.ToString()), "{(0, 0), (0x0)}");
    EXPECT_EQ((KTCRect{{0, 0}, {1920, 1080}}.ToString()), "{(0, 0), (1920x1080)}");
}
