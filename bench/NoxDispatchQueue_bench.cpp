// Post-to-run latency and backlog throughput of a one-worker dispatch queue,
// beside the plain queue a user would write: a mutex, a condition variable, a
// deque of std::function and one worker thread.
#include "portable-core/threads/NoxDispatchQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchPeers.h"

namespace {

using Clock = std::chrono::steady_clock;

class PlainTaskQueue {
public:
    explicit PlainTaskQueue(int workers)
    {
        for (int i = 0; i < workers; ++i)
            mWorkers.emplace_back([this] { Run(); });
    }
    ~PlainTaskQueue()
    {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mStop = true;
        }
        mCondition.notify_all();
        for (std::thread& worker : mWorkers)
            worker.join();
    }
    void dispatch_async(std::function<void()>&& task)
    {
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mTasks.push_back(std::move(task));
        }
        mCondition.notify_one();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;) {
            mCondition.wait(lock, [this] { return mStop || !mTasks.empty(); });
            if (mStop)
                return;
            std::function<void()> task = std::move(mTasks.front());
            mTasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
        }
    }

    std::mutex mMutex;
    std::condition_variable mCondition;
    std::deque<std::function<void()>> mTasks;
    bool mStop = false;
    std::vector<std::thread> mWorkers;
};

// Time from a post to the start of the task on the queue's worker, one task at
// a time (the worker is idle and waiting when each post arrives).
template <typename Queue>
void PostToRunLatency(benchmark::State& state, Queue& queue)
{
    std::atomic<int64_t> ranAt{0};
    for (auto _ : state) {
        ranAt.store(0, std::memory_order_relaxed);
        const Clock::time_point posted = Clock::now();
        queue.dispatch_async([&ranAt] {
            ranAt.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
        });
        int64_t ran = 0;
        while ((ran = ranAt.load(std::memory_order_acquire)) == 0)
            std::this_thread::yield();
        const auto latency = Clock::duration(ran) - posted.time_since_epoch();
        state.SetIterationTime(std::chrono::duration<double>(latency).count());
    }
}

void BM_DispatchQueuePostToRunLatency(benchmark::State& state)
{
    NoxDispatchQueue queue("bench", 1);
    PostToRunLatency(state, queue);
}
BENCHMARK(BM_DispatchQueuePostToRunLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PlainQueuePostToRunLatency(benchmark::State& state)
{
    PlainTaskQueue queue(1);
    PostToRunLatency(state, queue);
}
BENCHMARK(BM_PlainQueuePostToRunLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Posting a burst of tasks and waiting for the last: cost per task when the
// worker drains a backlog.
template <typename Queue>
void Burst(benchmark::State& state, Queue& queue)
{
    const int64_t burst = state.range(0);
    std::atomic<int64_t> done{0};
    for (auto _ : state) {
        done.store(0, std::memory_order_relaxed);
        for (int64_t i = 0; i < burst; ++i)
            queue.dispatch_async([&done] { done.fetch_add(1, std::memory_order_release); });
        while (done.load(std::memory_order_acquire) != burst)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * burst);
}

// Argument 0: tasks per burst; argument 1: worker threads.
void BM_DispatchQueueBurst(benchmark::State& state)
{
    NoxDispatchQueue queue("bench", static_cast<size_t>(state.range(1)));
    Burst(state, queue);
}
BENCHMARK(BM_DispatchQueueBurst)->Args({1, 1})->Args({64, 1})->Args({1024, 1})->Args({1024, 4})->UseRealTime();

void BM_PlainQueueBurst(benchmark::State& state)
{
    PlainTaskQueue queue(static_cast<int>(state.range(1)));
    Burst(state, queue);
}
BENCHMARK(BM_PlainQueueBurst)->Args({1, 1})->Args({64, 1})->Args({1024, 1})->Args({1024, 4})->UseRealTime();

PONTARO_BENCH_PEER("dispatch queue post-to-run latency vs mutex + condition + deque", "BM_DispatchQueuePostToRunLatency/manual_time",
                   "BM_PlainQueuePostToRunLatency/manual_time");
PONTARO_BENCH_PEER("dispatch queue, 1024-task backlog vs mutex + condition + deque", "BM_DispatchQueueBurst/1024/1/real_time",
                   "BM_PlainQueueBurst/1024/1/real_time");
PONTARO_BENCH_PEER("dispatch queue, 1024-task backlog, 4 workers vs mutex + condition + deque",
                   "BM_DispatchQueueBurst/1024/4/real_time", "BM_PlainQueueBurst/1024/4/real_time");

} // namespace
