#include "tests/engine/pipelines/KTAVPipelineRecordersTest.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace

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
