#include "portable-core/threads/NoxDispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/support/TestWaitUntil.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kGenerous = 60s;

// Posts a task and waits until the queue has run everything posted before it.
void Drain(NoxDispatching& queue)
{
    std::promise<void> done;
    std::future<void> future = done.get_future();
    queue.dispatch_async([&done] { done.set_value(); });
    ASSERT_EQ(future.wait_for(kGenerous), std::future_status::ready);
}

// The scheduler state of one of this process's threads ('R' running, 'S'
// sleeping...), or 0 when it cannot be read.
char ThreadState(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(file, line);
    const size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? 0 : line[end + 2];
}

// Sets a promise when destroyed: tells when a dropped task is gone.
struct DestructionSignal {
    explicit DestructionSignal(std::shared_ptr<std::promise<void>> p) : promise(std::move(p)) {}
    ~DestructionSignal() { promise->set_value(); }
    std::shared_ptr<std::promise<void>> promise;
};

} // namespace

TEST(NoxDispatchQueueConcurrency, OneWorkerRunsTasksOneAtATimeInPostingOrderPerThread)
{
    constexpr int kProducers = 4;
    constexpr int kTasksEach = 500;
    NoxDispatchQueue queue("serial", 1);
    std::vector<std::pair<int, int>> ran; // touched only by the queue's worker
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};

    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kTasksEach; ++i) {
                queue.dispatch_async([&, p, i] {
                    if (inFlight.fetch_add(1) != 0)
                        overlapped = true;
                    ran.emplace_back(p, i);
                    inFlight.fetch_sub(1);
                });
            }
        });
    }
    for (std::thread& t : producers)
        t.join();
    Drain(queue);

    EXPECT_FALSE(overlapped);
    ASSERT_EQ(ran.size(), size_t(kProducers * kTasksEach));
    std::vector<int> next(kProducers, 0);
    for (const auto& [producer, index] : ran)
        EXPECT_EQ(index, next[producer]++) << "producer " << producer;
}

TEST(NoxDispatchQueueConcurrency, DestructionWaitsForTheRunningTaskAndDropsPendingOnes)
{
    auto queue = std::make_unique<NoxDispatchQueue>("dropper", 1);
    std::promise<void> started;
    std::atomic<bool> release{false};
    std::atomic<bool> runningTaskFinished{false};
    std::atomic<int> pendingRan{0};

    queue->dispatch_async([&] {
        started.set_value();
        while (!release)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);
        runningTaskFinished = true;
    });
    ASSERT_EQ(started.get_future().wait_for(kGenerous), std::future_status::ready);
    auto dropped = std::make_shared<std::promise<void>>();
    std::future<void> droppedGone = dropped->get_future();
    for (int i = 0; i < 9; ++i)
        queue->dispatch_async([&pendingRan] { ++pendingRan; });
    queue->dispatch_async([&pendingRan, signal = std::make_shared<DestructionSignal>(dropped)] { ++pendingRan; });

    std::atomic<pid_t> destroyerThread{0};
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        destroyerThread = gettid();
        queue.reset();
        destroyed = true;
    });
    // The destructor sets its stop flag and then sleeps in the join of the
    // worker: wait for that sleep before the running task may end.
    ASSERT_TRUE(TestWaitUntil([&] { return destroyerThread.load() != 0 && ThreadState(destroyerThread) == 'S'; }));
    EXPECT_FALSE(destroyed) << "the destructor must wait for the running task";
    release = true;
    destroyer.join();

    EXPECT_TRUE(runningTaskFinished);
    EXPECT_EQ(pendingRan, 0);
    EXPECT_EQ(droppedGone.wait_for(0s), std::future_status::ready);
}

TEST(NoxDispatchQueueConcurrency, ThrowingTaskIsCaughtAndTheWorkerGoesOn)
{
    NoxDispatchQueue queue("thrower", 1);
    std::atomic<int> after{0};
    queue.dispatch_async([] { throw std::runtime_error("task failure"); });
    queue.dispatch_async([] { throw 42; });
    queue.dispatch_async([&after] { ++after; });
    Drain(queue);
    EXPECT_EQ(after, 1);
}

