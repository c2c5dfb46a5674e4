// The sample-size table: a constant size answers as one entry per sample
// would, and turns into entries when a sample of another size joins it.

#include <gtest/gtest.h>

#include <deque>

#include "engine/containers/MP4SampleSizes.h"

TEST(MP4SampleSizes, ConstantSizesAnswerAsEntriesWould) {
    MP4SampleSizes constant = MP4SampleSizes::Constant(5, 7);
    EXPECT_TRUE(constant.IsConstant());
    EXPECT_EQ(constant, (std::deque<uint32_t>{7, 7, 7, 7, 7}));
    EXPECT_EQ(constant.Sum(1, 3), 21u);
    EXPECT_EQ(constant.Sum(3, 10), 14u);  // cut at the last sample
    constant.DropFront(2);
    EXPECT_EQ(constant.size(), 3u);
    constant.push_back(7);
    EXPECT_TRUE(constant.IsConstant());
    constant.push_back(9);
    EXPECT_FALSE(constant.IsConstant());
    EXPECT_EQ(constant, (std::deque<uint32_t>{7, 7, 7, 7, 9}));
    EXPECT_EQ(constant.Sum(3, 2), 16u);

    // A billion samples cost the one value.
    const MP4SampleSizes many = MP4SampleSizes::Constant(1000000000, 1);
    EXPECT_EQ(many.size(), 1000000000u);
    EXPECT_EQ(many.Sum(0, many.size()), 1000000000u);
    EXPECT_TRUE(MP4SampleSizes::Constant(100, 0).empty());
}
