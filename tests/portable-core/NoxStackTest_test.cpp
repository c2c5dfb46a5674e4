#include "portable-core/NoxStackTest.h"

#include "platform/posix/testing/PosixThreadStackTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

int sGlobal = 0;

// Recurses until well over a page of frames lies between the caller's local
// and the test.
__attribute__((noinline)) int TestFromDeepFrames(const void* address, int depth)
{
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (depth > 0)
        return TestFromDeepFrames(address, depth - 1) + pad[0] * 0;
    return IsOnCurrentThreadStack(address);
}

TEST(StackTest, KnowsTheStackOfThisThread)
{
    int local = 0;
    auto heap = std::make_unique<int>(0);
    EXPECT_EQ(IsOnCurrentThreadStack(&local), 1);
    EXPECT_EQ(IsOnCurrentThreadStack(heap.get()), 0);
    EXPECT_EQ(IsOnCurrentThreadStack(&sGlobal), 0);
    EXPECT_EQ(IsOnCurrentThreadStack(nullptr), 0);
    // Far up the stack still counts, since the real range is known.
    EXPECT_EQ(TestFromDeepFrames(&local, 32), 1);
}

TEST(StackTest, AnotherThreadsStackIsNotOurs)
{
    int local = 0;
    int fromOtherThread = -2;
    int ownOnOtherThread = -2;
    std::thread other([&] {
        int otherLocal = 0;
        fromOtherThread = IsOnCurrentThreadStack(&local);
        ownOnOtherThread = IsOnCurrentThreadStack(&otherLocal);
    });
    other.join();
    EXPECT_EQ(fromOtherThread, 0);
    EXPECT_EQ(ownOnOtherThread, 1);
}

TEST(StackTest, WithoutTheRangeOnlyNearFramesAreKnown)
{
    PosixSetThreadStackUnknownForTesting(true);
    int local = 0;
    auto heap = std::make_unique<int>(0);
    const int near = IsOnCurrentThreadStack(&local);
    const int farAway = TestFromDeepFrames(&local, 32);
    const int onHeap = IsOnCurrentThreadStack(heap.get());
    PosixSetThreadStackUnknownForTesting(false);
    EXPECT_EQ(near, 1);
    EXPECT_EQ(farAway, -1);
    EXPECT_EQ(onHeap, -1);
}

} // namespace
