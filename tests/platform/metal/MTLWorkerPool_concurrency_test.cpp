#include "platform/metal/MTLWorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Jobs from several threads at once, of sizes from none to many: each item
// runs exactly once, and Run returns only once all of its items have run.
TEST(MTLWorkerPoolTest, EveryItemOfConcurrentJobsRunsOnceBeforeRunReturns)
{
    MTLWorkerPool& pool = MTLWorkerPool::GetInstance();
    constexpr int kThreads = 4;
    constexpr int kJobs = 50;
    const size_t sizes[] = {0, 1, 2, 7, 64, 301};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int j = 0; j < kJobs; ++j) {
                const size_t count = sizes[(t + j) % std::size(sizes)];
                const auto runs = std::make_unique<std::atomic<int>[]>(count + 1);
                pool.Run(count, [&](size_t item) { runs[item].fetch_add(1, std::memory_order_relaxed); });
                for (size_t i = 0; i < count; ++i)
                    if (runs[i].load(std::memory_order_relaxed) != 1)
                        failures.fetch_add(1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(pool.GetWorkerCount() + 1, std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
