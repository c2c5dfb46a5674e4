#include "engine/buffers/KTAVMemoryPoolRAM.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// Threads sharing one pool: no block is ever held by two of them at once, and
// every block goes back to the pool or to the heap exactly once (the leak
// checker sees the rest).

namespace {

TEST(KTAVMemoryPoolThreads, NoBlockIsHeldTwiceAtOnce)
{
    KTAVMemoryPoolRAM pool("shared", 24, 0);
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const long long sizes[] = {4096, 921600, 1048576, 3110400};
            std::vector<unsigned char*> mine;
            for (int round = 0; round < kRounds; ++round) {
                const long long size = sizes[(round + t) % 4];
                unsigned char* block = pool.Allocate("thread", size, true);
                if (block == nullptr) {
                    clashes.fetch_add(1);
                    continue;
                }
                // Tag the block; another holder would overwrite the tag.
                std::memset(block, t + 1, 64);
                mine.push_back(block);
                if (mine.size() > 3 || round % 7 == 0) {
                    for (unsigned char* held : mine) {
                        for (int i = 0; i < 64; ++i) {
                            if (held[i] != t + 1) {
                                clashes.fetch_add(1);
                                break;
                            }
                        }
                        pool.Release(held);
                    }
                    mine.clear();
                }
            }
            for (unsigned char* held : mine)
                pool.Release(held);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(pool.GetInUseCount(), 0);
    EXPECT_LE(pool.GetEntryCount(), 24);
}

} // namespace
