#include "portable-core/base/NoxStackTest.h"

#include "platform/posix/testing/PosixThreadStackTesting.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

int sGlobal = 0;

// Recurses until well over a page of frames lies between the caller's local
// and the test.
__attribute__((noinline)) int TestFromDeepFrames(const void* address, int depth)
{
    // Written after the call, so the frame stays (no tail call).
    volatile int pad[128];
    pad[0] = depth > 0 ? TestFromDeepFrames(address, depth - 1) : IsOnCurrentThreadStack(address);
    return pad[0];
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

TEST(StackTest, WithoutTheRangeOnlyNearFramesAreKnown)
{
    int local = 0;
    // The range this thread has already looked up gives way to the setting.
    EXPECT_EQ(IsOnCurrentThreadStack(&local), 1);
    PosixSetThreadStackUnknownForTesting(true);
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
