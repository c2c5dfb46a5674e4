// Canvas reads on a video thread while another thread changes the settings.

#include "tests/engine/manager/KTAVManagerTest.h"
#include "tests/support/KTAVTestPipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class KTAVCanvasSourcePipeline final : public KTAVTestPipeline {
public:
    KTAVCanvasSourcePipeline() : KTAVTestPipeline(1) {}
    KTCSizeInteger GetMaxSourceResolution() const override { return {1920, 1080}; }
    double GetMaxSourceFramerate() const override { return 50.0; }
};

} // namespace

using KTAVManagerCanvasConcurrencyTest = KTAVManagerTest;

TEST_F(KTAVManagerCanvasConcurrencyTest, CanvasTicksReadCleanlyWhileTheSettingsChange)
{
    auto preview = std::make_shared<KTAVCanvasSourcePipeline>();
    mManager->AddPipeline(preview);
    constexpr int kChanges = 200;
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::atomic<int> ticks{0};

    // The video thread: a rate and a size per tick, until the changes end.
    std::thread video([&] {
        while (!done.load()) {
            const double rate = mManager->GetCanvasFramerate(preview, false);
            const KTCSizeInteger size = mManager->GetCanvasSize(preview);
            if (rate != 30.0 && rate != 50.0)
                ++unexpected;
            if (!((size.width == 1280 && size.height == 720) || (size.width == 1920 && size.height == 1080)))
                ++unexpected;
            mManager->GetCanvasFormat();
            ++ticks;
        }
    });
    // The limits swing between below and above the source; each change waits
    // for a tick of the video thread, so ticks and changes interleave.
    for (int i = 0; i < kChanges; ++i) {
        const int seen = ticks.load();
        while (ticks.load() == seen)
            std::this_thread::yield();
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.maxPreviewFramerateFps = i % 2 == 0 ? 30.0 : 60.0;
        settings.maxPreviewResolution = i % 2 == 0 ? KTCSizeInteger{1280, 720} : KTCSizeInteger{3840, 2160};
        mManager->SetEngineSettings(settings, false, false);
        mManager->GetAvailableVideoEncoders();
    }
    done.store(true);
    video.join();

    EXPECT_EQ(unexpected.load(), 0);
    EXPECT_GE(ticks.load(), kChanges);
    // Once the settings rest, the stored canvas follows them.
    EXPECT_DOUBLE_EQ(mManager->GetCanvasFramerate(preview, false), 50.0);
    mManager->GetCanvasSize(preview);
    const KTAVVideoFormat stored = mManager->GetCanvasFormat();
    EXPECT_EQ(stored.mWidth, 1920);
    EXPECT_EQ(stored.mStride, 1920);
    EXPECT_TRUE(stored.mFrameRate == 50.0);
    mManager->RemovePipeline(preview);
}
