#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/testing/KTAVTimestampTesting.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/engine/pipelines/KTAVProcessorThreadTest.h"
#include "tests/support/KTAVTestScalerStrategy.h"
#include "tests/support/KTAVTestVideoMixer.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

namespace {

constexpr int64_t kFrame60 = 16667;
constexpr int64_t kFrame30 = 33333;

// A due-time step of one frame at fps: the frame time's fraction of a
// microsecond is carried, so steps are the frame time rounded either way.
bool IsFrameStep(int64_t step, double fps)
{
    return std::abs(static_cast<double>(step) - 1e6 / fps) < 1.0;
}

// One frame, or whole frames where a busy host's late tick was skipped.
bool IsWholeFramesStep(int64_t step, double fps)
{
    const auto frames = std::max<int64_t>(1, std::llround(static_cast<double>(step) * fps / 1e6));
    return IsFrameStep(step / frames, fps);
}

// Width and height from a PNG file's header; {0, 0} when it is none.
std::pair<uint32_t, uint32_t> PNGSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof(header)) || header[1] != 'P' || header[12] != 'I')
        return {0, 0};
    auto read32 = [&header](int at) {
        return static_cast<uint32_t>(header[at]) << 24 | static_cast<uint32_t>(header[at + 1]) << 16
               | static_cast<uint32_t>(header[at + 2]) << 8 | header[at + 3];
    };
    return {read32(16), read32(20)};
}

// The due-time steps of ticks requested before a canvas rate change are
// frames at the old rate, from the tick after the change on frames at the
// new one; whole frames at the tick's rate where a busy host's late ticks
// were skipped.
void ExpectTheRateChangesInTheNextTick(const std::vector<KTAVScriptedSource::Call>& requests,
                                       size_t requestsAtChange, double before, double after)
{
    ASSERT_GT(requests.size(), requestsAtChange + 1);
    for (size_t i = 1; i < requests.size(); ++i) {
        const int64_t step = requests[i].dueUs - requests[i - 1].dueUs;
        EXPECT_TRUE(IsWholeFramesStep(step, i <= requestsAtChange ? before : after)) << "request " << i << ": " << step;
    }
}

class KTAVProcessorVideoThreadTest : public KTAVProcessorThreadTest {
protected:
    std::shared_ptr<KTAVTestVideoMixer> VideoMixer()
    {
        return std::dynamic_pointer_cast<KTAVTestVideoMixer>(mProcessor->GetVideoMixer());
    }
};

TEST_F(KTAVProcessorVideoThreadTest, DueTimesStepOneFrameAndNoPictureIsPulledBeforeItsDeadline)
{
    Start();
    ASSERT_EQ(mProcessor->GetDelayMsec(), 40);
    auto source = AddSource("A", true, false);
    auto sink = AddSink("sink", true, false);
    Run();
    ASSERT_TRUE(source->WaitForCalls(CallKind::PullVideo, 12));
    ASSERT_TRUE(sink->WaitForVideo(12));
    mPipeline->Deinit();

    const auto requests = source->Calls(CallKind::RequestVideo);
    const auto pulls = source->Calls(CallKind::PullVideo);
    ASSERT_GE(pulls.size(), 12u);
    EXPECT_EQ(pulls.front().dueUs, mProcessor->GetStartTime().GetMicroseconds());
    for (size_t i = 0; i < pulls.size(); ++i) {
        EXPECT_EQ(requests[i].dueUs, pulls[i].dueUs);
        EXPECT_EQ(pulls[i].pinIndex, -1);
        EXPECT_GE(pulls[i].nowUs, pulls[i].dueUs + 40000) << "pull " << i;
        if (i > 0) {
            EXPECT_TRUE(IsWholeFramesStep(pulls[i].dueUs - pulls[i - 1].dueUs, 60.0)) << "pull " << i;
        }
    }
    // The due times keep the canvas rate exactly: no fraction is lost.
    const double frames = static_cast<double>(pulls.back().dueUs - pulls.front().dueUs) * 60.0 / 1e6;
    EXPECT_NEAR(frames, std::round(frames), 1e-4);
    // The canvas picture of each tick carries that tick's due time, one frame long.
    const auto pushes = sink->VideoPushes();
    for (size_t i = 0; i < pushes.size(); ++i) {
        EXPECT_EQ(pushes[i].timestampUs, pulls[i].dueUs);
        EXPECT_EQ(pushes[i].durationUs, kFrame60);
        EXPECT_EQ(pushes[i].dueUs, pulls[i].dueUs);
    }
}

