/*
 * Sends eight threads at GetCPUAdapterID together and checks that they all get the same CPU
 * adapter.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"

namespace {

// The first use races: every thread must see the one adapter made.
TEST(CMemoryBufferAdapterIDConcurrencyTest, FirstUseFromEightThreadsMakesOneAdapter)
{
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<const CAbstractAdapterID*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // No thread goes on until all eight have arrived, so the calls overlap.
            start.arrive_and_wait();
            // Each thread writes its own slot, and the joins precede the reads, so no lock is
            // needed.
            seen[i] = GetCPUAdapterID().get();
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (const CAbstractAdapterID* adapter : seen)
        EXPECT_EQ(adapter, seen[0]);
    EXPECT_TRUE(seen[0]->IsCPU());
}

}  // namespace