TEST(NoxDispatchQueueConcurrency, TaskMayPostToItsOwnQueue)
{
    NoxDispatchQueue queue("reposter", 1);
    std::promise<void> inner;
    queue.dispatch_async([&] { queue.dispatch_async([&inner] { inner.set_value(); }); });
    EXPECT_EQ(inner.get_future().wait_for(kGenerous), std::future_status::ready);
}

TEST(NoxDispatchQueueConcurrency, QueueReleasedByItsOwnTaskEndsCleanly)
{
    auto queue = std::make_shared<NoxDispatchQueue>("selfrelease", 1);
    std::atomic<bool> release{false};
    queue->dispatch_async([keep = queue, &release]() mutable {
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    auto gone = std::make_shared<std::promise<void>>();
    std::future<void> goneFuture = gone->get_future();
    queue->dispatch_async([signal = std::make_shared<DestructionSignal>(gone)] {});
    queue.reset(); // the running task now holds the last reference
    release = true;
    // The queue is destroyed on its own worker; the pending task is dropped with it.
    EXPECT_EQ(goneFuture.wait_for(kGenerous), std::future_status::ready);
}

TEST(NoxDispatchQueueConcurrency, SeveralWorkersRunEveryTask)
{
    NoxDispatchQueue queue("pool", 3);
    std::atomic<int> count{0};
    std::promise<void> all;
    constexpr int kTasks = 300;
    for (int i = 0; i < kTasks; ++i)
        queue.dispatch_async([&] {
            if (count.fetch_add(1) + 1 == kTasks)
                all.set_value();
        });
    EXPECT_EQ(all.get_future().wait_for(kGenerous), std::future_status::ready);
}

// A post wakes one worker: four posts to four idle workers wake all four, so
// four tasks that each wait for the others all run at once.
TEST(NoxDispatchQueueConcurrency, EachPostWakesAnIdleWorker)
{
    // Declared before the queue, so that they outlive its workers.
    std::mutex mutex;
    std::condition_variable condition;
    int running = 0;
    std::atomic<int> metAll{0};
    std::vector<std::promise<void>> rounds(20);
    NoxDispatchQueue queue("side by side", 4);
    for (int round = 0; round < 20; ++round) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            running = 0;
        }
        metAll = 0;
        std::promise<void>& roundDone = rounds[size_t(round)];
        std::future<void> roundFuture = roundDone.get_future();
        for (int i = 0; i < 4; ++i) {
            queue.dispatch_async([&] {
                std::unique_lock<std::mutex> lock(mutex);
                ++running;
                condition.notify_all();
                if (condition.wait_for(lock, kGenerous, [&] { return running >= 4; }) && metAll.fetch_add(1) + 1 == 4)
                    roundDone.set_value();
            });
        }
        // All four have left their wait when the last one counts itself.
        ASSERT_EQ(roundFuture.wait_for(kGenerous), std::future_status::ready) << "round " << round;
    }
}

TEST(NoxDispatchQueueConcurrency, WorkersCarryTheQueueNameCutToFifteenBytes)
{
    NoxDispatchQueue queue("config.KTAVPipeline(type=1)", 1);
    std::promise<std::string> comm;
    queue.dispatch_async([&comm] {
        std::ifstream file("/proc/self/task/" + std::to_string(gettid()) + "/comm");
        std::string name;
        std::getline(file, name);
        comm.set_value(name);
    });
    std::future<std::string> future = comm.get_future();
    ASSERT_EQ(future.wait_for(kGenerous), std::future_status::ready);
    EXPECT_EQ(future.get(), "config.KTAVPipe");
    EXPECT_EQ(queue.GetName(), "config.KTAVPipeline(type=1)");
}
