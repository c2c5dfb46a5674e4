#include "engine/pipelines/KTAVPipelineChainBuilders.h"
#include "engine/pipelines/KTAVPipelineEncoderSelection.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "tests/engine/pipelines/KTAVPipelineTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Encoder type numbers as the functions under test take them. Type 5 stands apart: its
// configuration follows the source signal instead of the canvas, and it can be updated without an
// initialised pipeline.
constexpr int32_t kX264 = 1;
constexpr int32_t kIntel = 2;
constexpr int32_t kDeviceEncoder = 5;
constexpr int32_t kVideoToolbox = 6;

// Some fields start with values the rules must replace, so a skipped rule shows up: compression 2
// has to become 1 and the 4:3 aspect has to become 16:9. Primaries 2020 and range 1 change only
// when there is a main source. The GOP length stays 30 unless the rule for large, fast pictures
// shortens it.
KTAVVideoEncoderConfiguration Request(int32_t width, int32_t height, double fps)
{
    KTAVVideoEncoderConfiguration configuration;
    configuration.mWidth = width;
    configuration.mHeight = height;
    configuration.mFramerateFps = fps;
    configuration.mCompression = 2;
    configuration.mAspectWidth = 4;
    configuration.mAspectHeight = 3;
    configuration.mGOPLength = 30;
    configuration.mLevel = 51;
    configuration.mColorPrimaries = 2020;
    configuration.mVideoRange = 1;
    return configuration;
}


// Starts from a canvas of 1280x720 at 30 fps, smaller and slower than the 1920x1080 at 60 fps
// requests of the update tests, so the canvas limit takes effect there unless a test enlarges it.
class KTAVPipelineChainBuildersTest : public KTAVPipelineTest {
protected:
    void SetUp() override
    {
        KTAVPipelineTest::SetUp();
        KTAVManagerTesting::SetCanvasSize(KTCSizeInteger{1280, 720});
        KTAVManagerTesting::SetCanvasFramerate(30.0);
    }
};

} // namespace

