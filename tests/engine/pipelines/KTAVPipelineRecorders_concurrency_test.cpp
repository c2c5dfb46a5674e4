#include "tests/engine/pipelines/KTAVPipelineRecordersTest.h"
#include "tests/support/KTAVThreadInspection.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

using namespace recorders_test;

namespace {

// Counts the recording-settings changes the configuration queue has applied.
class CountingPipeline : public KTAVPipelinePreview {
public:
    using KTAVPipelinePreview::KTAVPipelinePreview;
    void ApplyConfigurationRecording(const KTAVEngineSettings& settings, bool flag) override
    {
        KTAVPipelinePreview::ApplyConfigurationRecording(settings, flag);
        ++applied;
    }
    std::atomic<int> applied{0};
};

// An encoder stand-in that holds the first buffer it takes at a gate, so
// that what follows stays queued on its threaded input pin, and then hands
// every buffer on to its output pin 0, as an encoder hands on what it made.
template <class Encoder>
class GatedEncoder : public Encoder {
public:
    using Encoder::Encoder;
    void Open() { std::call_once(mOpened, [this] { mGate.set_value(); }); }

protected:
    void OnBuffer(const std::shared_ptr<KTAVUnitInputPin>&, int, const KTAVMediaBufferPtr& buffer) override
    {
        mGateOpen.wait();
        this->WriteBufferToOutputPin(0, buffer);
    }

private:
    std::promise<void> mGate;
    std::shared_future<void> mGateOpen = mGate.get_future().share();
    std::once_flag mOpened;
};

using GatedVideoEncoder = GatedEncoder<KTAVTestVideoEncoder>;
using GatedAACEncoder = GatedEncoder<FakeAACEncoder>;

} // namespace

// Encoders taken down while they still hold queued input, by the
// recording's removal and by a settings change that replaces the video
// encoder: all of it reaches the recorder first. An encoder's gate opens
// once it has left the processor and the taking down either waits for it
// or has already gone on without it.
TEST_F(KTAVPipelineRecordersTest, EncodersTakenDownHandOnWhatTheyHadQueued)
{
    struct Case {
        const char* what;
        bool aacTakenDown;
        std::function<void(KTAVPipelinePreview&, const std::string&)> takeDown;
    };
    const Case cases[] = {
        {"the recording removed", true,
         [](KTAVPipelinePreview& pipeline, const std::string& id) { pipeline.RemoveRecorder(id); }},
        {"the video encoder replaced", false,
         [](KTAVPipelinePreview& pipeline, const std::string&) {
             KTAVEngineSettings settings = pipeline.GetSettings();
             settings.videoEncoder.mGPUID = 7;
             pipeline.ApplyConfigurationRecording(settings, false);
         }},
    };
    KTAVScopedUnitType videoType = RegisterVideoEncoder<GatedVideoEncoder>();
    KTAVScopedUnitType aacType = KTAVScopedUnitType::Filter(kAACFilterType, [](const KTAVFilterCreationDescriptor& d) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<GatedAACEncoder>(d));
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pipeline = MakeRecordingPipeline();
        std::string id;
        ASSERT_TRUE(pipeline->AddRecorder({}, 1, 1, id, -1).Succeeded());
        const auto recorder = Recorder(pipeline, id);
        KTAVUnitPtr video;
        KTAVUnitPtr aac;
        ASSERT_TRUE(recorder && FindRecordingEncoders(pipeline, id, &video, &aac));
        auto gatedVideo = std::dynamic_pointer_cast<GatedVideoEncoder>(video);
        auto gatedAAC = std::dynamic_pointer_cast<GatedAACEncoder>(aac);
        ASSERT_TRUE(gatedVideo && gatedAAC);

        // What the processor pushed last: the first buffer of each waits at
        // the gate, the others in the input queue.
        constexpr size_t kPushed = 5;
        for (size_t i = 0; i < kPushed; ++i) {
            const auto at = static_cast<int64_t>(i);
            ASSERT_TRUE(video->WriteBufferToInputPin(0, KTAVTestVideoFrame::Make(at, at * 33333)).Succeeded());
            ASSERT_TRUE(aac->WriteBufferToInputPin(0, KTAVMakeTestAudioBlock(at * 20000, 20000)).Succeeded());
        }
        ASSERT_TRUE(gatedVideo->Received().WaitFor(1));
        ASSERT_TRUE(gatedAAC->Received().WaitFor(1));
        if (!c.aacTakenDown)
            gatedAAC->Open();

        const auto processor = pipeline->GetProcessor();
        auto pushedBy = [&processor](const KTAVUnitPtr& unit) {
            const auto push = std::dynamic_pointer_cast<KTAVUnitPushInterface>(unit);
            for (const auto& list : {processor->GetVideoSinks(), processor->GetAudioSinks()})
                if (std::find(list.begin(), list.end(), push) != list.end())
                    return true;
            return false;
        };
        std::atomic<pid_t> taker{0};
        std::thread takingDown([&] {
            taker = gettid();
            c.takeDown(*pipeline, id);
        });
        bool videoOpen = false;
        bool aacOpen = !c.aacTakenDown;
        while (!videoOpen || !aacOpen) {
            const bool waiting = taker.load() != 0 && KTAVThreadState(taker.load()) == 'S';
            if (!videoOpen && !pushedBy(video) && (waiting || !video->GetOutputPin(0))) {
                gatedVideo->Open();
                videoOpen = true;
            }
            if (!aacOpen && !pushedBy(aac) && (waiting || !aac->GetOutputPin(0))) {
                gatedAAC->Open();
                aacOpen = true;
            }
            std::this_thread::yield();
        }
        takingDown.join();

        EXPECT_TRUE(recorder->Received().WaitFor(2 * kPushed));
        EXPECT_EQ(CountOn(recorder->Received(), 0), kPushed);
        EXPECT_EQ(CountOn(recorder->Received(), 1), kPushed);
        EXPECT_FALSE(IsRegistered(video));
        EXPECT_EQ(IsRegistered(aac), !c.aacTakenDown);
        pipeline->RemoveRecorder(id);
    }
}

