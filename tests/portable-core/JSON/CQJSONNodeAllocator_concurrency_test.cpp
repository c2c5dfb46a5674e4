/*
 * Exercises the node allocator from several threads at once. In the first test four threads pass
 * half of their blocks round a ring, so blocks are freed by a thread that did not allocate them,
 * and a fill pattern shows whether two threads were given the same memory. The second makes whole
 * JSON trees on one thread, frees them on another and compares the count of live nodes before and
 * after.
 */
#include "portable-core/JSON/CQJSONNodeAllocator.h"
#include "portable-core/JSON/TJSON.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

// Tree nodes made on one thread and freed on another, and threads that end
// with blocks on their lists: nothing is lost or handed out twice.

namespace {

TEST(CQJSONNodeAllocatorThreads, BlocksFreedOnOtherThreadsServeEveryThread)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    constexpr int kBlocks = 3000;
    std::mutex handOverMutex;
    // Entry t holds the blocks thread t must free, put there by its neighbour; thread 3 hands on
    // to thread 0, as (3 + 1) % 4 is 0.
    std::vector<std::vector<unsigned char*>> handOver(kThreads);
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<unsigned char*> made;
                for (int i = 0; i < kBlocks; ++i) {
                    auto* block = static_cast<unsigned char*>(CQJSONAllocateNode(48));
                    // Each thread writes its own number, so a block also held by another thread
                    // can show a foreign byte in the check below.
                    std::memset(block, t + 1, 48);
                    made.push_back(block);
                }
                for (unsigned char* block : made) {
                    for (int k = 0; k < 48; ++k) {
                        if (block[k] != t + 1) {
                            ++damaged;
                            break;
                        }
                    }
                }
                // Half are freed here, half by the next thread.
                std::vector<unsigned char*> theirs;
                {
                    std::lock_guard<std::mutex> lock(handOverMutex);
                    theirs.swap(handOver[t]);
                    handOver[(t + 1) % kThreads].insert(handOver[(t + 1) % kThreads].end(), made.begin() + kBlocks / 2,
                                                        made.end());
                }
                for (int i = 0; i < kBlocks / 2; ++i)
                    CQJSONFreeNode(made[size_t(i)], 48);
                for (unsigned char* block : theirs)
                    CQJSONFreeNode(block, 48);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Blocks handed over after the receiver's last round are still in the lists. The threads have
    // ended, so no lock is needed.
    for (auto& blocks : handOver) {
        for (unsigned char* block : blocks)
            CQJSONFreeNode(block, 48);
    }
    EXPECT_EQ(damaged.load(), 0);
}

TEST(CQJSONNodeAllocatorThreads, TreesMadeOnOneThreadAreFreedOnAnother)
{
    // A baseline, as nodes may already be alive when the test starts.
    const int64_t aliveBefore = CQJSONGetAliveCount();
    std::vector<TJSON> trees;
    std::thread maker([&] {
        for (int i = 0; i < 50; ++i)
            trees.emplace_back(std::string("{\"a\":[1,2.5,\"three\",{\"b\":null}],\"c\":\"") + std::string(40, 'x') + "\"}");
    });
    // The join orders the two threads' work, so trees needs no lock.
    maker.join();
    ASSERT_EQ(trees.size(), 50u);
    EXPECT_EQ(trees[7].ToString(nullptr), "{\"a\":[1,2.5,\"three\",{\"b\":null}],\"c\":\"" + std::string(40, 'x') + "\"}");
    std::thread freer([&] { trees.clear(); });
    freer.join();
    EXPECT_EQ(CQJSONGetAliveCount(), aliveBefore);
}

} // namespace
