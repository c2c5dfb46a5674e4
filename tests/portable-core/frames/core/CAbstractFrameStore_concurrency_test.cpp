/*
 * Stresses one frame store from eight threads that take two frames per round and give them back,
 * sometimes through a different thread. Workers count problems in an atomic, and the pool totals
 * are compared once all have joined.
 */
#include "portable-core/frames/core/CAbstractFrameStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/frames/CTestFrame.h"
#include "tests/support/frames/CTestFrameDevice.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

TEST(FrameStoreConcurrencyTest, EightThreadsTakeAndReturnFrames)
{
    CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice(kFrameTypeMemoryBuffer));
    CCountedPtr<CAbstractFrameStore> store(
        new CAbstractFrameStore(CAbstractFrameDevicePtr(device.get()), MakeTestSpec(kFrameTypeMemoryBuffer), "P"));
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                CAbstractFramePtr a = store->AcquireFrame(true);
                CAbstractFramePtr b = store->AcquireFrame(true);
                // Both frames are held at once, so equal pointers would mean the store had handed
                // one frame to two holders.
                if (!a || !b || a == b || a->GetStore().get() != store.get())
                    ++failures;
                // Now and then a frame goes back on another thread than the
                // one that took it.
                if (i % 100 == 0)
                    std::thread([frame = std::move(b)]() mutable { frame.reset(); }).join();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(store->GetLiveCount(), device->mFramesMade.load());
    EXPECT_EQ(store->GetFreeCount(), store->GetLiveCount());
    // Each thread holds at most two frames at a time, so reuse should keep the pool within 2 * 8 =
    // 16 frames over all 16000 rounds.
    EXPECT_LE(store->GetLiveCount(), 2 * kThreads);
    const int live = CTestFrame::LiveCount();
    store.reset();
    // The device outlives the store, so its count of frames made is still readable here.
    EXPECT_EQ(CTestFrame::LiveCount(), live - device->mFramesMade.load());
}

}  // namespace
