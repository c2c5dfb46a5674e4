#include "portable-core/threads/CNoxRingBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(int first, int count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    std::iota(bytes.begin(), bytes.end(), static_cast<uint8_t>(first));
    return bytes;
}

std::vector<uint8_t> ReadAll(CNoxRingBuffer& ring, int length)
{
    std::vector<uint8_t> out(static_cast<size_t>(length));
    out.resize(static_cast<size_t>(ring.Read(out.data(), length, false)));
    return out;
}

class RingOfEight : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ring.Allocate(8)); }
    int Write(int first, int count, bool halve, bool* overrun)
    {
        const std::vector<uint8_t> bytes = Bytes(first, count);
        return ring.Write(bytes.data(), count, overrun, halve);
    }
    CNoxRingBuffer ring{"ring"};
};

} // namespace

TEST_F(RingOfEight, WrappingWriteWithRoomIsNoOverrun)
{
    bool overrun = true;
    EXPECT_EQ(Write(1, 5, true, &overrun), 5);
    EXPECT_FALSE(overrun);
    EXPECT_EQ(ReadAll(ring, 3), Bytes(1, 3));
    EXPECT_EQ(Write(6, 5, true, &overrun), 5);
    EXPECT_FALSE(overrun);
    EXPECT_EQ(ring.GetFill(), 7);
    EXPECT_EQ(ring.GetFreeSpace(), 1);
    EXPECT_EQ(ReadAll(ring, 100), Bytes(4, 7));
    EXPECT_EQ(ring.GetOverrunCount(), 0);
}

TEST_F(RingOfEight, OverrunWithHalvingKeepsTheNewestHalf)
{
    bool overrun = false;
    Write(1, 6, true, &overrun);
    EXPECT_EQ(Write(7, 4, true, &overrun), 4);
    EXPECT_TRUE(overrun);
    EXPECT_EQ(ring.GetFill(), 4);
    EXPECT_EQ(ring.GetOverrunCount(), 1);
    // New write position 2, so the reader starts at 2 + 4 = 6: the newest four bytes.
    EXPECT_EQ(ReadAll(ring, 8), Bytes(7, 4));
}

TEST_F(RingOfEight, OverrunWithoutHalvingRestartsTheReaderAtTheNewBlock)
{
    bool overrun = false;
    Write(1, 6, false, &overrun);
    Write(7, 4, false, &overrun);
    EXPECT_TRUE(overrun);
    EXPECT_EQ(ring.GetFill(), 8);
    EXPECT_EQ(ring.GetOverrunCount(), 0);
    // The block, then the oldest bytes still in the ring.
    EXPECT_EQ(ReadAll(ring, 8), (std::vector<uint8_t>{7, 8, 9, 10, 3, 4, 5, 6}));
}

TEST_F(RingOfEight, HalvingThatPutsTheReaderAtTheEndReadsFromTheStart)
{
    bool overrun = false;
    Write(1, 6, true, &overrun);
    Write(11, 6, true, &overrun); // new write position 4, reader at 4 + 4 = 8
    EXPECT_TRUE(overrun);
    EXPECT_EQ(ring.GetFill(), 4);
    EXPECT_EQ(ReadAll(ring, 2), Bytes(13, 2));
    EXPECT_EQ(Write(21, 3, true, &overrun), 3);
    EXPECT_FALSE(overrun);
    EXPECT_EQ(ReadAll(ring, 8), (std::vector<uint8_t>{15, 16, 21, 22, 23}));
}

TEST_F(RingOfEight, OverlongWriteIntoAnEmptyRingKeepsItsLastBytes)
{
    bool overrun = true;
    EXPECT_EQ(Write(1, 20, true, &overrun), 8);
    EXPECT_FALSE(overrun);
    EXPECT_EQ(ReadAll(ring, 8), Bytes(13, 8));
}

TEST_F(RingOfEight, ReadWithoutDestinationAndSkip)
{
    bool overrun = false;
    Write(1, 7, true, &overrun);
    EXPECT_EQ(ring.Read(nullptr, 3, false), 0);
    EXPECT_EQ(ring.GetFill(), 7);
    EXPECT_EQ(ring.Skip(100), 7);
    EXPECT_EQ(ring.GetFill(), 0);
    EXPECT_EQ(ring.Skip(1), 0);
}

TEST_F(RingOfEight, RefusedWritesStoreNothing)
{
    bool overrun = true;
    EXPECT_EQ(ring.Write(nullptr, 4, &overrun, true), 0);
    EXPECT_FALSE(overrun);
    const uint8_t byte = 1;
    EXPECT_EQ(ring.Write(&byte, 0, nullptr, true), 0);
    EXPECT_EQ(ring.Write(&byte, -5, nullptr, true), 0);
    EXPECT_EQ(ring.GetFill(), 0);
}

TEST_F(RingOfEight, AllocateAgainDiscardsTheOldStorage)
{
    bool overrun = false;
    Write(1, 5, true, &overrun);
    ASSERT_TRUE(ring.Allocate(16));
    EXPECT_EQ(ring.GetSize(), 16);
    EXPECT_EQ(ring.GetFill(), 0);
    EXPECT_EQ(ring.GetFreeSpace(), 16);
    EXPECT_EQ(ring.Skip(16), 0);
}

// A ring without storage, and one allocated with no bytes: nothing is stored
// or read, and nothing counts as an overrun.
TEST(CNoxRingBuffer, WithoutStorageOrOfNoBytesNothingIsStoredOrRead)
{
    CNoxRingBuffer unnamed(nullptr);
    EXPECT_EQ(unnamed.GetName(), "");
    EXPECT_FALSE(unnamed.Allocate(-1));
    CNoxRingBuffer empty("empty");
    ASSERT_TRUE(empty.Allocate(0));
    for (CNoxRingBuffer* ring : {&unnamed, &empty}) {
        SCOPED_TRACE(ring->GetName());
        EXPECT_EQ(ring->GetSize(), 0);
        const uint8_t bytes[4] = {1, 2, 3, 4};
        bool overrun = true;
        EXPECT_EQ(ring->Write(bytes, 4, &overrun, true), 0);
        EXPECT_FALSE(overrun);
        uint8_t out[4];
        EXPECT_EQ(ring->Read(out, 4, false), 0);
        EXPECT_FALSE(ring->Reread(out, 1));
        EXPECT_EQ(ring->GetFreeSpace(), 0);
        EXPECT_EQ(ring->GetOverrunCount(), 0);
    }
}
