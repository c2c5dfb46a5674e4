/*
 * Runs eight threads against one shared store, each taking a frame, mapping it, writing to both
 * planes and letting it go. The threads only count failures; the main thread checks the totals and
 * the pool after joining them.
 */
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferPoolStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "tests/portable-core/frames/corevideo/CoreVideoTestSupport.h"

namespace {

using namespace corevideotest;

TEST(CCoreVideoPixelBufferPoolStoreConcurrency, EightThreadsTakeMapAndRelease)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    const CCoreVideoPixelBufferPoolStorePtr store(
        new CCoreVideoPixelBufferPoolStore(MakeDevice(), MakeSpec(MakeTraits(k420SemiPlanarUV, 64, 32))));
    CVPixelBufferPoolRef pool = store->GetPool();
    // Atomic because all the threads add to them without a lock.
    std::atomic<int> failures{0};
    std::atomic<int> lockedAfterUnmap{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                CAbstractFramePtr frame = store->AcquireFrame(true);
                auto* cv = dynamic_cast<CCoreVideoPixelBufferFrame*>(frame.get());
                if (!cv) {
                    ++failures;
                    continue;
                }
                AFResult result = -1;
                {
                    // Leaving this scope unmaps the frame, also through the continue, while the
                    // frame itself lives until the round ends.
                    CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeReadWrite, NoxRelativeTimeout(-1), &result);
                    if (result != 0 || !lock.mBuffer.mPlanes[1]) {
                        ++failures;
                        continue;
                    }
                    lock.mBuffer.mPlanes[0][0] = static_cast<uint8_t>(t);
                    lock.mBuffer.mPlanes[1][0] = static_cast<uint8_t>(round);
                }
                // The frame is still held here, so no other thread can have been given this buffer
                // and locked it.
                if (CVPixelBufferTesting::GetLockCount(cv->GetPixelBuffer()) != 0)
                    ++lockedAfterUnmap;
            }
        });
    }
    // Joining first makes the counts final and ensures that the threads have dropped their frames.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(lockedAfterUnmap.load(), 0);
    EXPECT_EQ(store->GetLiveCount(), 0);
    EXPECT_EQ(store->GetFreeCount(), 0);
    EXPECT_EQ(CVPixelBufferTesting::GetPoolLiveCount(pool), 0);
    // At most one buffer per thread was ever made; the rest were reused.
    EXPECT_GE(CVPixelBufferTesting::GetPoolAllocationCount(pool), 1);
    // A thread holds one frame at a time, so the 1600 takes need at most eight buffers at once.
    EXPECT_LE(CVPixelBufferTesting::GetPoolAllocationCount(pool), kThreads);
}

}  // namespace
