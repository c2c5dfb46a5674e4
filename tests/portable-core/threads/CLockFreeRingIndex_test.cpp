#include "portable-core/threads/CLockFreeRingIndex.h"

#include <gtest/gtest.h>

#include "portable-core/threads/CLockFreeElementRing.h"

namespace {

TEST(CLockFreeRingIndex, CapacityMustBeAPowerOfTwo)
{
    for (int32_t capacity : {0, 3, 12, -8}) {
        SCOPED_TRACE(capacity);
        try {
            CLockFreeRingIndex index(capacity);
            FAIL() << "accepted";
        } catch (int code) {
            EXPECT_EQ(code, -1);
        }
    }
    EXPECT_NO_THROW(CLockFreeRingIndex(1));
    EXPECT_NO_THROW(CLockFreeRingIndex(64));
}

TEST(CLockFreeRingIndex, HoldsOneLessThanItsCapacity)
{
    CLockFreeRingIndex index(8);
    EXPECT_EQ(index.ReserveWrite(7), 0);
    index.CommitWrite(7);
    EXPECT_EQ(index.ReserveWrite(1), -1);
    EXPECT_EQ(index.Available(), 7);

    EXPECT_EQ(index.ReserveRead(8), -1);
    EXPECT_EQ(index.ReserveRead(3), 0);
    index.CommitRead(3);
    EXPECT_EQ(index.Available(), 4);
    // Three bytes were given back; the next write wraps to position 7.
    EXPECT_EQ(index.ReserveWrite(3), 7);
    index.CommitWrite(3);
    EXPECT_EQ(index.ReserveWrite(1), -1);
    EXPECT_EQ(index.ReserveRead(7), 3);
    index.CommitRead(7);
    EXPECT_EQ(index.Available(), 0);
}

TEST(CLockFreeRingIndex, CommitWaitsForEarlierReservations)
{
    CLockFreeRingIndex index(16);
    const int32_t first = index.ReserveWrite(2);
    const int32_t second = index.ReserveWrite(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    index.CommitWrite(3);  // the second writer finishes first
    EXPECT_EQ(index.Available(), 0);
    index.CommitWrite(2);
    EXPECT_EQ(index.Available(), 5);
}

TEST(CLockFreeElementRing, PushAndPopInOrder)
{
    CLockFreeElementRing ring(4, sizeof(int));
    for (int v : {10, 20, 30}) EXPECT_TRUE(ring.Push(&v));
    const int extra = 40;
    EXPECT_FALSE(ring.Push(&extra));  // capacity 4 holds 3
    int out = 0;
    EXPECT_TRUE(ring.Pop(&out));
    EXPECT_EQ(out, 10);
    EXPECT_TRUE(ring.Pop(nullptr));  // drops 20
    EXPECT_TRUE(ring.Pop(&out));
    EXPECT_EQ(out, 30);
    EXPECT_FALSE(ring.Pop(&out));
}

}  // namespace