// The fields the rules set, by encoder type, request, canvas and signal.
TEST_F(KTAVPipelineChainBuildersTest, ConfigurationRulesFollowTheTable)
{
    // Inputs come first, then the expected size, rate and GOP length. The field quality is what
    // the function receives, while qualityForRate is the quality the expected bit rate is looked
    // up with; the two differ only where a rule raises 0.5 to 0.6.
    struct Case {
        const char* what;
        int32_t type;
        KTAVVideoEncoderConfiguration request;
        KTCSizeInteger canvas;
        double canvasFps;
        KTAVSourceSignalInfo signal;
        double quality;
        int32_t width, height;
        double fps;
        int64_t gop;
        double qualityForRate;
    };
    // The default signal has no source ID, which the loop below takes to mean that there is no
    // main source. The two bad signals each break one condition: zeroSignal has a usable rate but
    // no size, slowSignal has a usable size but a rate just under 10 fps.
    const KTAVSourceSignalInfo none;
    const KTAVSourceSignalInfo signal1080p50{"main", 1920, 1080, 50.0, false};
    const KTAVSourceSignalInfo zeroSignal{"main", 0, 0, 50.0, false};
    const KTAVSourceSignalInfo slowSignal{"main", 1920, 1080, 9.99, false};
    // In the first row 1920 is wider than the 1280 canvas, so the size becomes 1280x720, and 60
    // fps drops to the canvas's 30. In the second row 1280 fits into 1920, so 1440 lines stay
    // although the canvas has 1080. For x264 and Intel, 2160 lines at 49 or 60 fps shorten the GOP
    // length to 3 and count quality 0.5 as 0.6; 2159 lines or exactly 48 fps do not. That rule
    // reads the request, so it applies even when the canvas then shrinks the picture.
    const Case cases[] = {
        {"larger request on a smaller canvas", kVideoToolbox, Request(1920, 1080, 60.0), {1280, 720}, 30.0, none,
         0.5, 1280, 720, 30.0, 30, 0.5},
        {"only the width decides", kVideoToolbox, Request(1280, 1440, 60.0), {1920, 1080}, 60.0, none, 0.5, 1280,
         1440, 60.0, 30, 0.5},
        {"a faster canvas keeps the configured rate", kX264, Request(1280, 720, 30.0), {1920, 1080}, 60.0, none,
         0.5, 1280, 720, 30.0, 30, 0.5},
        {"x264 at 2160p60", kX264, Request(3840, 2160, 60.0), {3840, 2160}, 60.0, none, 0.5, 3840, 2160, 60.0, 3,
         0.6},
        {"Intel at 2160p49", kIntel, Request(3840, 2160, 49.0), {3840, 2160}, 60.0, none, 0.5, 3840, 2160, 49.0, 3,
         0.6},
        {"the rule looks at the request, not the canvas", kX264, Request(3840, 2160, 60.0), {1920, 1080}, 30.0,
         none, 0.5, 1920, 1080, 30.0, 3, 0.6},
        {"quality 0 stays 0", kX264, Request(3840, 2160, 60.0), {3840, 2160}, 60.0, none, 0.0, 3840, 2160, 60.0, 3,
         0.0},
        {"48 fps", kX264, Request(3840, 2160, 48.0), {3840, 2160}, 60.0, none, 0.5, 3840, 2160, 48.0, 30, 0.5},
        {"2159 lines", kX264, Request(3840, 2159, 60.0), {3840, 2160}, 60.0, none, 0.5, 3840, 2159, 60.0, 30, 0.5},
        {"VideoToolbox at 2160p60", kVideoToolbox, Request(3840, 2160, 60.0), {3840, 2160}, 60.0, none, 0.5, 3840,
         2160, 60.0, 30, 0.5},
        {"device encoder takes the signal", kDeviceEncoder, Request(1280, 720, 30.0), {640, 360}, 25.0,
         signal1080p50, 0.5, 1920, 1080, 50.0, 30, 0.5},
        {"device encoder, signal 0 x 0", kDeviceEncoder, Request(1280, 720, 30.0), {640, 360}, 25.0, zeroSignal,
         0.5, 1280, 720, 30.0, 30, 0.5},
        {"device encoder, signal below 10 fps", kDeviceEncoder, Request(1280, 720, 30.0), {640, 360}, 25.0,
         slowSignal, 0.5, 1280, 720, 30.0, 30, 0.5},
    };
    // One pipeline that is never initialised serves all cases: computing a configuration does not
    // need a running pipeline, unlike updating one for an encoder type such as x264.
    auto pipeline = MakePipeline();
    auto source = std::make_shared<KTAVTestPullSource>("Main", KTAVSourceCreationDescriptor{}, 1, true, false);
    const KTAVVideoEncoderBitRateLimits limits;
    for (const Case& c : cases) {
        KTAVManagerTesting::SetCanvasSize(c.canvas);
        KTAVManagerTesting::SetCanvasFramerate(c.canvasFps);
        // The function writes into its argument, so each case works on a copy and c.request stays
        // intact for building the expected value.
        KTAVVideoEncoderConfiguration configuration = c.request;
        const std::shared_ptr<KTAVSource> mainSource = c.signal.mSourceID.empty() ? nullptr : source;
        ASSERT_EQ(ComputeVideoEncoderConfiguration(pipeline, mainSource, c.signal, configuration, c.quality, limits,
                                                   c.type)
                      .GetCode(),
                  KTAVResult::Ok)
            << c.what;

        // Starts as the request, so a field not assigned below is expected to keep the requested
        // value.
        KTAVVideoEncoderConfiguration expected = c.request;
        expected.mCompression = 1;
        expected.mWidth = c.width;
        expected.mHeight = c.height;
        expected.mFramerateFps = c.fps;
        expected.mAspectWidth = 16;
        expected.mAspectHeight = 9;
        expected.mGOPLength = c.gop;
        // Must come after size and rate are assigned, because the limits are looked up for the
        // final format and not for the requested one.
        const double mbps = limits.GetBitRateMbps(expected.GetVideoFormat(), c.type, c.qualityForRate).mbps;
        // One Mbps counts as 1024 * 1024 bits per second, so 10 Mbps gives 10485760; the cast
        // drops any fraction.
        expected.mMaxBitrateBps = static_cast<int64_t>(mbps * 1024.0 * 1024.0);
        expected.mBitrateBps = expected.mMaxBitrateBps;
        // The expected value keeps primaries 2020 and range 1 even in cases with a source, where
        // the result must hold 709 and 0. The comparison still succeeds because IsEqual leaves
        // these fields out, which is why they are checked separately below.
        EXPECT_TRUE(configuration.IsEqual(expected)) << c.what << ": " << configuration.ToString(true) << " vs "
                                                     << expected.ToString(true);
        EXPECT_EQ(configuration.mBitrateBps, configuration.mMaxBitrateBps) << c.what;
        // Every source reports its HDR flag, which sets BT.709 limited range.
        EXPECT_EQ(configuration.mColorPrimaries, mainSource ? 709 : 2020) << c.what;
        EXPECT_EQ(configuration.mVideoRange, mainSource ? 0 : 1) << c.what;
    }
}

