#include "portable-core/text/NoxCString.h"

#include <gtest/gtest.h>

#include <cstring>

#include "portable-core/base/NoxTypeName.h"

namespace {

TEST(NoxCString, StrCmpComparesSignedBytes) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"a", "\xE9", 1},  // 0xE9 is negative as a signed byte
        {nullptr, "", -1}, {"", nullptr, 1}, {nullptr, nullptr, 0},
        {"abc", "abc", 0}, {"ab", "abc", -1}, {"abd", "abc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)"));
        EXPECT_EQ(NoxStrCmp(c.a, c.b), c.expected);
    }
}

TEST(NoxCString, LengthAndDuplicate) {
    EXPECT_EQ(SafeStrLen(nullptr), 0);
    EXPECT_EQ(SafeStrLen("four"), 4);

    char* copy = NoxStrDup("text");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "text");
    NoxFree(copy);
    char* empty = NoxStrDup(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    NoxFree(empty);
}

TEST(NoxCString, MemMoveHandlesOverlap) {
    char buffer[] = "abcdef";
    NoxMemMove(buffer + 2, buffer, 4);
    EXPECT_STREQ(buffer, "ababcd");
}

TEST(NoxCString, Indent) {
    EXPECT_STREQ(NoxIndent(0), "");
    EXPECT_STREQ(NoxIndent(-3), "");
    EXPECT_EQ(std::strlen(NoxIndent(2)), 8u);
    EXPECT_EQ(std::strlen(NoxIndent(26)), 104u);
    EXPECT_EQ(std::strlen(NoxIndent(40)), 104u);
    EXPECT_EQ(std::strspn(NoxIndent(26), " "), 104u);
}

TEST(NoxTypeName, StripTypeKeyword) {
    EXPECT_STREQ(StripTypeKeyword("12struct Foo"), "Foo");
    EXPECT_STREQ(StripTypeKeyword("classFoo"), "classFoo");
    EXPECT_STREQ(StripTypeKeyword("class Foo"), "Foo");
    EXPECT_STREQ(StripTypeKeyword("enum E"), "E");
    EXPECT_STREQ(StripTypeKeyword("7"), "7");
    EXPECT_STREQ(StripTypeKeyword("21CAbstractFrameLibrary"), "CAbstractFrameLibrary");

    char text[] = "4union U trailing";
    int length = 8;  // "4union U"
    char* start = StripTypeKeyword(text, &length);
    EXPECT_EQ(start, text + 7);
    EXPECT_EQ(length, 1);

    char shortText[] = "class";
    int shortLength = 5;  // too short for "class "
    EXPECT_EQ(StripTypeKeyword(shortText, &shortLength), shortText);
    EXPECT_EQ(shortLength, 5);
}

TEST(NoxTypeName, EndsWithPattern) {
    const char* text = "Frame12";
    int length = 7;
    EXPECT_TRUE(EndsWithPattern(&text, &length, "e$$"));
    EXPECT_EQ(length, 4);
    EXPECT_FALSE(EndsWithPattern(&text, &length, "$"));
    EXPECT_EQ(length, 4);
    EXPECT_FALSE(EndsWithPattern(&text, &length, "LongerThanText"));
}

}  // namespace
