// One firmware update at a time in the process: while one device's update
// runs on its thread, another device's update returns false at once and
// touches neither its device nor the statuses; the statuses of the running
// one reach the main thread in the order they were posted.

#include "FirmwareUpdateRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

TEST(ControllerFirmwareUpdateConcurrencyTest, SecondUpdateMeanwhileReturnsFalseAndChangesNothing)
{
    FirmwareUpdateClock clock;
    FirmwareStatusRecorder recorder;
    FirmwareBoardDevice first;
    FirmwareBoardDevice second;
    const std::string path = FirmwareImagePath("image-31000.bin");

    std::mutex mutex;
    std::condition_variable changed;
    bool firstWaiting = false;
    bool secondDone = false;
    bool firstDone = false;
    // The first update holds at its first wait until the second has tried.
    clock.onWait = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (firstWaiting)
            return;
        firstWaiting = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::minutes(2), [&] { return secondDone; });
    };

    bool firstCompleted = false;
    std::thread firstThread([&] {
        firstCompleted = first.board->UpdateFirmware(path);
        std::lock_guard<std::mutex> lock(mutex);
        firstDone = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return firstWaiting; });
    }

    second.fabric.ClearTransfers();
    bool secondCompleted = true;
    std::thread secondThread([&] { secondCompleted = second.board->UpdateFirmware(path); });
    secondThread.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        secondDone = true;
        changed.notify_all();
    }

    // The main thread delivers the statuses while the first update runs.
    for (;;) {
        clock.mainLoop.RunPending();
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return firstDone; }))
            break;
    }
    firstThread.join();
    clock.mainLoop.RunPending();

    EXPECT_TRUE(firstCompleted);
    EXPECT_FALSE(secondCompleted);
    EXPECT_TRUE(second.fabric.GetTransfers().empty());
    EXPECT_EQ(second.loader->GetTransferCount(), 0u);
    EXPECT_EQ(recorder.Statuses(), CompletedUpdateStatuses(61));
    EXPECT_TRUE(recorder.AllOnMainThread());
    EXPECT_EQ(first.board->GetFirmwareVersionString(), "20507");
}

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
