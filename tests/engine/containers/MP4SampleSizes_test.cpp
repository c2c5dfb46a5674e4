// The sample-size table: a constant size answers as one entry per sample
// would, and turns into entries when a sample of another size joins it.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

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

TEST(MP4SampleSizes, StoredSizesAnswerAsEntriesWouldAndLetTheirBlockGo) {
    // Four big-endian sizes after a 2-byte lead, in a block of their own.
    const uint8_t bytes[] = {0xEE, 0xEE, 0, 0, 0, 5, 0, 0, 1, 0, 0, 0, 0, 7, 0x80, 0, 0, 9};
    auto block = std::make_shared<std::vector<uint8_t>>(bytes, bytes + sizeof bytes);
    const std::shared_ptr<const uint8_t> owner(block, block->data());
    MP4SampleSizes stored = MP4SampleSizes::Stored(owner, block->data() + 2, 4);
    block.reset();
    const std::deque<uint32_t> sizes = {5, 256, 7, 0x80000009u};
    EXPECT_TRUE(stored.IsStored());
    EXPECT_EQ(stored, sizes);
    EXPECT_EQ(stored.Sum(1, 10), 256u + 7 + 0x80000009u);
    stored.DropFront(1);
    stored.pop_back();
    EXPECT_EQ(stored, (std::deque<uint32_t>{256, 7}));
    EXPECT_EQ(owner.use_count(), 2);

    // A size appended turns them into entries, and the block is let go.
    MP4SampleSizes appended = MP4SampleSizes::Stored(owner, owner.get() + 2, 4);
    appended.push_back(11);
    EXPECT_FALSE(appended.IsStored());
    EXPECT_EQ(appended, (std::deque<uint32_t>{5, 256, 7, 0x80000009u, 11}));
    stored.DropFront(5);
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(owner.use_count(), 1);
}
