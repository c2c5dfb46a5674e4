// Composition offsets kept as runs: each sample finds its run's offset, also
// after the front of the track was cut.

#include <gtest/gtest.h>

#include <vector>

#include "engine/containers/MP4CompositionOffsets.h"

TEST(MP4CompositionOffsets, SamplesFindTheirRunAlsoAfterACut) {
    MP4CompositionOffsets offsets;
    offsets.Append(2, 10);
    offsets.Append(3, -5);
    offsets.Append(0, 99);  // an empty run adds nothing
    offsets.Append(1, 7);
    offsets.Append(1, 7);  // joins the run before it
    ASSERT_EQ(offsets.size(), 7u);
    const std::vector<int32_t> all = {10, 10, -5, -5, -5, 7, 7};
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(offsets[i], all[i]) << i;

    offsets.DropFront(3);
    ASSERT_EQ(offsets.size(), 4u);
    const std::vector<int32_t> kept = {-5, -5, 7, 7};
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(offsets[i], kept[i]) << i;
    offsets.DropFront(10);
    EXPECT_TRUE(offsets.empty());

    MP4CompositionOffsets huge;
    huge.Append(4000000000u, 3);
    EXPECT_EQ(huge[3999999999u], 3);
}
