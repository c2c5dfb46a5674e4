#include "portable-core/text/KTC_StringUtils_NunicodeHelper.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Helper = KTC_StringUtils_NunicodeHelper;

TEST(ConvertCaseTest, MapsCodePointByCodePoint)
{
    struct Case {
        std::string text;
        bool toLower;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"\xC3\x80" "B", true, "\xC3\xA0" "b"},            // ÀB -> àb
        {"\xC3\xA0" "b", false, "\xC3\x80" "B"},           // àb -> ÀB
        {"Ma\xC3\x9Fnahme", false, "MASSNAHME"},           // ß -> SS
        {"\xEF\xAC\x81" "x", false, "FIX"},                // ﬁ -> FI
        {"\xC4\xB0", true, "i\xCC\x87"},                   // İ -> i + combining dot
        {"\xCE\xA3\xCE\x91", true, "\xCF\x83\xCE\xB1"},    // ΣΑ -> σα
        {"1, 2; [x]!\t~", false, "1, 2; [X]!\t~"},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Helper::ConvertCase(c.text, c.toLower), c.expected) << c.text;
}

TEST(ConvertCaseTest, TheWidestMappingsFitTheOutputArea)
{
    // Each of these triples in length when upper-cased, the most any mapping
    // grows; the output area is four times the text plus four bytes.
    const struct {
        const char* letter;
        const char* upper;
    } widest[] = {
        {"\xCE\x90", "\xCE\x99\xCC\x88\xCC\x81"},  // U+0390
        {"\xCE\xB0", "\xCE\xA5\xCC\x88\xCC\x81"},  // U+03B0
    };
    for (const auto& w : widest) {
        std::string text, expected;
        for (int i = 0; i < 300; ++i) {
            text += w.letter;
            expected += w.upper;
        }
        EXPECT_EQ(Helper::ConvertCase(text, false), expected);
    }
}

TEST(ConvertCaseTest, BrokenTextStaysInBounds)
{
    // A lead byte at the end announces more bytes than there are.
    EXPECT_EQ(Helper::ConvertCase("a\xF0", false).substr(0, 1), "A");
    EXPECT_EQ(Helper::ConvertCase(std::string("ab\0cd", 5), false), "AB");
}

TEST(CompareNoCaseTest, IgnoresCase)
{
    EXPECT_EQ(Helper::CompareNoCase("Stra\xC3\x9F" "e", "STRASSE"), 0);
    EXPECT_EQ(Helper::CompareNoCase("\xC3\x80", "\xC3\xA0"), 0);
    EXPECT_LT(Helper::CompareNoCase("apple", "Banana"), 0);
    EXPECT_GT(Helper::CompareNoCase("b", "A"), 0);
    EXPECT_LT(Helper::CompareNoCase("ab", "ABC"), 0);
}

TEST(MapCaseTest, CallsTheWriterPerMappedCodePoint)
{
    static std::vector<unsigned> seen;
    seen.clear();
    auto record = [](unsigned codePoint, char* out) -> char* {
        seen.push_back(codePoint);
        return out + 1;
    };
    char area[8];
    void* end = Helper::MapCase(0xDF, area, false, record);
    EXPECT_EQ(seen, (std::vector<unsigned>{'S', 'S'}));
    EXPECT_EQ(end, area + 2);
    seen.clear();
    Helper::MapCase('7', area, true, record);
    EXPECT_EQ(seen, (std::vector<unsigned>{'7'}));
}

} // namespace
