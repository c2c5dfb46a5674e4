/*
 * Checks generated UUIDs for shape and uniqueness, the conversion of 16 bytes to text, and the
 * validity test for texts. Generated strings are upper case while converted bytes are lower case,
 * so the shared shape check accepts both and the tests check case separately.
 */
#include "portable-core/base/NoxUUID.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace {

void ExpectUUIDShape(const std::string& text)
{
    // The assertion leaves only this helper, so a caller carries on after a wrong length.
    ASSERT_EQ(text.size(), 36u) << text;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(text[i], '-') << text;
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(text[i]))) << text;
    }
}

TEST(UUID, GeneratedTextsAreUpperCaseAndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string text = GenerateUUIDString();
        ExpectUUIDShape(text);
        for (char c : text)
            EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << text;
        EXPECT_TRUE(IsValidUUIDString(text.c_str()));
        seen.insert(text);
    }
    // The set drops duplicates, so a single repeated text would make it smaller than 100.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UUID, BytesToLowerCaseText)
{
    // Bytes are printed in array order, with no swapping of the leading fields: 12 3E 45 67
    // becomes "123e4567".
    const unsigned char bytes[16] = {0x12, 0x3E, 0x45, 0x67, 0xE8, 0x9B, 0x12, 0xD3,
                                     0xA4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0xAF};
    EXPECT_EQ(UUIDToString(bytes), "123e4567-e89b-12d3-a456-4266141740af");
    // 36 characters and the terminating zero.
    char out[37];
    UUIDUnparseLower(bytes, out);
    EXPECT_STREQ(out, "123e4567-e89b-12d3-a456-4266141740af");

    unsigned char fresh[16];
    GenerateUUID(fresh);
    ExpectUUIDShape(UUIDToString(fresh));
}

TEST(UUID, ParseTest)
{
    EXPECT_TRUE(IsValidUUIDString("123e4567-e89b-12d3-a456-4266141740af"));
    EXPECT_TRUE(IsValidUUIDString("123E4567-E89B-12D3-A456-4266141740AF"));
    EXPECT_FALSE(IsValidUUIDString(nullptr));
    EXPECT_FALSE(IsValidUUIDString(""));
    EXPECT_FALSE(IsValidUUIDString("123e4567-e89b-12d3-a456-4266141740a"));
    // The length is right here; only the character in the first dash's place is wrong.
    EXPECT_FALSE(IsValidUUIDString("123e4567xe89b-12d3-a456-4266141740af"));
}

} // namespace
