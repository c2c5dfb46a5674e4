#include "portable-core/threads/NoxDispatchQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Time from a post to the start of the task on the queue's worker, one task at
// a time (the worker is idle and waiting when each post arrives).
void BM_DispatchQueuePostToRunLatency(benchmark::State& state)
{
    NoxDispatchQueue queue("bench", 1);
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
BENCHMARK(BM_DispatchQueuePostToRunLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Posting a burst of tasks and waiting for the last: cost per task when the
// worker drains a backlog.
void BM_DispatchQueueBurst(benchmark::State& state)
{
    NoxDispatchQueue queue("bench", 1);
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
BENCHMARK(BM_DispatchQueueBurst)->Arg(1)->Arg(64)->Arg(1024);

} // namespace
