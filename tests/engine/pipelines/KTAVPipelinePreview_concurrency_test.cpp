#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/processing/KTAVVideoMixer.h"
#include "tests/engine/pipelines/KTAVPipelinePreviewTest.h"
#include "tests/support/KTAVTestNDISink.h"
#include "tests/support/KTAVTestPreviewSink.h"
#include "tests/support/KTAVTestVideoRenderer.h"
#include "tests/support/KTAVThreadInspection.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr int32_t kNDIBit = 1;
constexpr int64_t kCanvasFrameUs = 16667;

// One 60 fps canvas step: the frame time rounded either way, its fraction
// of a microsecond carried from tick to tick.
bool OneCanvasFrame(int64_t step)
{
    return step == kCanvasFrameUs || step == kCanvasFrameUs - 1;
}
// A step of whole canvas frames (the processor skips the ticks a busy host
// missed): how many, or 0 for any other step. Each due time lies within a
// microsecond of the canvas grid, either side once ticks were skipped, so a
// step lies within two of whole frames.
int64_t CanvasFrames(int64_t step)
{
    const int64_t frames = (step * 60 + 500000) / 1000000;
    return frames >= 1 && std::llabs(step * 60 - frames * 1000000) < 120 ? frames : 0;
}
constexpr int64_t kAudioBlockUs = 20000;

// Hears "Enable Rendering", which every application of settings tells the
// video renderer, and holds the first notification until it is let go.
class KTAVRenderingGate : public KVObserver {
public:
    void UpdateObserver(const std::string&, KTAVPropertyKVPair pair, KVCProperty*) override
    {
        if (pair.key != kKTAVPropEnableRendering)
            return;
        std::unique_lock<std::mutex> lock(mMutex);
        if (++mHeard == 1) {
            mChanged.notify_all();
            mChanged.wait(lock, [&] { return mOpen; });
            mFirstDone = true;
        }
    }

    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mHeard > 0; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    int Heard()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHeard;
    }
    bool FirstDone()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mFirstDone;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mHeard = 0;
    bool mOpen = false;
    bool mFirstDone = false;
};

using KTAVPipelinePreviewConcurrencyTest = KTAVPipelinePreviewTest;

// The last reference to a preview pipeline goes while one configuration task
// runs and another waits: the running one completes, the pipeline is then
// destroyed and the waiting one never runs.
TEST_F(KTAVPipelinePreviewConcurrencyTest, DestroyedWhileAConfigurationTaskRunsAndAnotherWaits)
{
    auto pipeline = std::make_shared<KTAVPipelinePreview>(Params(0, 0));
    pipeline->SetGPU(GPU());
    ASSERT_TRUE(pipeline->InitPipeline(true).Succeeded());
    auto renderer = FindSink<KTAVTestVideoRenderer>(3, pipeline);
    ASSERT_TRUE(renderer);
    auto processor = pipeline->GetProcessor();
    KTAVRenderingGate gate;
    renderer->AddPropertyObserver(KVOItem::FromPointer(&gate), kKTAVPropEnableRendering);

    KTAVEngineSettings first = pipeline->GetSettings();
    first.liveCommentaryAudioGain = 2.0;
    KTAVEngineSettings second = first;
    second.liveCommentaryAudioGain = 3.0;
    pipeline->UpdateConfigurationDispatched(first);
    ASSERT_TRUE(gate.WaitUntilHeld());
    pipeline->UpdateConfigurationDispatched(second);

    std::weak_ptr<KTAVPipelinePreview> weak = pipeline;
    std::thread releaser([last = std::move(pipeline)]() mutable { last.reset(); });
    releaser.join();
    // The running task holds the pipeline; nothing of it is gone yet.
    EXPECT_FALSE(weak.expired());
    EXPECT_TRUE(renderer->IsInitialized());
    EXPECT_FALSE(gate.FirstDone());

    gate.Open();
    ASSERT_TRUE(TestWaitUntil([&] { return weak.expired() && KTAVCountThreadsNamed("config.KTAVPipe") == 0; }));
    EXPECT_TRUE(gate.FirstDone());
    EXPECT_EQ(gate.Heard(), 1) << "the waiting task ran";
    EXPECT_FALSE(renderer->IsInitialized());
    EXPECT_FALSE(processor->IsInitialized());
    EXPECT_TRUE(mManager->GetAllUnits().empty());
    renderer->RemovePropertyObserver(KVOItem::FromPointer(&gate), kKTAVPropEnableRendering);
}