// A stall of the whole process: engine time jumps a second while the clock
// threads stand. The ticks it missed are skipped, not caught up in a burst,
// the canvas stays on its grid, and the skip is logged once for each clock.
TEST_F(KTAVProcessorVideoThreadTest, AfterAStallTheMissedTicksAreSkippedNotCaughtUp)
{
    NSLogTestingCapture log;
    KTAVTimestampTesting::SetManualClock(KTAVTimestamp::Now().GetMicroseconds());
    Start();
    auto source = AddSource("A", true, true);
    auto sink = AddSink("sink", true, false);
    Run();
    // Engine time moves in frame steps while the threads keep up, then a
    // second at once, then in frame steps again.
    const auto steps = [&](size_t pulls) {
        for (size_t made = source->Calls(CallKind::PullVideo).size(); made < pulls;) {
            KTAVTimestampTesting::AdvanceManualClock(kFrame60);
            // The next frame only once the clock threads are idle again.
            for (int i = 0; i < 1000 && source->Calls(CallKind::PullVideo).size() == made; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            made = source->Calls(CallKind::PullVideo).size();
        }
    };
    steps(10);
    const int64_t stallStart = KTAVTimestamp::Now().GetMicroseconds();
    KTAVTimestampTesting::AdvanceManualClock(1'000'000);
    const int64_t stallEnd = KTAVTimestamp::Now().GetMicroseconds();
    steps(source->Calls(CallKind::PullVideo).size() + 10);
    mPipeline->Deinit();
    KTAVTimestampTesting::UseRealClock();

    const auto pulls = source->Calls(CallKind::PullVideo);
    const int64_t first = pulls.front().dueUs;
    size_t inStall = 0;
    for (const auto& pull : pulls) {
        const double frames = static_cast<double>(pull.dueUs - first) * 60.0 / 1e6;
        EXPECT_NEAR(frames, std::round(frames), 1e-4) << pull.dueUs;
        inStall += pull.dueUs > stallStart && pull.dueUs + 40000 < stallEnd - kFrame60;
    }
    // At most the tick that was due when the stall began goes out late.
    EXPECT_LE(inStall, 1u);
    const auto messages = log.messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("video ticks missed after a stall") != std::string::npos; }),
              1);
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("audio ticks missed after a stall") != std::string::npos; }),
              1);
}

TEST_F(KTAVProcessorVideoThreadTest, EachVideoSourceFeedsTheMixerInputOfItsPlaceAmongVideoSources)
{
    // A (video and audio), B (audio only), C (video only): B takes no input,
    // and a source whose pull fails still counts.
    struct Case {
        bool aDelivers;
        bool cDelivers;
        std::set<int> inputs;
    };
    for (const Case& c : {Case{true, false, {0}}, Case{false, true, {1}}, Case{true, true, {0, 1}}}) {
        SCOPED_TRACE(testing::Message() << "A " << c.aDelivers << ", C " << c.cDelivers);
        Start();
        auto a = AddSource("A", true, true);
        auto b = AddSource("B", false, true);
        auto cSource = AddSource("C", true, false);
        a->SetVideoPullResult(c.aDelivers ? KTAVResult::Ok : KTAVResult::ErrNoData);
        cSource->SetVideoPullResult(c.cDelivers ? KTAVResult::Ok : KTAVResult::ErrNoData);
        Run();
        ASSERT_TRUE(cSource->WaitForCalls(CallKind::PullVideo, 5));
        auto mixer = VideoMixer();
        mPipeline->Deinit();

        std::set<int> inputs;
        for (const auto& delivery : mixer->Received().Deliveries())
            inputs.insert(delivery.pinIndex);
        EXPECT_EQ(inputs, c.inputs);
        EXPECT_TRUE(b->Calls(CallKind::RequestVideo).empty());
        EXPECT_TRUE(b->Calls(CallKind::PullVideo).empty());
        mPipeline.reset();
    }
}

