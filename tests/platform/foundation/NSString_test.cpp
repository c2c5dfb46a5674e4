/*
 * Checks the free functions on UTF-16 strings: conversion to C strings and UTF-8, composed
 * character ranges, case-blind comparison, search, replacement and trimming. Most cases sit on an
 * edge, such as a full buffer, half a surrogate pair or a range past the end.
 */
#include "platform/foundation/NSString.h"

#include <gtest/gtest.h>

namespace {

TEST(NSString, CopiesCStringsOnlyWhenTheyFitTheEncoding)
{
    // Room for seven ASCII characters and the terminating zero: "GPU 1" needs 6 bytes, "12345678"
    // needs 9.
    char buffer[8];
    EXPECT_TRUE(NSStringGetCString(u"GPU 1", buffer, sizeof(buffer), NSASCIIStringEncoding));
    EXPECT_STREQ(buffer, "GPU 1");
    // A character outside ASCII, or no room for the terminating zero.
    EXPECT_FALSE(NSStringGetCString(u"Gr\u00E1fico", buffer, sizeof(buffer), NSASCIIStringEncoding));
    // A failed copy must leave an empty string, not the "GPU 1" of the earlier call.
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(NSStringGetCString(u"12345678", buffer, sizeof(buffer), NSASCIIStringEncoding));
    // UTF-8 can hold this character in two bytes, so the text that ASCII must refuse is accepted
    // here.
    EXPECT_TRUE(NSStringGetCString(u"\u00E9", buffer, sizeof(buffer), NSUTF8StringEncoding));
    EXPECT_STREQ(buffer, "\xC3\xA9");
}

TEST(NSString, ConvertsUTF8BothWaysAndReplacesWhatIsMalformed)
{
    EXPECT_EQ(NSStringFromUTF8("a\xC3\xA9\xF0\x9F\x8E\xB8"), u"a\u00E9\U0001F3B8");
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(NSStringFromUTF8("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(NSStringToUTF8(u"a\u00E9\U0001F3B8"), "a\xC3\xA9\xF0\x9F\x8E\xB8");
    EXPECT_EQ(NSStringToUTF8(NSString(u"x") + char16_t(0xD800)), "x\xEF\xBF\xBD");
}

TEST(NSString, WidensRangesToWholeComposedCharacterSequences)
{
    struct Case {
        const char16_t* text;
        NSRange range;
        NSRange expected;
    };
    // In the text with two marks, "e" is unit 2 and the marks are units 3 and 4. The range {3, 1}
    // covers one mark and widens both ways to {2, 3}. A range past the end is cut to the text, so
    // {0, 10} gives {0, 3}.
    const Case cases[] = {
        {u"abcdef", {0, 3}, {0, 3}},
        // A surrogate pair cut after its first unit.
        {u"ab\U0001F3B8cd", {0, 3}, {0, 4}},
        // A base letter with two combining marks.
        {u"abe\u0301\u0323f", {0, 4}, {0, 5}},
        {u"abe\u0301\u0323f", {3, 1}, {2, 3}},
        {u"abc", {0, 10}, {0, 3}},
        {u"", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSStringRangeOfComposedCharacterSequencesForRange(c.text, c.range), c.expected)
            << NSStringToUTF8(c.text) << " " << c.range.location << "+" << c.range.length;
}

TEST(NSString, ComparesIgnoringCaseLiterally)
{
    EXPECT_EQ(NSStringCaseInsensitiveCompare(u"Beatles", u"beATLES"), NSOrderedSame);
    // Digits compare one by one, not as numbers: "1" sorts before "2", so x10 comes before x2.
    EXPECT_EQ(NSStringCaseInsensitiveCompare(u"x10", u"x2"), NSOrderedAscending);
    EXPECT_EQ(NSStringCaseInsensitiveCompare(u"b", u"A"), NSOrderedDescending);
    // The sharp s folds to "ss", so strings of 7 and 6 units can be equal. Comparing lengths first
    // would break this.
    EXPECT_EQ(NSStringCaseInsensitiveCompare(u"STRASSE", u"stra\u00DFe"), NSOrderedSame);
    EXPECT_EQ(NSStringLowercase(u"\u00C9COLE Abc"), u"\u00E9cole abc");
}

TEST(NSString, SearchesReplacesAndTrimsLiterally)
{
    EXPECT_EQ(NSStringRangeOfString(u"hello", u"ll"), (NSRange{2, 2}));
    // An empty search text counts as not found, not as found at 0.
    EXPECT_EQ(NSStringRangeOfString(u"hello", u"").location, NSNotFound);
    EXPECT_EQ(NSStringRangeOfString(u"hello", u"x").location, NSNotFound);
    NSString text = u"a-b-c";
    // The replacement contains the text searched for. The search must go on after the inserted
    // piece, or it would keep finding its own dashes.
    EXPECT_EQ(NSStringReplaceOccurrences(text, u"-", u"--"), 2u);
    EXPECT_EQ(text, u"a--b--c");
    // The no-break space at the end counts as white space, while the spaces inside the text stay.
    EXPECT_EQ(NSStringTrimmingWhitespaceAndNewlines(u" \t\n a b \n\u00A0"), u"a b");
}

} // namespace
