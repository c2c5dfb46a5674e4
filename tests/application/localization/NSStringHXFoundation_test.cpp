/*
 * Checks the string helpers for UTF-16 texts: UUIDs, the home folder, HTML entities, truncation,
 * comparison and regular expressions. Several tests are tables of inputs and expected results, run
 * in a loop that prints the input when a row fails. Replacing by pattern comes in two forms with
 * different defaults: one returns a new text and ignores case, the other edits in place, returns a
 * count and respects case unless an option says otherwise.
 */
#include "application/localization/NSMutableStringHXFoundation.h"
#include "application/localization/NSStringHXFoundation.h"

#include <gtest/gtest.h>

#include <cctype>

#include <pwd.h>
#include <unistd.h>

namespace {

// Converts to UTF-8 so that a text can be streamed into a failure message or compared with a
// std::string.
std::string U8(const NSString& text)
{
    return NSStringToUTF8(text);
}

TEST(NSStringHXFoundation, UUIDsAreNewUpperCaseTextsOfTheStandardForm)
{
    const std::string a = U8(NSStringHXFoundation::uuid());
    const std::string b = U8(NSStringHXFoundation::uuid());
    ASSERT_EQ(a.size(), 36u);
    for (size_t i = 0; i < a.size(); ++i) {
        // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23, and 32 digits
        // plus 4 hyphens make the 36 checked above.
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(a[i], '-') << a;
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(a[i])) && !std::islower(static_cast<unsigned char>(a[i])))
                << a;
    }
    EXPECT_NE(a, b);
}

TEST(NSStringHXFoundation, TheRealHomeFolderIgnoresTheEnvironment)
{
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because pw_dir points into static storage that a later getpwuid call may
    // overwrite.
    const std::string expected = entry->pw_dir;
    const char* previous = std::getenv("HOME");
    // Also a copy, as the pointer from getenv may no longer be valid after setenv.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("HOME", "/somewhere/else", 1);
    const auto home = NSStringHXFoundation::realHomeDirectory();
    // HOME is restored before the assertions, since a failing ASSERT would leave the test with the
    // changed value. A variable that was unset is unset again and not left empty.
    if (previous != nullptr)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    ASSERT_TRUE(home.has_value());
    EXPECT_EQ(U8(*home), expected);
}

TEST(NSStringHXFoundation, EncodesHTMLEntitiesOnceAndWhiteSpaceOnlyWhenAsked)
{
    struct Case {
        const char16_t* text;
        bool whitespace;
        const char16_t* expected;
    };
    // Each character of the input is encoded once: "<" becomes "&lt;" and the new ampersand is
    // left alone, but an ampersand already in the input is encoded even if it begins an entity.
    // The curly apostrophe gives the same entity as the straight one. With the flag set, white
    // space at both ends is trimmed first, so just the line breaks between words turn into break
    // tags.
    const Case cases[] = {
        {u"<a & b>", false, u"&lt;a &amp; b&gt;"},
        {u"it's \u2019quoted\u2019 \"here\"", false, u"it&apos;s &apos;quoted&apos; &quot;here&quot;"},
        {u"&amp;", false, u"&amp;amp;"},
        {u" one\ntwo \n", false, u" one\ntwo \n"},
        {u" one\ntwo \n", true, u"one</br>two"},
        {u"\n\n", true, u""},
        {u"a<b\nc", true, u"a&lt;b</br>c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSStringHXFoundation::stringByEncodingStandardHTMLEntitiesIncludingWhitespaces(c.text, c.whitespace),
                  c.expected)
            << U8(c.text);
    EXPECT_EQ(NSStringHXFoundation::stringByEncodingStandardHTMLEntities(u" a\n"), u" a\n");
}

TEST(NSStringHXFoundation, TruncatesAtTheTailWithoutCuttingComposedSequences)
{
    struct Case {
        const char16_t* text;
        // Counted in UTF-16 units, so a character outside the basic plane takes two.
        NSUInteger max;
        const char16_t* expected;
    };
    // A text shorter than max is returned as it is; one of exactly max units already gets the
    // ellipsis. If the cut falls inside a composed sequence it moves to the end of that sequence,
    // so the result can exceed max: the guitar occupies units 4 and 5, and a cut at 5 becomes a
    // cut at 6.
    const Case cases[] = {
        {u"abcd", 5, u"abcd"},
        {u"abcde", 5, u"abcde\u2026"},
        {u"abcdef", 5, u"abcde\u2026"},
        // A surrogate pair across the cut is kept whole.
        {u"abcd\U0001F3B8xyz", 5, u"abcd\U0001F3B8\u2026"},
        // So is a base letter with its combining marks.
        {u"abcde\u0301\u0323xyz", 5, u"abcde\u0301\u0323\u2026"},
        {u"abcd\u0301xyz", 5, u"abcd\u0301\u2026"},
        {u"", 0, u"\u2026"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSStringHXFoundation::tailTruncatedStringWithMaxLength(c.text, c.max), c.expected)
            << U8(c.text) << " at " << c.max;
}

TEST(NSStringHXFoundation, ComparesNaturallyIgnoringCaseAndOneLeadingArticle)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        NSComparisonResult expected;
    };
    // An article counts only with its separator, so "Theatre" is compared whole, while "L'" is
    // complete with its apostrophe. "The A Team" is compared as "A Team" and so sorts before
    // "Team". Digits are compared one by one and not as numbers: "x10" comes before "x2" because 1
    // is less than 2.
    const Case cases[] = {
        {u"The Beatles", u"beatles", NSOrderedSame},
        {u"the a-team", u"a-team", NSOrderedSame},
        // Only "the " goes; the "a " after it stays.
        {u"The A Team", u"Team", NSOrderedAscending},
        {u"Theatre", u"atre", NSOrderedDescending},
        {u"x10", u"x2", NSOrderedAscending},
        {u"L'Orange", u"orange", NSOrderedSame},
        {u"Los Lobos", u"Lobos", NSOrderedSame},
        {u"Die Toten Hosen", u"Toten Hosen", NSOrderedSame},
        {u"San Jose", u"jose", NSOrderedSame},
        {u"Abba", u"Beatles", NSOrderedAscending},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSStringHXFoundation::naturalCaseInsensitiveCompare(c.a, c.b), c.expected)
            << U8(c.a) << " vs " << U8(c.b);
}

