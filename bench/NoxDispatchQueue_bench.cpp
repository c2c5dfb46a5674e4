// Post-to-run latency and backlog throughput of a one-worker dispatch queue,
// beside the plain queue a user would write: a mutex, a condition variable, a
// deque of std::function and one worker thread, the two timed in turns.
#include "portable-core/threads/NoxDispatchQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
// a time (the worker is idle and waiting when each post arrives): the median
// over `posts` posts times their number, in seconds (a post whose worker
// waited for a core on a busy host does not weigh on it).
template <typename Queue>
double PostToRunLatency(Queue& queue, int posts)
{
    std::atomic<int64_t> ranAt{0};
    std::vector<double> seconds;
    for (int i = 0; i < posts; ++i) {
        ranAt.store(0, std::memory_order_relaxed);
        const Clock::time_point posted = Clock::now();
        queue.dispatch_async([&ranAt] {
            ranAt.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
        });
        int64_t ran = 0;
        while ((ran = ranAt.load(std::memory_order_acquire)) == 0)
            std::this_thread::yield();
        seconds.push_back(std::chrono::duration<double>(Clock::duration(ran) - posted.time_since_epoch()).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2] * static_cast<double>(seconds.size());
}

// Our queue and the plain one side by side, each with its idle worker, in
// turns of 200 posts.
void BM_DispatchQueuePostToRunLatency(benchmark::State& state)
{
    constexpr int kPosts = 200;
    NoxDispatchQueue ours("bench", 1);
    PlainTaskQueue peer(1);
    PontaroBenchTurns turns(state, kPosts);
    for (auto _ : state)
        turns.TurnTimedBy([&] { return PostToRunLatency(ours, kPosts); },
                          [&] { return PostToRunLatency(peer, kPosts); });
}
BENCHMARK(BM_DispatchQueuePostToRunLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Posting a burst of tasks and waiting for the last: cost per task when the
// worker drains a backlog.
template <typename Queue>
void Burst(Queue& queue, int64_t burst)
{
    std::atomic<int64_t> done{0};
    for (int64_t i = 0; i < burst; ++i)
        queue.dispatch_async([&done] { done.fetch_add(1, std::memory_order_release); });
    while (done.load(std::memory_order_acquire) != burst)
        std::this_thread::yield();
}

// Argument 0: tasks per burst; argument 1: worker threads of each queue.
// A turn: four bursts into ours, four into the plain queue.
void BM_DispatchQueueBurst(benchmark::State& state)
{
    constexpr int kBursts = 4;
    const int64_t burst = state.range(0);
    NoxDispatchQueue ours("bench", static_cast<size_t>(state.range(1)));
    PlainTaskQueue peer(static_cast<int>(state.range(1)));
    PontaroBenchTurns turns(state, static_cast<double>(kBursts * burst));
    for (auto _ : state)
        turns.Turn(
            [&] {
                for (int i = 0; i < kBursts; ++i)
                    Burst(ours, burst);
            },
            [&] {
                for (int i = 0; i < kBursts; ++i)
                    Burst(peer, burst);
            });
}
BENCHMARK(BM_DispatchQueueBurst)->Args({1024, 1})->Args({1024, 4})->UseManualTime();

PONTARO_BENCH_PEER("dispatch queue post-to-run latency vs mutex + condition + deque",
                   "BM_DispatchQueuePostToRunLatency/manual_time", "BM_DispatchQueuePostToRunLatency/manual_time:peer");
PONTARO_BENCH_PEER("dispatch queue, 1024-task backlog vs mutex + condition + deque",
                   "BM_DispatchQueueBurst/1024/1/manual_time", "BM_DispatchQueueBurst/1024/1/manual_time:peer");
PONTARO_BENCH_PEER("dispatch queue, 1024-task backlog, 4 workers vs mutex + condition + deque",
                   "BM_DispatchQueueBurst/1024/4/manual_time", "BM_DispatchQueueBurst/1024/4/manual_time:peer");

} // namespace
