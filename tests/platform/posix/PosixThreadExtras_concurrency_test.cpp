#include "platform/posix/PosixThreadExtras.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(PosixThreadExtrasConcurrency, AliveProbeOfAFinishedThreadTurnsFalse)
{
    std::atomic<int> ended{0};
    std::thread([&ended] { ended = PosixGetCurrentKernelThreadID(); }).join();
    ASSERT_GT(ended.load(), 0);
    // The kernel may keep a just-joined thread for a moment; probing it is
    // harmless throughout and soon answers false.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (PosixIsThreadAlive(ended) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(PosixIsThreadAlive(ended));
}
