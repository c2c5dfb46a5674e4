/*
 * Pins down the exact text the JSON writer produces and how its output buffers behave. A null
 * level pointer gives compact text; a pointer to a level gives text laid out with tabs and line
 * breaks, starting at that depth and leaving the level as it was. Two tests parse the output
 * again, because the writer must not emit something at which the reader would stop.
 */
#include "portable-core/JSON/CQJSONWriter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "portable-core/JSON/TJSON.h"

namespace {

std::string LaidOut(const TJSON& value)
{
    int level = 0;
    const std::string text = value.ToString(&level);
    EXPECT_EQ(level, 0);
    return text;
}

TEST(CQJSONWriterTest, ExactLayout)
{
    // Members come out in name order, not in the order of the source text.
    const TJSON value("{\"b\":[1,2],\"a\":1}");
    EXPECT_EQ(LaidOut(value), "{\n\t\"a\":1,\n\t\"b\":\n\t[\n\t\t1,\n\t\t2\n\t]\n}");
    EXPECT_EQ(value.ToString(nullptr), "{\"a\":1,\"b\":[1,2]}");

    // An empty container closes one tab deeper than it opened, unlike a filled one, which closes
    // at its own depth.
    EXPECT_EQ(LaidOut(TJSON::EmptyObject()), "{\n\t}");
    EXPECT_EQ(LaidOut(TJSON::EmptyArray()), "[\n\t]");
    EXPECT_EQ(LaidOut(TJSON("[{\"a\":{}},[]]")),
              "[\n\t{\n\t\t\"a\":\n\t\t{\n\t\t\t}\n\t},\n\t[\n\t\t]\n]");
    int level = 2;
    EXPECT_EQ(TJSON("{\"a\":1}").ToString(&level), "\t\t{\n\t\t\t\"a\":1\n\t\t}");
    EXPECT_EQ(level, 2);
}

TEST(CQJSONWriterTest, Scalars)
{
    struct Case {
        TJSON value;
        const char* text;
    };
    // Doubles get up to 17 significant digits, enough to read back the same value, and 100.0 loses
    // its point, so it reads back as an integer. In the strings, a complete C3 A9 followed by a
    // stray 80 is dropped together with it.
    const Case cases[] = {
        {TJSON::FromDouble(0.1), "0.10000000000000001"},
        {TJSON::FromDouble(1.5), "1.5"},
        {TJSON::FromDouble(100.0), "100"},
        {TJSON::FromDouble(-1e300), "-1.0000000000000001e+300"},
        {TJSON::FromDouble(std::nan("")), "null"},
        {TJSON::FromDouble(std::numeric_limits<double>::infinity()), "null"},
        {TJSON::FromDouble(-std::numeric_limits<double>::infinity()), "null"},
        {TJSON::FromInt(INT64_MIN), "-9223372036854775808"},
        {TJSON::FromBool(false), "false"},
        {TJSON::Null(), "null"},
        {TJSON::Undefined(), ""},
        {TJSON::FromString("a/b"), "\"a\\/b\""},
        {TJSON::FromString("\xFF"), "\"\""},
        {TJSON::FromString("q\"\\\b\t\n\r\f\x01\x1F"), "\"q\\\"\\\\\\b\\t\\n\\r\\u000C\\u0001\\u001F\""},
        {TJSON::FromString("\xC3\xA9\xF0\x9F\x98\x80"), "\"\xC3\xA9\xF0\x9F\x98\x80\""},
        // Sequences are judged by their shape only; a cut or stray byte is dropped.
        {TJSON::FromString("a\xC0\x80" "b\xED\xA0\x80" "c\xF4\x90\x80\x80" "d\xC3"),
         "\"a\xC0\x80" "b\xED\xA0\x80" "c\xF4\x90\x80\x80" "d\""},
        {TJSON::FromString("a\xC3\xA9\x80" "b\x80" "c\xF8\x80"), "\"abc\""},
        {TJSON::FromString(std::string("ab\0cd", 5)), "\"ab\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.ToString(nullptr), c.text);
}

TEST(CQJSONWriterTest, NonFiniteDoublesDoNotLoseLaterMembers)
{
    TJSON settings;
    // NaN is written as null. A word the reader does not know ends the object, as its own tests
    // show for True, and b and c would be lost.
    settings.SetDouble("a", std::nan(""));
    settings.SetInt("b", 2);
    settings.SetString("c", "kept");
    const TJSON back(settings.ToString(nullptr));
    EXPECT_TRUE(back.GetMember("a").IsNull());
    EXPECT_EQ(back.GetMember("b").GetInt(), 2);
    EXPECT_EQ(back.GetMember("c").GetString(), "kept");
}

TEST(CQJSONWriterTest, UndefinedValuesAreLeftOut)
{
    TJSON object;
    object.SetInt("a", 1);
    // The key and its separator are left out along with the value.
    object.SetMember("b", TJSON::Undefined());
    object.SetInt("c", 3);
    EXPECT_EQ(object.ToString(nullptr), "{\"a\":1,\"c\":3}");
    TJSON array = TJSON::EmptyArray();
    array.AppendInt(1);
    array.AppendValue(TJSON::Undefined());
    array.AppendInt(2);
    EXPECT_EQ(array.ToString(nullptr), "[1,2]");
    // A bare separator would end the array when read back.
    EXPECT_EQ(TJSON(array.ToString(nullptr)).GetCount(), 2);
}

TEST(CQJSONWriterTest, KeyOrderListComesFirst)
{
    TJSON object("{\"d\":4,\"c\":3,\"b\":2,\"a\":1}");
    // The list says which members come first, not their order among themselves: d and b come out
    // as b, d, and the rest follow as a, c.
    object.SetKeyOrder({"d", "b"});
    EXPECT_EQ(object.ToString(nullptr), "{\"b\":2,\"d\":4,\"a\":1,\"c\":3}");
}

TEST(CQJSONWriterTest, SerializeToBufferAppends)
{
    auto buffer = std::make_shared<CQJSONParseBuffer>();
    buffer->Append("x=", 2);
    TJSON("[1]").SerializeToBuffer(buffer, nullptr);
    EXPECT_STREQ(buffer->GetText(), "x=[1]");
}

TEST(CQJSONParseBufferTest, GrowsAndResets)
{
    CQJSONParseBuffer buffer;
    EXPECT_EQ(buffer.GetCapacity(), 1024);
    const std::string big(3000, 'x');
    buffer.Append(big.c_str(), 0); // a length below 1 means the C-string length
    EXPECT_EQ(buffer.GetLength(), 3000);
    // The room needed is 3000 characters and the terminating NUL, and the capacity becomes twice
    // that, 6002.
    EXPECT_EQ(buffer.GetCapacity(), 2 * 3001);
    EXPECT_TRUE(buffer.Write("\t", 1));
    EXPECT_TRUE(buffer.LastWriteWasLayout());
    buffer.Append("y", 1);
    EXPECT_FALSE(buffer.LastWriteWasLayout());
    buffer.Reset();
    EXPECT_EQ(buffer.GetLength(), 0);
    EXPECT_STREQ(buffer.GetText(), "");

    CQJSONParseBufferDebugOutput debug(nullptr);
    EXPECT_TRUE(debug.Write("ab", 2));
    // A line break makes Write return false here, and the "ab" held so far is gone.
    EXPECT_FALSE(debug.Write("\n", 1));
    EXPECT_EQ(debug.GetLength(), 0);
}

TEST(CQJSONParseBufferTest, LineWiseBufferSeesEveryLineBreak)
{
    // Laid out from level 1, every line but the first ends in a line break
    // and tabs; the line-wise buffer keeps only the last line.
    auto lines = std::make_shared<CQJSONParseBufferDebugOutput>(nullptr);
    int level = 1;
    // The full text is a tab and "[", then two tabs and 1, then a tab and "]"; each line break
    // discards what came before it, which leaves the last line.
    TJSON("[1]").SerializeToBuffer(lines, &level);
    EXPECT_STREQ(lines->GetText(), "\t]");
    EXPECT_EQ(level, 1);
}

} // namespace
