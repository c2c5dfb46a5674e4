/*
 * Runs conversions on several threads at once to check that they share one interop hub and that it
 * goes away with its last user. The first test makes and drops conversions in a loop and compares
 * each output with a picture made beforehand on one thread. The second holds the hub on two
 * threads while the main thread looks at the storage. Both end by expecting the storage to be
 * empty.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "engine/frames/KTAVInteropHubForConversion.h"
#include "tests/engine/frames/EngineFramesTestSupport.h"

namespace {

using namespace enginetest;

using EngineFramesRace = EngineFrameFixture;

// The bytes depend on the seed alone, so a thread that passes its index gets the same input as the
// single-threaded pass that filled expected[t].
KTAVVideoBufferPtr Picture(uint32_t seed)
{
    const KTAVVideoBufferPtr buffer = RAMBuffer(KTAVMakeFourCC("NV12"), 64, 32);
    FillPattern(buffer, seed);
    return buffer;
}

TEST_F(EngineFramesRace, EightThreadsConvertWhileTheHubComesAndGoes)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 12;
    // The expected pictures, from one conversion alone.
    std::vector<std::vector<uint8_t>> expected;
    {
        // The block ends this conversion, and with it the hub, so the threads start from an empty
        // storage.
        auto conversion = MakeConversion();
        for (int t = 0; t < kThreads; ++t) {
            const KTAVVideoBufferPtr output = RAMBuffer(KTAVMakeFourCC("BGRA"), 64, 32);
            ASSERT_TRUE(Convert(*conversion, Picture(t), output, CImageConversionOptions()).Succeeded());
            expected.push_back(Bytes(output, 64 * 32 * 4));
        }
    }
    ASSERT_EQ(UInteropHubStorage::GetState(), 0u);

    std::atomic<int> failures{0};
    std::atomic<int> wrongHub{0};
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const KTAVVideoBufferPtr input = Picture(t);
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                // A new conversion in each round lets the hub lose its last use whenever no other
                // thread holds one, so teardown and rebuild can overlap.
                auto conversion = MakeConversion();
                // The one hub of the process, whichever thread built it.
                if (!conversion->GetHub() ||
                    conversion->GetHub().get() != static_cast<UAbstractHub*>(UInteropHubStorage::GetBlock()->GetObject()))
                    wrongHub.fetch_add(1);
                const KTAVVideoBufferPtr output = RAMBuffer(KTAVMakeFourCC("BGRA"), 64, 32);
                if (!Convert(*conversion, input, output, CImageConversionOptions()).Succeeded() ||
                    Bytes(output, 64 * 32 * 4) != expected[static_cast<size_t>(t)])
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(wrongHub.load(), 0);
    EXPECT_EQ(UInteropHubStorage::GetState(), 0u);
}

TEST_F(EngineFramesRace, TwoThreadsOnAnEmptyStorageBuildOneHub)
{
    const int builds = GetInteropHubForConversionBuildCount();
    UInteropHubPtr hubs[2];
    std::barrier start(2);
    // Three parties: both workers and the main thread. A worker arrives at holding after storing
    // its hub and keeps it until release, so the checks between the two waits see both uses.
    std::barrier holding(3);
    std::barrier release(3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            hubs[t] = GetInteropHubForConversion();
            holding.arrive_and_wait();
            release.arrive_and_wait();
            hubs[t] = nullptr;
        });
    }
    holding.arrive_and_wait();
    EXPECT_TRUE(hubs[0]);
    EXPECT_EQ(hubs[0].get(), hubs[1].get());
    EXPECT_EQ(GetInteropHubForConversionBuildCount(), builds + 1);
    // Two uses.
    EXPECT_EQ(UInteropHubStorage::GetState(), 3u);
    release.arrive_and_wait();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(UInteropHubStorage::GetState(), 0u);
}

}  // namespace