// A null pipeline has to be refused before any field is written. The primaries get a check of
// their own because IsEqual would not notice a change there.
TEST_F(KTAVPipelineChainBuildersTest, ComputeWithoutPipelineLeavesTheConfiguration)
{
    KTAVVideoEncoderConfiguration configuration = Request(1920, 1080, 60.0);
    EXPECT_EQ(ComputeVideoEncoderConfiguration(nullptr, nullptr, {}, configuration, 0.5, {}, kX264).GetCode(),
              KTAVResult::ErrNullPointer);
    EXPECT_TRUE(configuration.IsEqual(Request(1920, 1080, 60.0)));
    EXPECT_EQ(configuration.mColorPrimaries, 2020);
}

TEST_F(KTAVPipelineChainBuildersTest, UpdateRefusesAPipelineThatIsNotInitialised)
{
    auto pipeline = MakePipeline();
    EXPECT_EQ(UpdateVideoEncoderConfiguration(*pipeline, Request(1920, 1080, 60.0), {}, kX264, 0.5).GetCode(),
              KTAVResult::ErrInvalidState);
    // A refused update must not pass for a finished one: the state stays dirty with type 0, so a
    // later call computes instead of reporting unchanged inputs.
    EXPECT_TRUE(pipeline->GetEncoderState().mDirty);
    EXPECT_EQ(pipeline->GetEncoderState().mActiveEncoderType, 0);
    // The capture device's own encoder needs no initialised pipeline.
    EXPECT_EQ(UpdateVideoEncoderConfiguration(*pipeline, Request(1920, 1080, 60.0), {}, kDeviceEncoder, 0.5)
                  .GetCode(),
              KTAVResult::Ok);
    EXPECT_FALSE(pipeline->GetEncoderState().mDirty);
    EXPECT_EQ(pipeline->GetEncoderState().mActiveEncoderType, kDeviceEncoder);
}