TEST_F(KTAVProcessorVideoThreadTest, WithoutAcceptingSourceTheSinksGetTheRepeatedPictureOncePerTick)
{
    Start();
    auto source = AddSource("A", true, false);
    auto sink = AddSink("sink", true, false);
    Run();
    ASSERT_TRUE(sink->WaitForVideo(3));
    // From now on the source is paused: it refuses every request.
    source->SetVideoRequestResult(KTAVResult::ErrInvalidState);
    const size_t pullsBefore = source->Calls(CallKind::PullVideo).size();
    const size_t pushesBefore = sink->VideoPushes().size();
    ASSERT_TRUE(sink->WaitForVideo(pushesBefore + 8));
    mPipeline->Deinit();

    // Skip the tick that may have been under way at the switch.
    const auto pushes = sink->VideoPushes();
    EXPECT_LE(source->Calls(CallKind::PullVideo).size(), pullsBefore + 1);
    for (size_t i = pushesBefore + 2; i < pushes.size(); ++i) {
        EXPECT_TRUE(pushes[i].repeated) << "push " << i;
        EXPECT_TRUE(IsWholeFramesStep(pushes[i].timestampUs - pushes[i - 1].timestampUs, 60.0)) << "push " << i;
        // The deadline, then one frame more.
        EXPECT_GE(pushes[i].nowUs, pushes[i].timestampUs + 40000 + kFrame60) << "push " << i;
    }
}

TEST_F(KTAVProcessorVideoThreadTest, ACanvasRateChangeTakesEffectInTheNextTick)
{
    Start();
    auto source = AddSource("A", true, false);
    Run();
    ASSERT_TRUE(source->WaitForCalls(CallKind::RequestVideo, 3));
    KTAVManagerTesting::SetCanvasFramerate(30.0);
    const size_t requestsAtChange = source->Calls(CallKind::RequestVideo).size();
    ASSERT_TRUE(source->WaitForCalls(CallKind::RequestVideo, requestsAtChange + 4));
    mPipeline->Deinit();

    // The steps are 60 fps frames, then (from one tick on) 30 fps frames.
    ExpectTheRateChangesInTheNextTick(source->Calls(CallKind::RequestVideo), requestsAtChange, 60.0, 30.0);
}

TEST_F(KTAVProcessorVideoThreadTest, TheCanvasFollowsTheSourceRateOnceTheSourceKnowsIt)
{
    // No override: the canvas rate is the manager's, from the settings'
    // limit of 60 and the sources' rate.
    KTAVManagerTesting::SetCanvasFramerate(std::nullopt);
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.maxPreviewFramerateFps = 60.0;
    mManager->SetEngineSettings(settings, false, false);
    Start();
    auto source = AddSource("A", true, false);
    // A device without its signal yet reports no rate.
    source->SetVideoFramerate(0.0);
    Run();
    ASSERT_TRUE(source->WaitForCalls(CallKind::RequestVideo, 3));
    source->SetVideoFramerate(30.0);
    const size_t requestsAtChange = source->Calls(CallKind::RequestVideo).size();
    ASSERT_TRUE(source->WaitForCalls(CallKind::RequestVideo, requestsAtChange + 4));
    mPipeline->Deinit();

    // The limit's 60 fps steps, then (from one tick on) the source's 30.
    ExpectTheRateChangesInTheNextTick(source->Calls(CallKind::RequestVideo), requestsAtChange, 60.0, 30.0);
}

TEST_F(KTAVProcessorVideoThreadTest, ACanvasRateThatCannotBeDividedByFallsBackAndTimeMovesOn)
{
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.maxPreviewFramerateFps = 30.0;
    mManager->SetEngineSettings(settings, false, false);
    for (double rate : {0.0, -25.0}) {
        SCOPED_TRACE(rate);
        KTAVManagerTesting::SetCanvasFramerate(rate);
        Start();
        auto source = AddSource("A", true, false);
        Run();
        ASSERT_TRUE(source->WaitForCalls(CallKind::RequestVideo, 4));
        mPipeline->Deinit();
        const auto requests = source->Calls(CallKind::RequestVideo);
        for (size_t i = 1; i < requests.size(); ++i)
            EXPECT_TRUE(IsWholeFramesStep(requests[i].dueUs - requests[i - 1].dueUs, 30.0));
        mPipeline.reset();
    }
}