// Recording settings applied on the configuration queue, in place and by
// replacing the video encoders, while another thread starts and stops
// recordings: every start succeeds and, once all is done, nothing of the
// recordings is left.
TEST_F(KTAVPipelineRecordersTest, RecordingSettingsOnTheQueueWhileRecordersComeAndGo)
{
    constexpr int kChanges = 24;
    constexpr int kRecordings = 12;
    auto pipeline = MakeRecordingPipeline<CountingPipeline>();
    ASSERT_TRUE(pipeline->SetUnitState(KTAVUnitStateRunning).Succeeded());
    const PipelineSnapshot before = Snapshot(pipeline);
    // The pipeline's first settings already went through it once.
    const int appliedBefore = pipeline->applied.load();

    std::atomic<int> failedStarts{0};
    std::string lastFailure;
    std::thread recordings([&] {
        for (int i = 0; i < kRecordings; ++i) {
            std::string main;
            std::string sub;
            const KTAVResult mainResult = pipeline->AddRecorder({}, 1, 1, main, -1);
            const KTAVResult subResult = pipeline->AddRecorder({}, 2, 1, sub, -1);
            if (!mainResult.Succeeded() || !subResult.Succeeded()) {
                ++failedStarts;
                lastFailure = std::to_string(mainResult.GetCode()) + "/" + std::to_string(subResult.GetCode());
            }
            pipeline->RemoveRecorder(sub);
            pipeline->RemoveRecorder(main);
        }
    });

    KTAVEngineSettings settings = pipeline->GetSettings();
    for (int i = 0; i < kChanges; ++i) {
        // Even changes keep the selection (in place), odd ones move the GPU.
        if (i % 2 == 0)
            settings.recording.mRecordingQuality = 0.3 + 0.01 * i;
        else
            settings.videoEncoder.mGPUID = static_cast<uint64_t>(i);
        pipeline->UpdateConfigurationRecordingDispatched(settings, false);
    }
    recordings.join();
    ASSERT_TRUE(TestWaitUntil([&] { return pipeline->applied.load() == appliedBefore + kChanges; }));

    EXPECT_EQ(failedStarts.load(), 0) << lastFailure;
    EXPECT_TRUE(Snapshot(pipeline) == before);
    EXPECT_TRUE(pipeline->GetRecordings().empty());
    KTAVUnitPtr any;
    EXPECT_FALSE(mManager->FindSink(kRecorderSinkType, any, pipeline, "").Succeeded());
}
