/*
 * Compares the count and the ordered values that H2FrontGetLayout reports with fixed numbers, so a
 * changed entry fails here.
 */
#include "portable-core/decoderkernels/h264front/H2_FRONT.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(H2FrontLayout, ReportsTheTwentyValuesAndNothingElse)
{
    H2UnitLayout layout;
    // An entry the call leaves unwritten keeps the 0xA5 bytes, which match no expected number.
    std::memset(&layout, 0xA5, sizeof(layout));
    H2FrontGetLayout(&layout);
    EXPECT_EQ(layout.count, 20);
    const std::vector<int32_t> values(layout.values, layout.values + 20);
    EXPECT_EQ(values, (std::vector<int32_t>{4, 4, 40, 384, 14312, 32, 48, 32, 16, 32, 816, 880, 64, 112, 96, 1680,
                                            1864, 1152, 3016, 144}));
}
