// Firmware statuses posted from several threads reach the main thread, each
// thread's in the order it posted them.

#include "FirmwareUpdateRig.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ControllerFirmwareUpdateConcurrencyTest, StatusesPostedFromManyThreadsKeepEachThreadsOrder)
{
    FirmwareUpdateClock clock;
    FirmwareStatusRecorder recorder;
    constexpr int kThreads = 4;
    constexpr int kPosts = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPosts; ++i)
                KX200_PostFirmwareStatus(t << 16 | i);
        });
    for (auto& thread : threads)
        thread.join();
    clock.mainLoop.RunPending();

    const std::vector<int32_t> statuses = recorder.Statuses();
    ASSERT_EQ(statuses.size(), static_cast<size_t>(kThreads * kPosts));
    std::vector<int> next(kThreads, 0);
    for (int32_t status : statuses) {
        const int thread = status >> 16;
        EXPECT_EQ(status & 0xFFFF, next[thread]++);
    }
    EXPECT_TRUE(recorder.AllOnMainThread());
}

} // namespace
