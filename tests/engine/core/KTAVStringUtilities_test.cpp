/*
 * Pins trimming, splitting and case handling of UTF-8 text, including letters outside ASCII and a
 * conversion that changes the number of letters.
 */
#include "engine/core/KTAVStringUtilities.h"

#include <gtest/gtest.h>

TEST(KTAVStringUtilities, TrimString)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  a b \t\r\n", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\va\v", "\va\v"}, // only four white-space characters count
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(KTAVTrimString(text), expected) << text;
}

TEST(KTAVStringUtilities, SplitString)
{
    // Pieces are trimmed and then dropped if empty, so the blank between the commas leaves no
    // entry; the flag lowercases what remains.
    EXPECT_EQ(KTAVSplitString("a, ,b", false, ','), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(KTAVSplitString(" One;TWO ;", true, ';'), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(KTAVSplitString("Ärger|Öl", true, '|'), (std::vector<std::string>{"ärger", "öl"}));
    EXPECT_TRUE(KTAVSplitString("", false, ',').empty());
    EXPECT_TRUE(KTAVSplitString(",,,", false, ',').empty());
    EXPECT_EQ(KTAVSplitString("solo", false, ','), (std::vector<std::string>{"solo"}));
}

TEST(KTAVStringUtilities, CaseCopiesAndComparisons)
{
    // ß becomes the two letters SS, so the 8 letters of the input give 9.
    EXPECT_EQ(KTAVStringToUpper("Maßnahme"), "MASSNAHME");
    EXPECT_EQ(KTAVStringToLower("ÀB"), "àb");
    EXPECT_EQ(KTAVStringToUpper("àb-1"), "ÀB-1");

    EXPECT_EQ(KTAVStringCompareNoCase("ÄPFEL", "äpfel"), 0);
    // Byte order would put 'B' (0x42) before 'a' (0x61); with case ignored, a comes first.
    EXPECT_LT(KTAVStringCompareNoCase("apple", "Banana"), 0);
    EXPECT_GT(KTAVStringCompareNoCase("Zebra", "apple"), 0);
    EXPECT_TRUE(KTAVStringLessEqualNoCase("abc", "ABC"));
    EXPECT_FALSE(KTAVStringLessNoCase("abc", "ABC"));
    EXPECT_TRUE(KTAVStringLessNoCase("abc", "ABD"));
}

TEST(KTAVStringUtilities, CaseConversionSelfCheckPasses)
{
    EXPECT_TRUE(KTAVCheckCaseConversion());
}