// A repeated request changes nothing; any compared input recomputes.
TEST_F(KTAVPipelineChainBuildersTest, UpdateRecomputesOnlyWhenAnInputChanged)
{
    // The x264 and Intel updates below need an initialised pipeline and would otherwise return
    // ErrInvalidState.
    UseSoftwareGPU();
    auto pipeline = MakePipeline(KTAVPipelineTypePlayback);
    ASSERT_EQ(pipeline->InitPipeline(true).GetCode(), KTAVResult::Ok);
    const KTAVVideoEncoderConfiguration request = Request(1920, 1080, 60.0);
    const KTAVVideoEncoderBitRateLimits limits;

    ASSERT_EQ(UpdateVideoEncoderConfiguration(*pipeline, request, limits, kX264, 0.5).GetCode(), KTAVResult::Ok);
    // Bound by reference to the pipeline's own state, so the checks see what the update stored.
    const KTAVPipelineEncoderState& state = pipeline->GetEncoderState();
    EXPECT_FALSE(state.mDirty);
    EXPECT_EQ(state.mActiveEncoderType, kX264);
    // The request is 1920 wide, but the fixture's canvas limits it to 1280.
    EXPECT_EQ(state.mActiveConfiguration.mWidth, 1280);
    EXPECT_EQ(UpdateVideoEncoderConfiguration(*pipeline, request, limits, kX264, 0.5).GetCode(),
              KTAVResult::OkNoDataChanged);

    // Outside the equality: colour fields of the request, the device-encoder factor.
    KTAVVideoEncoderConfiguration colour = request;
    colour.mColorPrimaries = 709;
    colour.mVideoRange = 0;
    KTAVVideoEncoderBitRateLimits deviceFactor = limits;
    deviceFactor.mFactorForDeviceEncoder = 2.0;
    // Both differences together still count as no change. A caller that alters only these values
    // therefore keeps the old active configuration until another input changes or the state is
    // marked dirty.
    EXPECT_EQ(UpdateVideoEncoderConfiguration(*pipeline, colour, deviceFactor, kX264, 0.5).GetCode(),
              KTAVResult::OkNoDataChanged);

    // From here each call differs from the one before it in a single input, so an Ok can be traced
    // to that input. The quality stays at 0.75 for the remaining calls.
    EXPECT_EQ(UpdateVideoEncoderConfiguration(*pipeline, request, limits, kX264, 0.75).GetCode(), KTAVResult::Ok)
        << "quality";
    KTAVManagerTesting::SetCanvasSize(KTCSizeInteger{1920, 1080});
    // The arguments equal those of the previous call. The canvas is not passed in, yet it belongs
    // to the compared inputs, so enlarging it to 1920x1080 must recompute and give the full
    // requested width.
    EXPECT_EQ(UpdateVideoEncoderConfiguration(*pipeline, request, limits, kX264, 0.75).GetCode(), KTAVResult::Ok)
        << "canvas";
    EXPECT_EQ(pipeline->GetEncoderState().mActiveConfiguration.mWidth, 1920);
    EXPECT_EQ(UpdateVideoEncoderConfiguration(*pipeline, request, limits, kIntel, 0.75).GetCode(), KTAVResult::Ok)
        << "type";
    EXPECT_EQ(pipeline->GetEncoderState().mActiveEncoderType, kIntel);

    // A dirty state recomputes equal inputs.
    pipeline->GetEncoderState().mDirty = true;
    // These are the arguments of the last call, which would return OkNoDataChanged if the flag had
    // not been set.
    EXPECT_EQ(UpdateVideoEncoderConfiguration(*pipeline, request, limits, kIntel, 0.75).GetCode(), KTAVResult::Ok);
    pipeline->Deinit();
}

namespace {

constexpr int32_t kAACFilterType = 7;

// An AAC encoder stand-in that takes the audio the processor pushes.
class PushAACEncoder : public KTAVTestFilter, public KTAVUnitPushInterface {
public:
    // The descriptor is accepted because the creation callback passes one on, but it is not used:
    // name and type are fixed.
    explicit PushAACEncoder(const KTAVFilterCreationDescriptor&) : KTAVTestFilter("AAC", kAACFilterType) {}
    bool AcceptsVideo() override { return false; }
    bool AcceptsAudio() override { return true; }
    // Refuses video in line with AcceptsVideo, while audio is accepted and dropped. A sink has to
    // offer the push interface, and so both methods, before the processor can hold it.
    KTAVResult PushVideoBuffer(KTAVMediaBufferPtr) override { return KTAVResult::ErrInvalidParameter; }
    KTAVResult PushAudioBuffer(KTAVMediaBufferPtr) override { return KTAVResult::Ok; }
};

// A test encoder whose initialisation fails.
class FailingInitEncoder : public KTAVTestVideoEncoder {
public:
    using KTAVTestVideoEncoder::KTAVTestVideoEncoder;
    // The inherited constructors let creation succeed and only the start fails. That is the path
    // where a unit already exists and has to be taken away again.
    KTAVResult Init() override { return KTAVResult::ErrEncoder; }
};

// The caller must keep the returned object for as long as the type is needed, since the
// registration is tied to it. The callback captures the type by value because it runs after this
// function has returned.
template <class Encoder>
KTAVScopedUnitType RegisterEncoder(int32_t type)
{
    return KTAVScopedUnitType::VideoEncoder(
        type,
        [type](const KTAVFilterCreationDescriptor& descriptor, uint8_t flag) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<Encoder>(descriptor, type, flag));
        },
        KTAVUnitTypeRegistry::Tier::Platform);
}

// The processor lists its sinks as push interfaces, so the unit is cast to that interface before
// the pointers are compared. A unit without the interface becomes null and could match only a null
// entry.
bool Contains(const KTAVProcessor::SinkList& sinks, const KTAVUnitPtr& unit)
{
    const auto push = std::dynamic_pointer_cast<KTAVUnitPushInterface>(unit);
    for (const auto& sink : sinks)
        if (sink == push)
            return true;
    return false;
}

