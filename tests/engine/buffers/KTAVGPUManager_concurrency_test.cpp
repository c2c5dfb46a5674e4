/*
 * Lets eight threads ask a separate manager for the same GPU at one moment and checks that the
 * platform made it once and that the threads share the object. A counting platform is installed
 * for the test and the previous one is put back at the end.
 */
#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVGPUPlatformInterface.h"
#include "engine/buffers/testing/KTAVGPUManagerTesting.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The software GPU's own list and GPU objects, counting how many are made.
class CountingMetalPlatform : public KTAVGPUPlatformInterface {
public:
    std::vector<KTAVGPUInfo> GetGPUList() override { return KTAVGPUMetal::EnumerateGPUs(); }
    std::shared_ptr<KTAVGPUInterface> CreateGPU(const KTAVGPUInfo* info) override
    {
        // Counted atomically, as a manager that failed the test could call this from several
        // threads together.
        ++creates;
        return std::make_shared<KTAVGPUMetal>(info);
    }
    std::atomic<int> creates{0};
};

TEST(KTAVGPUManagerConcurrencyTest, EightThreadsRacingForOneGPUOpenItOnce)
{
    MTLSoftwareGPUTesting::UseDefaultDevices();
    CountingMetalPlatform platform;
    KTAVGPUPlatformInterface* previous = KTAVGPUPlatformInterface::Install(&platform);
    auto manager = KTAVGPUManagerTesting::MakeSeparateManager();
    ASSERT_TRUE(manager->Init().Succeeded());

    constexpr int kThreads = 8;
    std::mutex mutex;
    std::condition_variable start;
    int ready = 0;
    std::vector<std::shared_ptr<KTAVGPUInterface>> results(kThreads);
    std::vector<KTAVResult> codes(kThreads, KTAVResult::ErrUnknown);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            {
                // All threads ask at once.
                std::unique_lock<std::mutex> lock(mutex);
                ++ready;
                start.notify_all();
                // The last thread to arrive makes ready 8 and wakes the rest; the predicate covers
                // those woken too early.
                start.wait(lock, [&] { return ready == kThreads; });
            }
            // Each thread writes its own slot in vectors sized beforehand, so no lock is needed.
            codes[i] = manager->GetGPU(0, &results[i]);
        });
    }
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(platform.creates, 1);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(codes[i].Succeeded()) << i;
        EXPECT_EQ(results[i], results[0]) << i;
    }
    manager->Deinit();
    // The GPU objects and the manager go before the local platform is uninstalled.
    results.clear();
    manager.reset();
    MTLSoftwareGPUTesting::WaitUntilIdle();
    KTAVGPUPlatformInterface::Install(previous);
}

} // namespace
