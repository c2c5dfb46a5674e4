/*
 * Checks that the shared cache behind TSpeccedConstant::Get keeps one object per spec while
 * threads compete for it. A latch holds the threads until all have started, so that their calls
 * overlap, and results are compared by address. The cache outlives a single test, so the first
 * test measures its count against a starting value.
 */
#include "portable-core/imageconversion/TSpeccedConstant.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"

namespace {

using ShortCache = TSpeccedConstant<TResamplingFilterCoefficients<short>>;

// Eight threads ask at once for a spec nobody asked for before: the table is
// built once, and all get the same object.
TEST(TSpeccedConstantConcurrency, EightThreadsAskingForOneNewSpecBuildItOnce)
{
    ShortCache::Get({&HannWindow, 1, 1, 2});  // the cache exists
    const int32_t before = ShortCache::GetCache()->GetCount();
    for (int round = 0; round < 20; ++round) {
        // The phase count changes with the round, so the spec is new each time and the count must
        // rise by exactly one.
        const CResamplingFilterSpec spec{&HannWindow, 1000 + round, 1999, 8};
        constexpr int kThreads = 8;
        std::latch start(kThreads);
        std::vector<const ShortCache*> got(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                // Each thread writes its own element, read only after the joins. The raw pointer
                // stays valid because the cache keeps its reference.
                got[i] = ShortCache::Get(spec).get();
            });
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 1; i < kThreads; ++i)
            EXPECT_EQ(got[i], got[0]) << "round " << round;
        EXPECT_EQ(ShortCache::GetCache()->GetCount(), before + round + 1);
    }
}

// Readers look specs up without a lock while writers insert new ones and
// the table grows under them.
TEST(TSpeccedConstantConcurrency, LookupsDuringInsertsAndGrowth)
{
    using FloatCache = TSpeccedConstant<TResamplingFilterCoefficients<float>>;
    const CResamplingFilterSpec known{&HammingWindow, 3, 2, 4};
    const FloatCache* expected = FloatCache::Get(known).get();
    constexpr int kWriters = 4;
    constexpr int kSpecsPerWriter = 30;
    std::latch start(kWriters + 2);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            start.arrive_and_wait();
            // Writer w covers phases 30w + 1 to 30w + 30, so the four never share a spec and
            // together insert 1 to 120.
            for (int i = 0; i < kSpecsPerWriter; ++i)
                FloatCache::Get({&BlackmanWindow, 1 + w * kSpecsPerWriter + i, 7, 2});
        });
    // Atomic because both readers may set it at once.
    std::atomic<bool> mismatch{false};
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < 2000; ++i)
                if (FloatCache::Get(known).get() != expected)
                    mismatch = true;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(mismatch);
    for (int s = 1; s <= kWriters * kSpecsPerWriter; ++s)
        EXPECT_TRUE(FloatCache::GetCache()->Find({&BlackmanWindow, s, 7, 2})) << s;
    // A lower bound, as 120 specs and the known one also exceed the limit of 76 that goes with 769
    // slots.
    EXPECT_GE(FloatCache::GetCache()->GetCapacity(), 769);
}

}  // namespace
