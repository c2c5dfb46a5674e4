#include "portable-core/JSON/CQJSONReader.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "portable-core/JSON/TJSON.h"

namespace {

std::string Compact(const TJSON& value)
{
    return value.ToString(nullptr);
}

TEST(CQJSONReaderTest, LenientForms)
{
    struct Case {
        const char* text;
        const char* compact;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"  {\"a\" : TRUE , \"b\":NULL,}", "{\"a\":true,\"b\":null}", true},
        {"{\"a\":1,\"a\":2}", "{\"a\":2}", true},
        {"{\"a\":1 \"b\":2}", "{\"a\":1}", false},
        {"{a:1}", "{}", false},
        {"{\"a\":FALSE,\"b\":false}", "{\"a\":false,\"b\":false}", true},
        {"{\"a\":True}", "{}", false},
        // A nested trailing comma leaves the "}" to the outer object, which
        // ends there: what follows is not read.
        {"{\"x\":{\"a\":1,},\"y\":2}", "{\"x\":{\"a\":1}}", false},
        {"{\"x\":{\"a\":1,}}", "{\"x\":{\"a\":1}}", false},
        {"{\"x\":{\"a\":1,}", "{\"x\":{\"a\":1}}", false},
        {"{\"x\":[1,{\"a\":1,}],\"y\":2}", "{\"x\":[1,{\"a\":1}]}", false},
        {"{\"a\":1, }", "{\"a\":1}", true},
        {"{\"\":1}", "{\"\":1}", true},
        {"{\"a\":1} trailing", "{\"a\":1}", false},
        {"{\"a\":[1,{\"b\":", "{\"a\":[1,{}]}", false},
        {"5", "{}", false},
        {"", "{}", false},
        {"[1,2,]", "[1,2]", true},
        {"[]", "[]", true},
        {"[True]", "[]", false},
        {"[1 2]", "[1]", false},
        {"  [1,2]", "[1,2]", true},
        {"[1,2", "[1,2]", false},
        {"[[],{}]", "[[],{}]", true},
    };
    for (const Case& c : cases) {
        bool whole = !c.whole;
        const std::string text = c.text;
        const TJSON value = TJSON::Parse(text.data(), text.size(), &whole);
        EXPECT_EQ(Compact(value), c.compact) << c.text;
        EXPECT_EQ(whole, c.whole) << c.text;
        EXPECT_EQ(Compact(TJSON(c.text)), c.compact) << c.text;
    }
}

TEST(CQJSONReaderTest, Numbers)
{
    struct Case {
        std::string text;
        int kind;
        int64_t i;
        double d;
        bool whole;
    };
    const std::string longDigits(69, '1');
    const std::string tinyFraction = "0." + std::string(80, '0') + "1";
    const std::vector<Case> cases = {
        {"-9223372036854775808", kCQJSONInt, INT64_MIN, 0, true},
        {"9223372036854775807", kCQJSONInt, INT64_MAX, 0, true},
        {"9223372036854775808", kCQJSONDouble, 0, 9223372036854775808.0, true},
        {"12345678901234567890", kCQJSONDouble, 0, 12345678901234567890.0, true},
        {"1.0", kCQJSONDouble, 0, 1.0, true},
        {"1e3", kCQJSONInt, 1000, 0, true},
        {"1E+3", kCQJSONInt, 1000, 0, true},
        {"1e-3", kCQJSONDouble, 0, 0.001, true},
        {"+5", kCQJSONInt, 5, 0, true},
        {"-0", kCQJSONInt, 0, 0, true},
        {"0.5", kCQJSONDouble, 0, 0.5, true},
        {"-0.25", kCQJSONDouble, 0, -0.25, true},
        {"1e999", kCQJSONDouble, 0, HUGE_VAL, true},
        // Any length reads as exactly as a short number.
        {longDigits + ".5", kCQJSONDouble, 0, std::strtod((longDigits + ".5").c_str(), nullptr), true},
        {longDigits, kCQJSONDouble, 0, std::strtod(longDigits.c_str(), nullptr), true},
        {tinyFraction, kCQJSONDouble, 0, 1e-81, true},
        // Damaged numbers keep a value but the text is not whole.
        {"-", kCQJSONInt, 0, 0, false},
        {"+", kCQJSONInt, 0, 0, false},
        {"1e", kCQJSONInt, 1, 0, false},
        {"1e+", kCQJSONInt, 1, 0, false},
        {"1.", kCQJSONDouble, 0, 1.0, false},
        {"01", kCQJSONInt, 1, 0, false},
        {"-01", kCQJSONInt, -1, 0, false},
        {"00.5", kCQJSONDouble, 0, 0.5, false},
        {"-e5", kCQJSONInt, 0, 0, false},
        {"-.5", kCQJSONDouble, 0, -0.5, false},
        {"1.e5", kCQJSONDouble, 0, 1e5, false},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("[") + c.text + "]";
        bool whole = !c.whole;
        const TJSON value = TJSON::Parse(text.data(), text.size(), &whole);
        EXPECT_EQ(whole, c.whole) << text;
        ASSERT_EQ(value.GetCount(), 1) << text;
        const TJSON number = value.GetElement(0);
        EXPECT_EQ(number.GetType(), c.kind) << text;
        if (c.kind == kCQJSONInt)
            EXPECT_EQ(number.GetInt(), c.i) << text;
        else
            EXPECT_EQ(number.GetDouble(), c.d) << text;
    }
}

