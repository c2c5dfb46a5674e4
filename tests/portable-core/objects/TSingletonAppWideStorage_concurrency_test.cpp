/*
 * Puts the app-wide singleton under contention from eight threads, first while it is being created
 * and then while references to an existing object come and go. The tests read the shared state
 * word, which is 0 when empty and one more than the number of references otherwise, along with the
 * construction and destruction totals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "portable-core/objects/TSingletonAppWideStorage.h"
#include "tests/portable-core/objects/crossmodule/CrossModuleTestClasses.h"

namespace {

using Storage = TSingletonAppWideStorage<CTestSingleton>;

TEST(SingletonConcurrency, RaceOfEightThreadsConstructsOnce)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(Storage::GetState(), 0u);
        const int constructedBefore = CTestSingleton::sConstructed.load();
        std::atomic<int> ready{0};
        std::vector<CTestSingleton*> seen(kThreads, nullptr);
        std::vector<CCountedPtr<CTestSingleton>> held(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                ready.fetch_add(1);
                // Spins until all eight threads have arrived, so that their GetOrCreate calls
                // overlap as much as possible.
                while (ready.load() < kThreads) {
                }
                // Each thread writes only the elements at its own index, so the two vectors need
                // no lock; i is captured by value because the loop goes on changing it.
                held[i] = Storage::GetOrCreate(i);
                seen[i] = held[i].get();
            });
        }
        for (std::thread& t : threads) t.join();

        EXPECT_EQ(CTestSingleton::sConstructed.load(), constructedBefore + 1);
        // Eight null pointers would also give a set of size 1, hence the null check that follows.
        EXPECT_EQ(std::set<CTestSingleton*>(seen.begin(), seen.end()).size(), 1u);
        EXPECT_NE(seen[0], nullptr);
        EXPECT_EQ(Storage::GetState(), static_cast<uint32_t>(kThreads + 1));
        held.clear();
        EXPECT_EQ(Storage::GetState(), 0u);
    }
}

TEST(SingletonConcurrency, ReferencesTakenAndDroppedOnManyThreads)
{
    // Keeps one reference for the whole test. Without it the count could fall to empty between two
    // passes, and the object would be destroyed and rebuilt.
    CCountedPtr<CTestSingleton> anchor = Storage::GetOrCreate(1);
    ASSERT_TRUE(anchor);
    const int destroyedBefore = CTestSingleton::sDestroyed.load();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([] {
            for (int n = 0; n < 2000; ++n) {
                // Two pointers per pass make 8 * 2000 * 2 = 32,000 taken and dropped; one lost
                // update would show in the final state.
                CCountedPtr<CTestSingleton> p = Storage::GetOrCreate(2);
                CCountedPtr<CTestSingleton> copy = p;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(CTestSingleton::sDestroyed.load(), destroyedBefore);
    EXPECT_EQ(Storage::GetState(), 2u);
    anchor.reset();
    EXPECT_EQ(Storage::GetState(), 0u);
}

}  // namespace
