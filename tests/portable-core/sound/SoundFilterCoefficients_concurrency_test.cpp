// Eight threads asking at once for one spec nobody asked for before get one
// constant, built once, for float and for double tables.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"
#include "portable-core/imageconversion/TSpeccedConstant.h"

namespace {

// Starts eight threads, holds them at a gate until each has counted itself in, then lets them ask
// the cache for one spec together and compares the addresses they got. Both tests repeat this for
// phase counts 1001 to 1005, each time a spec this file has not used before, so every round can
// meet the first build.
template <class T>
void ExpectOneConstantForEightThreads(int phases)
{
    using Table = TSpeccedConstant<TResamplingFilterCoefficients<T>>;
    const CResamplingFilterSpec spec{&BlackmanWindow, phases, 7919, 64};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<const void*> got(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (!go.load())
                std::this_thread::yield();
            // Each thread writes only its own element, and the joins put these writes before the
            // reads, so the plain vector needs no lock.
            got[i] = Table::Get(spec).get();
        });
    }
    while (ready.load() < 8)
        std::this_thread::yield();
    go.store(true);
    for (auto& t : threads)
        t.join();
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(got[i], got[0]);
    EXPECT_EQ(Table::Get(spec).get(), got[0]);
}

TEST(SoundFilterCoefficientsConcurrency, EightThreadsBuildOneFloatTable)
{
    for (int phases = 1001; phases < 1006; ++phases)
        ExpectOneConstantForEightThreads<float>(phases);
}

TEST(SoundFilterCoefficientsConcurrency, EightThreadsBuildOneDoubleTable)
{
    for (int phases = 1001; phases < 1006; ++phases)
        ExpectOneConstantForEightThreads<double>(phases);
}

}  // namespace
