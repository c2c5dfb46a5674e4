/*
 * Runs two drawing threads, one layout thread and one download thread against a single Metal GPU
 * object and its layer. The two NV12 frames are uploaded before any thread starts, and the threads
 * report only through two atomic counters. The expectations are read after the joins and after the
 * software GPU has gone idle.
 */
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/sinks/metallayer/KTAVMetalLayer.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "platform/quartzcore/testing/CAMetalLayerTesting.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Fills a RAM picture with one gray and uploads it. The upload's result is not looked at here, so
// the caller has to test the returned pointer for null.
KTAVMediaBufferPtr GPUFrame(uint8_t gray)
{
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(64, 36), KTAVMakeFourCC("NV12"), 709, 60.0);
    auto ram = KTAVVideoBuffer::GetVideoBuffer_RAM("test", format, 0, false);
    ram->FillWithColor(gray, gray, gray, 255);
    KTAVMediaBufferPtr gpu;
    ram->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &gpu);
    return gpu;
}

// Draws from two delivery threads while the layer is laid out and the frames
// are downloaded by readers: every draw that was committed is presented, and
// the last frame is one of those drawn.
TEST(KTAVGPUMetalConcurrencyTest, DrawsLayoutsAndDownloadsRunSideBySide)
{
    KTAVSoftwareGPUEnvironment environment;
    auto gpu = environment.GetGPU();
    ASSERT_TRUE(gpu);
    auto layer = gpu->GetLayer();
    layer->setFrame(CGRectMake(0, 0, 32, 18));
    std::vector<KTAVMediaBufferPtr> frames = {GPUFrame(10), GPUFrame(200)};
    ASSERT_TRUE(frames[0] && frames[1]);

    constexpr int kRounds = 40;
    std::atomic<int> drawn{0};
    std::atomic<int> downloads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // The index is captured by value because the loop changes it while the thread runs.
        // Everything captured by reference outlives the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
                drawn += gpu->RenderFrame(frames[t]).IsCode(KTAVResult::Ok) ? 1 : 0;
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i)
            layer->layoutSublayers();
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            KTAVMediaBufferPtr copy;
            // With i % 2 the 40 rounds split into 20 downloads of each frame, so both drawing
            // threads share their frame with this reader.
            if (std::dynamic_pointer_cast<KTAVVideoBuffer>(frames[i % 2])->CopyToRAM(-1, &copy).Succeeded())
                ++downloads;
        }
    });
    for (auto& thread : threads)
        thread.join();
    MTLSoftwareGPUTesting::WaitUntilIdle();

    EXPECT_EQ(drawn, 2 * kRounds);
    EXPECT_EQ(downloads, kRounds);
    // The layout redraws add to the presents, never fewer than the draws.
    EXPECT_GE(CAMetalLayerTesting::GetPresentCount(*layer), static_cast<uint64_t>(drawn.load()));
    const KTAVMediaBufferPtr last = gpu->GetLastFrame();
    EXPECT_TRUE(last == frames[0] || last == frames[1]);
}

} // namespace
