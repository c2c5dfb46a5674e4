/*
 * Looks up names and kinds for format codes, which are either small numbers or four characters
 * packed into 32 bits, and checks that values outside the tables give a fallback.
 */
#include "portable-core/text/KTAVCompressedFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts the first character in the highest byte, so aAAC becomes 0x61414143. The casts to uint8_t
// keep a negative char from spilling into the higher bytes.
uint32_t Code(const char* text)
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

} // namespace

TEST(KTAVCompressedFormat, NamesAndKinds)
{
    struct Case {
        uint32_t code;
        const char* name;
        int32_t kind;
    };
    const Case cases[] = {
        {0, "None", 0},
        {1, "Custom", 1},
        {2, "<Unknown>", 0},
        {Code("aAAC"), "AAC", 4},
        {Code("aPCM"), "LinearPCM", 4},
        {Code("oLog"), "Log", 5},
        {Code("oTab"), "Table", 2},
        {Code("v264"), "H.264", 3},
        {Code("vMPV"), "MPEG-1/2", 3},
        {Code("vRDF"), "RawVideoDump", 3},
        {Code("462v"), "<Unknown>", 0}, // byte order matters
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(CompressedFormatName(c.code), c.name) << c.code;
        EXPECT_EQ(GetCompressedFormatKind(c.code), c.kind) << c.code;
    }
}

TEST(KTAVCompressedFormat, KindNames)
{
    // The position in this array is the kind's number, so the order matters.
    const char* expected[] = {"None", "Custom", "Table", "Video", "Audio", "Log"};
    for (int32_t kind = 0; kind < 6; ++kind)
        EXPECT_STREQ(CompressedFormatKindName(kind), expected[kind]);
    // The nearest values outside the range, one on each side.
    EXPECT_STREQ(CompressedFormatKindName(6), "<Unknown>");
    EXPECT_STREQ(CompressedFormatKindName(-1), "<Unknown>");
}