// The road on test signals: the real A/V test generator as main source, the
// real processor and video mixer, and the NDI sink stand-in as output. A
// frame-rate change meanwhile pauses and resumes the pipeline; then the
// test picture is muted for a while, and the mixer repeats its last frame.
TEST_F(KTAVPipelinePreviewConcurrencyTest, TestGeneratorReachesTheNDISinkAcrossASettingsChange)
{
    const KTAVScopedUnitType videoMixer =
        KTAVScopedUnitType::Filter(4, [](const KTAVFilterCreationDescriptor& descriptor) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVVideoMixer>(descriptor));
        });
    auto pipeline = MakePreview(Params(1, kNDIBit));
    ASSERT_TRUE(std::dynamic_pointer_cast<KTAVVideoMixer>(pipeline->GetProcessor()->GetVideoMixer()));
    auto ndi = FindSink<KTAVTestNDISink>(8, pipeline);
    auto previewSink = FindSink<KTAVTestPreviewSink>(1, pipeline);
    ASSERT_TRUE(ndi && previewSink);
    auto log = std::make_shared<KTAVTestEventLog>();
    previewSink->SetEventLog(log);
    std::weak_ptr<KTAVProcessor> processor = pipeline->GetProcessor();
    ndi->SetDueTimeProbes(
        [processor] {
            auto locked = processor.lock();
            return locked ? locked->GetVideoDueTime().GetMicroseconds() : -1;
        },
        [processor] {
            auto locked = processor.lock();
            return locked ? locked->GetAudioDueTime().GetMicroseconds() : -1;
        });

    // As the engine manager starts a preview: settings, then Running.
    const KTAVEngineSettings settings = mManager->GetEngineSettings();
    pipeline->ApplyConfiguration(settings);
    EXPECT_EQ(ndi->GetMaximumResolution(),
              (KTCSizeInteger{settings.corvane.maxResolutionWidth, settings.corvane.maxResolutionHeight}));
    EXPECT_EQ(ndi->GetMaximumFrameRate(), settings.corvane.maxFramerateFps);
    // A small test signal, cheap to draw and mix under the sanitizers.
    {
        KTAVUnitPtr source;
        ASSERT_TRUE(mManager->FindSource(1, 0, source, pipeline).Succeeded());
        source->SetSizeProperty(kKTAVPropTestSignalVideoSize, KTCSizeInteger{640, 360});
    }
    ASSERT_TRUE(pipeline->SetUnitState(KTAVUnitStateRunning).Succeeded());

    // One second, the change, another second.
    ASSERT_TRUE(ndi->WaitForVideo(60));
    ASSERT_TRUE(ndi->WaitForAudio(50));
    const size_t videoBefore = ndi->VideoPushes().size();
    const size_t audioBefore = ndi->AudioPushes().size();
    KTAVEngineSettings changed = settings;
    changed.maxPreviewFramerateFps = 50.0;
    log->Clear();
    pipeline->ApplyConfiguration(changed);
    EXPECT_EQ(log->Events(), (std::vector<std::string>{"KTAVSinkPreview:Paused", "KTAVSinkPreview:Running"}));
    EXPECT_EQ(pipeline->GetUnitState(), KTAVUnitStateRunning);
    ASSERT_TRUE(ndi->WaitForVideo(videoBefore + 60));
    ASSERT_TRUE(ndi->WaitForAudio(audioBefore + 50));

    // Half a second without pictures, then pictures again.
    KTAVUnitPtr generator;
    ASSERT_TRUE(mManager->FindSource(1, 0, generator, pipeline).Succeeded());
    const size_t videoUnmuted = ndi->VideoPushes().size();
    generator->SetBoolProperty(kKTAVPropSourceMuteVideo, true);
    // Pictures already on their way still arrive, on a loaded machine among
    // repeats of late ticks; then the mixer repeats, tick after tick.
    constexpr size_t kMutedRun = 30;
    size_t runStart = 0;
    ASSERT_TRUE(TestWaitUntil([&] {
        const auto pushes = ndi->VideoPushes();
        size_t run = 0;
        for (size_t i = videoUnmuted; i < pushes.size(); ++i) {
            run = pushes[i].buffer->IsRepeated() ? run + 1 : 0;
            if (run == kMutedRun) {
                runStart = i + 1 - run;
                return true;
            }
        }
        return false;
    }));
    const size_t videoMuted = runStart + kMutedRun;
    generator->SetBoolProperty(kKTAVPropSourceMuteVideo, false);
    // A fresh picture after the muted run, wherever it lies: a busy source
    // sends few, each soon followed by repeats.
    ASSERT_TRUE(TestWaitUntil([&] {
        const auto pushes = ndi->VideoPushes();
        return pushes.size() > videoMuted
            && std::any_of(pushes.begin() + static_cast<std::ptrdiff_t>(videoMuted), pushes.end(),
                           [](const auto& push) { return !push.buffer->IsRepeated(); });
    }));
    pipeline->Deinit();

    // While muted: repeats of the last picture, each stamped with its tick,
    // so one canvas frame apart (but where the processor skipped a tick).
    const auto all = ndi->VideoPushes();
    size_t repeats = 0;
    size_t repeatsOneFrameApart = 0;
    for (size_t i = runStart; i < videoMuted; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].timestampUs, all[i].dueUs);
        ++repeats;
        if (all[i - 1].buffer->IsRepeated() && OneCanvasFrame(all[i].dueUs - all[i - 1].dueUs))
            repeatsOneFrameApart += OneCanvasFrame(all[i].timestampUs - all[i - 1].timestampUs) ? 1 : 0;
    }
    EXPECT_GE(repeatsOneFrameApart * 2, repeats) << repeatsOneFrameApart << " of " << repeats;

    // One picture per canvas tick, ticks whole canvas frames apart within a
    // run (one, but where the processor skipped ticks it missed); the
    // pictures' stamps rise and, but for the ones the processor dropped as
    // late or sent again, lie one canvas frame apart.
    const auto pictures = ndi->VideoPushes();
    ASSERT_GE(pictures.size(), 120u);
    size_t oneFrameApart = 0;
    for (size_t i = 1; i < videoUnmuted; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(std::dynamic_pointer_cast<KTAVVideoBuffer>(pictures[i].buffer));
        EXPECT_GT(pictures[i].timestampUs, pictures[i - 1].timestampUs);
        EXPECT_GT(pictures[i].dueUs, pictures[i - 1].dueUs);
        if (i < videoBefore) {
            EXPECT_GE(CanvasFrames(pictures[i].dueUs - pictures[i - 1].dueUs), 1);
            oneFrameApart += OneCanvasFrame(pictures[i].timestampUs - pictures[i - 1].timestampUs) ? 1 : 0;
        }
    }
    EXPECT_GE(oneFrameApart * 2, videoBefore) << oneFrameApart << " of " << videoBefore;

    const auto blocks = ndi->AudioPushes();
    ASSERT_GE(blocks.size(), 100u);
    for (size_t i = 1; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        auto block = std::dynamic_pointer_cast<KTAVAudioBuffer>(blocks[i].buffer);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->GetSampleCount(), 960 * 2);
        EXPECT_GT(blocks[i].timestampUs, blocks[i - 1].timestampUs);
        // Whole blocks apart: one, but where a stall of the host made the
        // processor skip blocks it missed.
        if (i < audioBefore) {
            EXPECT_EQ((blocks[i].timestampUs - blocks[i - 1].timestampUs) % kAudioBlockUs, 0);
        }
    }
}

} // namespace