TEST_F(KTAVProcessorVideoThreadTest, ASnapshotRequestSavesOnePictureAtTheRequestedWidth)
{
    struct Case {
        int32_t maxWidth;
        uint32_t width;
        uint32_t height;
    };
    for (const Case& c : {Case{640, 640, 360}, Case{0, 1920, 1080}, Case{4096, 1920, 1080}}) {
        SCOPED_TRACE(c.maxWidth);
        auto scaler = std::make_shared<KTAVTestScalerStrategy>();
        KTAVScopedScalerFactory factory(scaler);
        const std::string path = mFolder.Path("snapshot-" + std::to_string(c.maxWidth) + ".png");
        Start();
        auto source = AddSource("A", true, false);
        source->SetRealPictures(true);
        mProcessor->RequestSnapshot(path, c.maxWidth);
        Run();
        ASSERT_TRUE(TestWaitUntil([&] { return PNGSize(path).first != 0; }));
        const size_t pulls = source->Calls(CallKind::PullVideo).size();
        ASSERT_TRUE(source->WaitForCalls(CallKind::PullVideo, pulls + 5));
        mPipeline->Deinit();

        EXPECT_EQ(PNGSize(path), std::make_pair(c.width, c.height));
        // Consumed by the first picture: one picture was scaled for it.
        EXPECT_EQ(scaler->GetCalls(), 1);
        mPipeline.reset();
    }
}

TEST_F(KTAVProcessorVideoThreadTest, ASnapshotIsWrittenWhileTheCanvasPictureIsReStamped)
{
    // The source's pictures carry another rate than the canvas, so the tick
    // writes the canvas rate into the picture the snapshot was asked of,
    // while the PNG is being written from it on a thread of its own.
    auto scaler = std::make_shared<KTAVTestScalerStrategy>();
    KTAVScopedScalerFactory factory(scaler);
    const std::string path = mFolder.Path("restamped.png");
    Start();
    auto source = AddSource("A", true, false);
    auto sink = AddSink("sink", true, false);
    source->SetRealPictures(true);
    source->SetRealPictureRate(30.0);
    mProcessor->RequestSnapshot(path, 0);
    Run();
    ASSERT_TRUE(TestWaitUntil([&] { return PNGSize(path).first != 0; }));
    ASSERT_TRUE(sink->WaitForVideo(3));
    mPipeline->Deinit();
    EXPECT_EQ(PNGSize(path), std::make_pair(1920u, 1080u));
    mPipeline.reset();
}

TEST_F(KTAVProcessorVideoThreadTest, ATickUnderWayWhenPausedCompletesItsPullButPushesNothing)
{
    Start();
    auto source = AddSource("A", true, false);
    auto sink = AddSink("sink", true, false);
    source->HoldCall(CallKind::RequestVideo, 4);
    Run();
    ASSERT_TRUE(source->WaitUntilHeld());
    Pause();
    source->ReleaseHold();
    ASSERT_TRUE(source->WaitForCalls(CallKind::PullVideo, 4));
    const int64_t heldDue = source->Calls(CallKind::RequestVideo).back().dueUs;
    // The due time moves on only after the tick's output step.
    ASSERT_TRUE(TestWaitUntil([&] { return mProcessor->GetVideoDueTime().GetMicroseconds() > heldDue; }));
    const int64_t resumedAt = KTAVTimestamp::Now().GetMicroseconds();
    Run();
    ASSERT_TRUE(sink->WaitForVideo(5));
    mPipeline->Deinit();

    for (const auto& push : sink->VideoPushes())
        EXPECT_NE(push.timestampUs, heldDue);
    // While Paused no new tick began.
    for (const auto& request : source->Calls(CallKind::RequestVideo)) {
        if (request.nowUs < resumedAt) {
            EXPECT_LE(request.dueUs, heldDue);
        } else {
            EXPECT_GE(request.dueUs, resumedAt);
        }
    }
}

} // namespace