TEST(NSStringHXFoundation, EqualsIgnoringCaseAndContainsLiterally)
{
    EXPECT_TRUE(NSStringHXFoundation::caseInsensitiveEquals(u"Pontaro", u"pONTARO"));
    EXPECT_FALSE(NSStringHXFoundation::caseInsensitiveEquals(u"Pontaro", u"Pontar"));
    EXPECT_TRUE(NSStringHXFoundation::containsString(u"capture device", u"dev"));
    EXPECT_FALSE(NSStringHXFoundation::containsString(u"capture device", u"Dev"));
    // An empty search text counts as not contained, unlike with std::string::find.
    EXPECT_FALSE(NSStringHXFoundation::containsString(u"capture device", u""));
}

TEST(NSStringHXFoundation, ReplacesByRegexCaseInsensitivelyWithCaptureTemplates)
{
    EXPECT_EQ(NSStringHXFoundation::stringByReplacingOccurrencesOfRegex(u"HELLO World", u"hello", u"bye"),
              u"bye World");
    // The capital X matches the small one because this form ignores case; $1 and $2 insert the
    // captured groups.
    EXPECT_EQ(NSStringHXFoundation::stringByReplacingOccurrencesOfRegex(u"1920x1080", u"(\\d+)X(\\d+)", u"$2 by $1"),
              u"1080 by 1920");
    // A pattern that does not compile gives no value, which keeps it apart from a text without a
    // match.
    EXPECT_FALSE(NSStringHXFoundation::stringByReplacingOccurrencesOfRegex(u"text", u"([", u"x").has_value());

    NSString text = u"HELLO hello";
    // Case matters here by default, so the capital HELLO survives and the count is 1.
    EXPECT_EQ(NSMutableStringHXFoundation::replaceOccurrencesOfRegex(text, u"hello", u"bye"), 1u);
    EXPECT_EQ(text, u"HELLO bye");
    EXPECT_EQ(NSMutableStringHXFoundation::replaceOccurrencesOfRegex(text, u"hello", u"hi",
                                                                    NSRegularExpressionCaseInsensitive),
              1u);
    EXPECT_EQ(text, u"hi bye");
    // A bad pattern leaves the text alone and returns 0, the same count as for no match.
    EXPECT_EQ(NSMutableStringHXFoundation::replaceOccurrencesOfRegex(text, u"(", u"x"), 0u);
    EXPECT_EQ(text, u"hi bye");
}

TEST(NSStringHXFoundation, MatchesAndCountsByRegex)
{
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        NSUInteger capture;
        std::optional<NSString> expected;
    };
    // Capture 0 is the whole match; a number beyond the last group gives nullopt, as do a group
    // that took no part and a bad pattern. In the last row the emoji takes two UTF-16 units, so a
    // group position counted in code points would cut "tag" in the wrong place.
    const Case cases[] = {
        {u"version 12.4 build 7", u"(\\d+)\\.(\\d+)", 0, u"12.4"},
        {u"version 12.4 build 7", u"(\\d+)\\.(\\d+)", 2, u"4"},
        {u"version 12.4 build 7", u"(\\d+)\\.(\\d+)", 3, std::nullopt},
        {u"no digits", u"(\\d+)", 0, std::nullopt},
        {u"Version", u"version", 0, std::nullopt},
        // A group that took no part in the match.
        {u"b", u"(a)|b", 1, std::nullopt},
        {u"x", u"(", 0, std::nullopt},
        {u"\U0001F3B8 tag", u"(\\w+)$", 1, u"tag"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSStringHXFoundation::stringByMatchingRegex(c.text, c.pattern, c.capture), c.expected)
            << U8(c.text) << " " << U8(c.pattern) << " " << c.capture;

    // The greedy pattern takes each run of digits as one match: 1, 22 and 333.
    EXPECT_EQ(NSStringHXFoundation::numberOfMatchesUsingRegex(u"a1b22c333", u"\\d+"), 3u);
    EXPECT_EQ(NSStringHXFoundation::numberOfMatchesUsingRegex(u"ABC", u"b"), 0u);
    EXPECT_EQ(NSStringHXFoundation::numberOfMatchesUsingRegex(u"abc", u"[b"), 0u);
}

} // namespace