TEST(CQJSONReaderTest, StringEscapesAndBytes)
{
    struct Case {
        std::string text; // the JSON string literal
        std::string value;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"\"a\\fb\"", "a\fb", true},
        {"\"\\u00e9\"", "\xC3\xA9", true},
        {"\"\\u00E9\"", "\xC3\xA9", true},
        {"\"\\uD83D\"", "", true},
        {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80", true},
        {"\"\\uDE00x\"", "x", true},
        {"\"a\\u0000b\"", "ab", true},
        {"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", "\"/\\\b\f\n\r\t", true},
        {"\"tab\there\"", "tab\there", true},
        {"\"\xC3\xA9\xE2\x82\xAC\"", "\xC3\xA9\xE2\x82\xAC", true},
        {"\"a\xC0\x80z\"", "az", true},
        {"\"a\xED\xA0\x80z\"", "az", true},
        {"\"a\x80z\"", "a\x80z", true},
        {"\"a\xC3z\"", "a\xC3z", true},
        // Escapes JSON does not know are dropped, and the text is not whole.
        {"\"a\\qb\"", "ab", false},
        // "\u" takes the next four bytes whatever they are, a byte that is
        // no hexadecimal digit counting 0; the text is then not whole.
        {"\"x\\u12\"", "x\xE1\x88\x80", false}, // 1, 2, the quote and "]": U+1200
        {"\"\\uZZ\"", "", false},                   // code unit 0 adds nothing
        {"\"\\u00g9\"", "\t", false},
        {"\"\\uD83D\\u12\"", "\xE1\x88\x80", false}, // the lone high half adds nothing
        {"\"cut", "cut]", false}, // the text ends inside the string
        {"\"cut\\u00", "cut", false}, // ... or before the four bytes of an escape
        {"\"cut\\", "cut", false},
    };
    for (const Case& c : cases) {
        const std::string text = "[" + c.text + "]";
        bool whole = !c.whole;
        const TJSON value = TJSON::Parse(text.data(), text.size(), &whole);
        EXPECT_EQ(value.GetElement(0).GetString(), c.value) << testing::PrintToString(c.text);
        EXPECT_EQ(whole, c.whole) << testing::PrintToString(c.text);
    }
}

TEST(CQJSONReaderTest, EscapedFormFeedKeepsMembersApart)
{
    const std::string text = "{\"a\\fb\":1,\"ab\":2}";
    bool whole = false;
    const TJSON value = TJSON::Parse(text.data(), text.size(), &whole);
    EXPECT_TRUE(whole);
    EXPECT_EQ(value.GetCount(), 2);
    EXPECT_EQ(value.GetMember("a\fb").GetInt(), 1);
    EXPECT_EQ(value.GetMember("ab").GetInt(), 2);
}

TEST(CQJSONReaderTest, AShortEscapeTakesTheClosingQuoteAndEndsTheObject)
{
    // The escape's four bytes are 1, 2, the quote and the comma; the string
    // then ends at the quote before b, and the b that follows ends the object.
    const std::string text = "{\"a\":\"\\u12\",\"b\":1}";
    bool whole = true;
    const TJSON value = TJSON::Parse(text.data(), text.size(), &whole);
    EXPECT_FALSE(whole);
    EXPECT_EQ(Compact(value), "{\"a\":\"\xE1\x88\x80\"}");
}

TEST(CQJSONReaderTest, LongNonASCIIRunsAreKept)
{
    std::string word;
    for (int i = 0; i < 4000; ++i)
        word += "\xE6\x97\xA5"; // 12,000 bytes of one CJK character
    const TJSON value("{\"title\":\"" + word + "\"}");
    EXPECT_EQ(value.GetMember("title").GetString(), word);
}

TEST(CQJSONReaderTest, DeepNestingEndsTheContainerInsteadOfOverflowing)
{
    const std::string deep(100000, '[');
    bool whole = true;
    const TJSON value = TJSON::Parse(deep.data(), deep.size(), &whole);
    EXPECT_TRUE(value.IsArray());
    EXPECT_FALSE(whole);

    std::string fine;
    for (int i = 0; i < 100; ++i)
        fine += "{\"a\":";
    fine += "1";
    fine += std::string(100, '}');
    whole = false;
    const TJSON nested = TJSON::Parse(fine.data(), fine.size(), &whole);
    EXPECT_TRUE(whole);
}

TEST(CQJSONReaderTest, NullAndNonContainerTexts)
{
    CQJSONObject* object = ParseObjectText(nullptr);
    EXPECT_EQ(object->GetCount(), 0);
    object->Release();
    bool whole = true;
    CQJSONArray* array = ParseArrayText("{\"a\":1}", &whole);
    EXPECT_EQ(array->GetCount(), 0);
    EXPECT_FALSE(whole);
    array->Release();
    // A NUL inside a counted text ends it and the text is not read whole.
    const std::string text("{\"a\":1}\0{", 9);
    object = ParseObjectText(text.data(), text.size(), &whole);
    EXPECT_EQ(object->GetCount(), 1);
    EXPECT_FALSE(whole);
    object->Release();
}

} // namespace
