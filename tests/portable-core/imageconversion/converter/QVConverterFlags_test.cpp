/*
 * Pins the exact strings of the two name lookups, for the values they cover and for values on both
 * sides of that range, so a changed spelling or a lost range check fails here.
 */
#include "portable-core/imageconversion/converter/QVConverterFlags.h"

#include <gtest/gtest.h>

namespace {

TEST(QVConverterFlags, FlagWordTexts)
{
    // The index is the flag word: bit 0 adds matrix, bit 1 makes the left side slow, bit 2 the
    // right side, and bit 3 adds rotation. So 13 = 8 + 4 + 1 reads
    // "(rotation,matrix,normal->slow)".
    const char* expected[16] = {
        "(normal->normal)",        "(matrix,normal->normal)",         "(slow->normal)",
        "(matrix,slow->normal)",   "(normal->slow)",                  "(matrix,normal->slow)",
        "(slow->slow)",            "(matrix,slow->slow)",             "(rotation,normal->normal)",
        "(rotation,matrix,normal->normal)", "(rotation,slow->normal)", "(rotation,matrix,slow->normal)",
        "(rotation,normal->slow)", "(rotation,matrix,normal->slow)",  "(rotation,slow->slow)",
        "(rotation,matrix,slow->slow)",
    };
    for (int flags = 0; flags < 16; ++flags)
        EXPECT_STREQ(GetConverterFlagsName(flags), expected[flags]);
    // Higher bits are not masked away: 16 must not read as 0.
    for (int flags : {16, 255, -1})
        EXPECT_STREQ(GetConverterFlagsName(flags), "(<unknown>)");
}

TEST(QVConverterFlags, AlignmentClassTexts)
{
    EXPECT_STREQ(GetAlignmentClassName(0), "fully-aligned");
    EXPECT_STREQ(GetAlignmentClassName(1), "subsample-aligned");
    EXPECT_STREQ(GetAlignmentClassName(2), "half-aligned");
    EXPECT_STREQ(GetAlignmentClassName(3), "fully-misaligned");
    EXPECT_STREQ(GetAlignmentClassName(4), "<unknown>");
    EXPECT_STREQ(GetAlignmentClassName(-1), "<unknown>");
}

}  // namespace