// Selects one encoder type with the automatic choice off and no particular GPU. The settings are
// changed before a test calls StartPipeline, because initialising a pipeline resolves the encoder
// from them.
class KTAVRecordingEncodersTest : public KTAVPipelineChainBuildersTest {
protected:
    void SetUp() override
    {
        KTAVPipelineChainBuildersTest::SetUp();
        UseSoftwareGPU();
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.videoEncoder.mEncoderType = kVideoToolbox;
        settings.videoEncoder.mAutomatic = false;
        settings.videoEncoder.mGPUID = UINT64_MAX;
        mManager->SetEngineSettings(settings, false, false);
    }

    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function
    // that returns one. After a failed initialisation the test is marked as failed but still gets
    // the pipeline.
    std::shared_ptr<KTAVTestPipeline> StartPipeline()
    {
        auto pipeline = MakePipeline();
        EXPECT_TRUE(pipeline->InitPipeline(true).Succeeded());
        return pipeline;
    }

    // As a member it is created with the fixture object, before SetUp, and lives until after
    // TearDown, so the AAC type is registered for the whole test.
    KTAVScopedUnitType mAAC = KTAVScopedUnitType::Filter(kAACFilterType, [](const KTAVFilterCreationDescriptor& d) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<PushAACEncoder>(d));
    });
};

} // namespace

// Follows a recording from creation to removal. The local pointers keep both units alive after the
// manager has let go of them, which makes it possible to check that they were unregistered, shut
// down and taken off the sink lists.
TEST_F(KTAVRecordingEncodersTest, EncodersJoinTheProcessorUnderTheRecordingIDAndLeaveAgain)
{
    KTAVScopedUnitType encoderType = RegisterEncoder<KTAVTestVideoEncoder>(kVideoToolbox);
    auto pipeline = StartPipeline();
    ASSERT_TRUE(AddRecordingEncoders(*pipeline, "rec-1", true, true).Succeeded());
    EXPECT_EQ(pipeline->GetEncoderState().mActiveEncoderType, kVideoToolbox);

    KTAVUnitPtr video;
    KTAVUnitPtr aac;
    ASSERT_TRUE(FindRecordingEncoders(pipeline, "rec-1", &video, &aac));
    ASSERT_TRUE(video && aac);
    EXPECT_TRUE(video->IsInitialized());
    EXPECT_TRUE(aac->IsInitialized());
    const auto processor = pipeline->GetProcessor();
    EXPECT_TRUE(Contains(processor->GetVideoSinks(), video));
    EXPECT_TRUE(Contains(processor->GetAudioSinks(), aac));
    // Both output pointers may be null, which turns the lookup into a plain question of existence.
    EXPECT_FALSE(FindRecordingEncoders(pipeline, "rec-2", nullptr, nullptr));

    // Removing an unknown ID must leave the encoders of other recordings alone.
    RemoveRecordingEncoders(*pipeline, "rec-2");
    EXPECT_TRUE(IsRegistered(video));
    RemoveRecordingEncoders(*pipeline, "rec-1");
    EXPECT_FALSE(FindRecordingEncoders(pipeline, "rec-1", nullptr, nullptr));
    EXPECT_FALSE(IsRegistered(video));
    EXPECT_FALSE(IsRegistered(aac));
    EXPECT_FALSE(video->IsInitialized());
    EXPECT_FALSE(Contains(processor->GetVideoSinks(), video));
    EXPECT_FALSE(Contains(processor->GetAudioSinks(), aac));
    pipeline->Deinit();
}

// Asking for neither encoder is an error and not an empty success, so a caller cannot mistake it
// for a started recording. The sink count is compared with its earlier value because the pipeline
// may have audio sinks of its own.
TEST_F(KTAVRecordingEncodersTest, NeitherEncoderAskedForMakesNothing)
{
    auto pipeline = StartPipeline();
    const size_t sinks = pipeline->GetProcessor()->GetAudioSinks().size();
    EXPECT_EQ(AddRecordingEncoders(*pipeline, "rec-1", false, false).GetCode(), KTAVResult::ErrEncoder);
    EXPECT_FALSE(FindRecordingEncoders(pipeline, "rec-1", nullptr, nullptr));
    EXPECT_EQ(pipeline->GetProcessor()->GetAudioSinks().size(), sinks);
    pipeline->Deinit();
}

