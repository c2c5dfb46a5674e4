/*
 * Checks regular expressions over UTF-16 text: compile errors, match ranges, counting, and
 * replacement with templates. Positions are in UTF-16 units, so several cases place a character
 * outside the basic plane, which takes two units, before or after a match.
 */
#include "platform/foundation/NSRegularExpression.h"

#include <gtest/gtest.h>

namespace {

// Gives null when the pattern does not compile and drops the reason. Callers that may meet that
// case assert on the result before using it.
std::shared_ptr<NSRegularExpression> Compile(const char16_t* pattern, NSRegularExpressionOptions options = 0)
{
    return NSRegularExpression::regularExpressionWithPattern(pattern, options);
}

TEST(NSRegularExpression, RefusesAPatternThatDoesNotCompileAndSaysWhy)
{
    std::string error;
    EXPECT_EQ(NSRegularExpression::regularExpressionWithPattern(u"(unclosed", 0, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(NSRegularExpression, ReportsRangesInUTF16UnitsWithUnsetGroups)
{
    auto regex = Compile(u"(x)|(y)");
    ASSERT_TRUE(regex);
    // The first character takes units 0 and 1, so "y" is at location 2, not 1.
    const NSString text = u"\U0001F3B8y";
    auto match = regex->firstMatchInString(text);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->numberOfRanges(), 3u);
    EXPECT_EQ(match->rangeAtIndex(0), (NSRange{2, 1}));
    // Group 1 took no part in the match. NSNotFound tells that apart from a group that matched an
    // empty piece of text, which has a real location.
    EXPECT_EQ(match->rangeAtIndex(1).location, NSNotFound);
    EXPECT_EQ(match->rangeAtIndex(2), (NSRange{2, 1}));
}

TEST(NSRegularExpression, CountsEmptyMatchesOncePerPositionAndStepsOverSurrogatePairs)
{
    auto regex = Compile(u"x*");
    ASSERT_TRUE(regex);
    // Before "a", "xx", the empty match right after it, the end; never
    // inside the pair.
    EXPECT_EQ(regex->numberOfMatchesInString(u"axx\U0001F3B8"), 4u);
    // The units are a at 0, x at 1 and 2, the pair at 3 and 4, and the end at 5. Matches at 0, 1
    // to 2, 3 and 5 each become a dash, so two dashes stand side by side before the pair.
    EXPECT_EQ(regex->stringByReplacingMatchesInString(u"axx\U0001F3B8", u"-"), u"-a--\U0001F3B8-");
}

TEST(NSRegularExpression, ExpandsTemplatesInThePlatformSyntax)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        const char16_t* replacement;
        const char16_t* expected;
    };
    // A backslash makes the next template character literal, and a lone "$" stays as it is. A
    // group that did not take part expands to nothing, so "[$2]" gives "[]". With ten groups "$10"
    // is group 10, so "$10$1" gives "j" and then "a".
    const Case cases[] = {
        {u"(\\w+) (\\w+)", u"hello world", u"$2 $1", u"world hello"},
        {u"(a)", u"a", u"\\$1", u"$1"},
        {u"(a)", u"a", u"$", u"$"},
        {u"(a)", u"a", u"\\\\", u"\\"},
        // "$12" with one group is group 1 and a literal "2".
        {u"(a)", u"a", u"$12", u"a2"},
        {u"(a)|(b)", u"a", u"[$2]", u"[]"},
        {u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", u"abcdefghij", u"$10$1", u"ja"},
    };
    for (const Case& c : cases) {
        auto regex = Compile(c.pattern);
        ASSERT_TRUE(regex);
        EXPECT_EQ(regex->stringByReplacingMatchesInString(c.text, c.replacement), c.expected)
            << NSStringToUTF8(c.pattern) << " / " << NSStringToUTF8(c.replacement);
    }
}

TEST(NSRegularExpression, HonoursCaseInsensitivityOnlyWhenAsked)
{
    EXPECT_EQ(Compile(u"abc")->numberOfMatchesInString(u"ABC abc"), 1u);
    EXPECT_EQ(Compile(u"abc", NSRegularExpressionCaseInsensitive)->numberOfMatchesInString(u"ABC abc"), 2u);
    // Not const, because the replacement changes the string in place and returns how many matches
    // it replaced.
    NSString text = u"one two";
    EXPECT_EQ(Compile(u"o")->replaceMatchesInString(text, u"0"), 2u);
    EXPECT_EQ(text, u"0ne tw0");
}

} // namespace
