#include "platform/posix/PosixThreadExtras.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(PosixThreadExtrasConcurrency, AliveProbeOfAFinishedThreadIsFalse)
{
    std::atomic<int> ended{0};
    std::thread([&ended] { ended = PosixGetCurrentKernelThreadID(); }).join();
    ASSERT_GT(ended.load(), 0);
    EXPECT_FALSE(PosixIsThreadAlive(ended)) << "a finished thread is probed without harm";
}
