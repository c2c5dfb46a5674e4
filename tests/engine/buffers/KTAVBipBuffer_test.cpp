/*
 * Drives a bip buffer, a byte queue that hands out contiguous ranges, through one 100-byte block.
 * Data enters by Reserve and Commit and leaves by GetContiguousBlock and Decommit, oldest first.
 * Region A holds the older bytes; when it reaches the block's end and has room before it, new
 * bytes go to region B at offset 0. The fixture keeps the block's start so that tests can check
 * offsets.
 */
#include "engine/buffers/KTAVBipBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class KTAVBipBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mBuffer.Allocate(100));
        // A fresh buffer reserves at offset 0, even for nothing.
        uint64_t reserved = 1;
        mBase = mBuffer.Reserve(0, &reserved);
        ASSERT_TRUE(mBase);
        EXPECT_EQ(reserved, 0u);
        // Drops the empty reservation, so a test starts with nothing reserved or committed.
        mBuffer.Commit(0);
    }

    // Reserves, fills with value and commits n bytes; the offset written at.
    int64_t Write(uint64_t n, uint8_t value, uint64_t commit = UINT64_MAX)
    {
        uint64_t reserved = 0;
        uint8_t* at = mBuffer.Reserve(n, &reserved);
        if (!at)
            return -1;
        std::memset(at, value, static_cast<size_t>(reserved));
        // UINT64_MAX stands for all that was reserved, which can be less than n.
        mBuffer.Commit(commit == UINT64_MAX ? reserved : commit);
        return at - Base();
    }

    uint8_t* Base() const { return mBase; }

    KTAVBipBuffer mBuffer;
    uint8_t* mBase = nullptr;
};

TEST_F(KTAVBipBufferTest, ReservesAfterRegionAWhileThereIsMoreRoomThere)
{
    uint64_t reserved = 0;
    uint8_t* first = mBuffer.Reserve(60, &reserved);
    EXPECT_EQ(first, Base());
    EXPECT_EQ(reserved, 60u);
    mBuffer.Commit(40);
    EXPECT_EQ(mBuffer.GetCommittedSize(), 40u);
    uint8_t* second = mBuffer.Reserve(100, &reserved);
    EXPECT_EQ(second - Base(), 40);
    // Region A is [0, 40) after the short commit, so the request for 100 is cut to the 60 bytes
    // behind it.
    EXPECT_EQ(reserved, 60u);
}

TEST_F(KTAVBipBufferTest, WrapsIntoRegionBAndReadsItAfterRegionA)
{
    ASSERT_EQ(Write(100, 'a'), 0);
    uint64_t size = 0;
    ASSERT_TRUE(mBuffer.GetContiguousBlock(&size));
    mBuffer.Decommit(50);  // region A is now [50, 100)
    EXPECT_EQ(Write(30, 'b'), 0);
    EXPECT_EQ(mBuffer.GetCommittedSize(), 80u);
    // Region B ends at 30 and region A starts at 50.
    EXPECT_EQ(mBuffer.GetFreeSpaceBeforeA(), 20u);
    uint8_t* block = mBuffer.GetContiguousBlock(&size);
    EXPECT_EQ(block - Base(), 50);
    EXPECT_EQ(size, 50u);
    mBuffer.Decommit(50);
    // Region A is used up, so region B takes its place as the block to read.
    block = mBuffer.GetContiguousBlock(&size);
    EXPECT_EQ(block - Base(), 0);
    EXPECT_EQ(size, 30u);
    EXPECT_EQ(block[29], 'b');
}

TEST_F(KTAVBipBufferTest, RegionBGrowingUpToRegionALeavesNoRoom)
{
    Write(100, 'a');
    mBuffer.Decommit(50);
    Write(50, 'b');
    uint64_t reserved = 7;
    EXPECT_EQ(mBuffer.Reserve(10, &reserved), nullptr);
    // A refused Reserve leaves the output as it was.
    EXPECT_EQ(reserved, 7u);
    // With region B present a request of 0 gets nothing either.
    mBuffer.Decommit(10);
    // Ten bytes are free here, from 50 to 60, so the refusal is due to the size of 0.
    EXPECT_EQ(mBuffer.Reserve(0, &reserved), nullptr);
}

TEST_F(KTAVBipBufferTest, CommitIsCutToTheReservationAndZeroDropsIt)
{
    uint64_t reserved = 0;
    mBuffer.Reserve(10, &reserved);
    mBuffer.Commit(25);
    EXPECT_EQ(mBuffer.GetCommittedSize(), 10u);
    mBuffer.Reserve(10, &reserved);
    EXPECT_EQ(mBuffer.GetReservationSize(), 10u);
    mBuffer.Commit(0);
    EXPECT_EQ(mBuffer.GetReservationSize(), 0u);
    EXPECT_EQ(mBuffer.GetCommittedSize(), 10u);
}

TEST_F(KTAVBipBufferTest, DecommitBeyondRegionADiscardsOnlyRegionA)
{
    Write(100, 'a');
    mBuffer.Decommit(60);
    Write(20, 'b');
    // Region A holds 40 bytes; the other 460 are not taken from region B.
    mBuffer.Decommit(500);
    uint64_t size = 0;
    uint8_t* block = mBuffer.GetContiguousBlock(&size);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(block[0], 'b');
    mBuffer.Decommit(20);
    EXPECT_EQ(mBuffer.GetContiguousBlock(&size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(KTAVBipBufferTest, CopiesAreDeepAndOwnTheirBlock)
{
    Write(10, 'x');
    KTAVBipBuffer copy(mBuffer);
    KTAVBipBuffer assigned;
    assigned.Allocate(5);
    assigned = mBuffer;
    mBuffer.Free();
    EXPECT_FALSE(mBuffer.IsAllocated());
    EXPECT_EQ(mBuffer.GetBufferSize(), 0u);
    for (KTAVBipBuffer* b : {&copy, &assigned}) {
        uint64_t size = 0;
        uint8_t* block = b->GetContiguousBlock(&size);
        ASSERT_EQ(size, 10u);
        EXPECT_EQ(block[9], 'x');
        EXPECT_EQ(b->GetBufferSize(), 100u);
    }
    // Self-assignment must not free the block before copying from it.
    assigned = assigned;
    EXPECT_EQ(assigned.GetCommittedSize(), 10u);
}

TEST_F(KTAVBipBufferTest, AllocationOfNothingAndABufferWithoutBlock)
{
    EXPECT_FALSE(mBuffer.Allocate(0));
    // The refused call keeps the earlier block.
    EXPECT_EQ(mBuffer.GetBufferSize(), 100u);
    KTAVBipBuffer empty;
    uint64_t reserved = 3;
    EXPECT_EQ(empty.Reserve(10, &reserved), nullptr);
    EXPECT_EQ(reserved, 3u);
    Write(10, 'x');
    mBuffer.Clear();
    EXPECT_EQ(mBuffer.GetCommittedSize(), 0u);
    EXPECT_TRUE(mBuffer.IsAllocated());
}

} // namespace