// A video encoder that cannot be made or started leaves nothing behind; an
// audio-only recording does not need one.
TEST_F(KTAVRecordingEncodersTest, AFailedVideoEncoderLeavesNoUnitBehind)
{
    auto pipeline = StartPipeline();
    const size_t videoSinks = pipeline->GetProcessor()->GetVideoSinks().size();
    {
        // No encoder class for the chosen type.
        EXPECT_FALSE(AddVideoEncoder(*pipeline, "rec-1").Succeeded());
        KTAVUnitPtr any;
        // Asked of the manager and not only of the processor: a unit could remain registered there
        // without ever having become a sink.
        EXPECT_FALSE(mManager->FindVideoEncoder(kVideoToolbox, any, pipeline, "").Succeeded());
    }
    {
        // The block ends this registration, so the failing type is gone before the audio-only
        // recording is added.
        KTAVScopedUnitType encoderType = RegisterEncoder<FailingInitEncoder>(kVideoToolbox);
        EXPECT_EQ(AddVideoEncoder(*pipeline, "rec-1").GetCode(), KTAVResult::ErrEncoder);
        KTAVUnitPtr any;
        EXPECT_FALSE(mManager->FindVideoEncoder(kVideoToolbox, any, pipeline, "").Succeeded());
    }
    EXPECT_EQ(pipeline->GetProcessor()->GetVideoSinks().size(), videoSinks);

    EXPECT_EQ(AddRecordingEncoders(*pipeline, "rec-2", false, true).GetCode(), KTAVResult::Ok);
    KTAVUnitPtr aac;
    EXPECT_TRUE(FindRecordingEncoders(pipeline, "rec-2", nullptr, &aac));
    EXPECT_TRUE(aac);
    pipeline->Deinit();
}

// The main recording is found by the first number given to AddRecording: "sub-1" with 1, 1 does
// not count, while "main" with 0, 1 does. The lookup name is what links a recorder to its
// recording's ID.
TEST_F(KTAVPipelineTest, RecordingLookupsFindTheMainAndTheCommentaryRecording)
{
    KTAVScopedUnitType recorderType = KTAVScopedUnitType::RecordingSink(2);
    auto pipeline = MakePipeline();
    // Without recordings the ID lookups give an empty string, and the path lookup reports false
    // even when no output pointer is passed.
    EXPECT_EQ(pipeline->GetMainRecordingID(), "");
    EXPECT_EQ(pipeline->GetContentType2RecordingID(), "");
    EXPECT_FALSE(pipeline->GetMainRecordingFullPath());

    pipeline->AddRecording("sub-1", 1, 1);
    pipeline->AddRecording("commentary", 2, 2);
    EXPECT_EQ(pipeline->GetMainRecordingID(), "");
    EXPECT_EQ(pipeline->GetContentType2RecordingID(), "commentary");

    KTAVSinkCreationDescriptor descriptor;
    descriptor.sinkType = 2;
    KTAVUnitPtr subRecorder;
    ASSERT_TRUE(mManager->CreateSink(descriptor, subRecorder, pipeline, false).Succeeded());
    subRecorder->SetLookupName("sub-1");
    // Without a main recording any recorder of the pipeline counts.
    EXPECT_TRUE(pipeline->GetMainRecordingFullPath());

    pipeline->AddRecording("main", 0, 1);
    pipeline->AddRecording("main-2", 0, 1);
    // Two recordings now qualify as main, and the one added first wins.
    EXPECT_EQ(pipeline->GetMainRecordingID(), "main");
    // Once a main recording exists, the fallback to other recorders ends: the recorder named
    // "sub-1" is still there but no longer counts.
    EXPECT_FALSE(pipeline->GetMainRecordingFullPath()) << "the main recording has no recorder";
    KTAVUnitPtr mainRecorder;
    ASSERT_TRUE(mManager->CreateSink(descriptor, mainRecorder, pipeline, false).Succeeded());
    mainRecorder->SetLookupName("main");
    // A marker value that shows whether the path is written, without depending on what the path
    // looks like.
    std::string path = "unchanged";
    EXPECT_TRUE(pipeline->GetMainRecordingFullPath(&path));
    EXPECT_NE(path, "unchanged");
}
