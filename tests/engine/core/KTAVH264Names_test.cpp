/*
 * Checks the display names of H.264 slice types and primary picture types over their tables and
 * just outside them. Each expected array is indexed by the numeric type, so the order of its
 * entries matters.
 */
#include "engine/core/KTAVH264Names.h"

#include <gtest/gtest.h>

TEST(KTAVH264Names, SliceTypes)
{
    // Type 3 and the types 5 to 9 share the fallback text with out-of-range values.
    const char* expected[] = {"P slice", "B slice", "I slice", "? slice", "SI slice",
                              "? slice", "? slice", "? slice", "? slice", "? slice"};
    for (int32_t type = 0; type < 10; ++type)
        EXPECT_STREQ(H264SliceTypeName(type), expected[type]) << type;
    EXPECT_STREQ(H264SliceTypeName(-1), "? slice");
}

TEST(KTAVH264Names, PrimaryPicTypes)
{
    const char* expected[] = {"I slices",     "I,P slices",  "I,P,B slices",     "SI slices",
                              "SI,SP slices", "I,SI slices", "I,SI,P,SP slices", "I,SI,P,SP,B slices"};
    for (int32_t type = 0; type < 8; ++type)
        EXPECT_STREQ(H264PrimaryPicTypeName(type), expected[type]) << type;
    // Eight is the first value past the table; it and negative values must give the fallback
    // rather than index the table.
    EXPECT_STREQ(H264PrimaryPicTypeName(8), "? slices");
    EXPECT_STREQ(H264PrimaryPicTypeName(-1), "? slices");
}
