#include "tests/engine/sinks/KTAVSinkNDITest.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/TestWaitUntil.h"

#include <atomic>
#include <thread>

namespace {

using KTAVSinkNDIConcurrencyTest = KTAVSinkNDITest;

// Pictures through the video pin's worker, the converter's and the
// scaler's, sound through
// the audio pin's worker and placeholders from a third thread: the runtime
// never sees two calls at once, although each send lingers.
TEST_F(KTAVSinkNDIConcurrencyTest, SendsFromEveryThreadNeverOverlap)
{
    KTAVSoftwareGPUEnvironment gpus;
    MakeSink();
    mSink->SetSizeProperty(kKTAVPropCorvaneMaximumResolution, KTCSizeInteger{64, 32});
    mSink->SetIntProperty(kKTAVPropCorvanePlaceholderBitmapWidth, 16);
    mSink->SetIntProperty(kKTAVPropCorvanePlaceholderBitmapHeight, 16);
    mRuntime.SetSendDelayMicroseconds(200);

    std::atomic<bool> stop{false};
    std::thread video([&] {
        for (int64_t i = 0; !stop.load(); ++i) {
            // Every third picture is too tall and goes through the scaler,
            // every fourth lies on the GPU and comes down through the converter.
            KTAVMediaBufferPtr picture = i % 3 == 0 ? Picture("NV12", 128, 64, 60.0, i * 16683)
                                                    : Picture(i % 3 == 1 ? "YUY2" : "NV12", 64, 32, 60.0, i * 16683);
            if (i % 4 == 0) {
                KTAVMediaBufferPtr onGPU;
                if (std::dynamic_pointer_cast<KTAVVideoBuffer>(picture)
                        ->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &onGPU)
                        .Succeeded())
                    picture = onGPU;
            }
            mSink->PushVideoBuffer(picture);
            std::this_thread::yield();
        }
    });
    std::thread audio([&] {
        for (int64_t i = 0; !stop.load(); ++i) {
            mSink->PushAudioBuffer(Block(960, 2, i * 20000));
            std::this_thread::yield();
        }
    });
    std::thread placeholder([&] {
        for (uint8_t i = 0; !stop.load(); ++i)
            mSink->SetPlaceholderRGBABitmap(std::vector<uint8_t>(16 * 16 * 4, i));
    });

    const bool flowed = TestWaitUntil([&] {
        const ndisim_counts counts = mRuntime.Counts();
        return counts.videos >= 300 && counts.audios >= 100;
    });
    stop.store(true);
    video.join();
    audio.join();
    placeholder.join();
    mSink->Deinit();

    EXPECT_TRUE(flowed);
    const ndisim_counts counts = mRuntime.Counts();
    EXPECT_EQ(counts.overlaps, 0);
    EXPECT_EQ(counts.rejected, 0) << mRuntime.LastError();
    EXPECT_EQ(counts.live_senders, 0);
}

} // namespace
