#include "engine/queues/KTAVRingBuffer.h"

#include "tests/engine/queues/QueueTestSupport.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace queuetest;

constexpr int64_t kBlockBytes = 7680;  // 20 ms of 48 kHz stereo float

TEST(RingBufferConcurrency, WriterAndConsumerRunTogether)
{
    const KTAVAudioFormat format = StereoFloat48k();
    EnsureRamPool();
    KTAVRingBuffer ring("Capture-Out 1");
    ring.SetBufferSize(4194304);
    ring.Start();

    constexpr int kBlocks = 2000;
    // The consumer's first pull is waited for, not hoped for: the writer
    // stops after its first 100 ms and nothing flushes the ring until then.
    constexpr int64_t kPrimeUs = 100 * kMs;
    std::atomic<bool> writing{true};
    std::atomic<int> pulled{0};
    std::atomic<int> wrongSize{0};
    std::thread writer([&] {
        // Buffers of uneven length, 5 to 25 ms, back to back.
        int64_t time = 1000 * kMs;
        bool primed = false;
        for (int i = 0; i < kBlocks; ++i) {
            const int64_t frames = 240 + (i * 37) % 960;
            const int64_t durationUs = frames * 1000000 / 48000;
            ring.AddBuffer(MakeAudio(time, durationUs, format, frames * 8, uint8_t(i)));
            time += durationUs;
            if (!primed && time - 1000 * kMs >= kPrimeUs) {
                primed = true;
                EXPECT_TRUE(TestWaitUntil([&] { return pulled.load() > 0; }));
            }
        }
        writing = false;
    });

    std::thread consumer([&] {
        int64_t clock = 1000 * kMs;
        while (writing.load()) {
            ring.DropBuffersBefore(KTAVTimestamp(clock));
            KTAVAudioBufferPtr block;
            if (ring.PullAudioBufferForDuration(KTAVTimestamp(clock), &block, KTAVDuration(20 * kMs)).Succeeded()) {
                if (block->GetDataSize() != kBlockBytes)
                    ++wrongSize;
                ++pulled;
                clock += 20 * kMs;
            }
            std::this_thread::yield();
        }
    });

    std::thread configurer([&] {
        (void)TestWaitUntil([&] { return pulled.load() > 0 || !writing.load(); });
        for (int i = 0; writing.load(); ++i) {
            ring.SetVerboseLogging(i % 2 == 0);
            ring.SetPreserveBuffer(i % 3 == 0);
            (void)ring.GetBufferSize();
            (void)ring.GetCapacityDuration();
            if (i % 50 == 0)
                ring.Flush();
            std::this_thread::yield();
        }
    });

    writer.join();
    consumer.join();
    configurer.join();
    EXPECT_GT(pulled.load(), 0);
    EXPECT_EQ(wrongSize.load(), 0);
    ring.Stop();
    EXPECT_EQ(ring.GetBufferSize(), 0);
}

} // namespace
