#include "tests/engine/pipelines/KTAVPipelineRecordersTest.h"

#include "engine/codecs/KTAVVideoEncoder.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/units/KTAVUnitOutputPin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

using namespace recorders_test;

namespace {

// What the source handed to AddRecorder carries. Nothing means that no source is handed over at
// all, so the recording falls back on the pipeline's main source.
enum class Listed { Nothing, AudioOnly, VideoOnly };

} // namespace

// The recorder's properties by recording type and by what the listed sources carry.
TEST_F(KTAVPipelineRecordersTest, RecorderIsConfiguredByTypeAndMedia)
{
    // One row of the table: the arguments for AddRecorder first, then the values expected on the
    // recorder and its encoders. Recorded properties are compared as text, so numbers and booleans
    // are strings here.
    struct Case {
        const char* what;
        int32_t type;
        Listed listed;
        // A negative value means no clip start, and the property is then expected to stay unset.
        int64_t clipStart;
        const char* name; // "<ID>" stands for the recording ID
        // As the checks below use it: "1" has both encoders, "2" video without audio, "3" audio
        // without video.
        const char* trackSelection;
        const char* clipNumber;
        const char* main;
        const char* videoCodec; // "" when not set
        const char* gopCache;
        bool videoEncoder;
        const char* gapLimit; // "" when not set
        bool logOpened;
    };
    // The order of the rows matters. The clock is fixed, so two main recordings get the same time
    // in their names and differ by the counter at the end: the first row ends in -0 and the last
    // in -1. The sub-track and the replay recording between them must not move that counter.
    const Case cases[] = {
        {"main recording of the main source", 1, Listed::Nothing, -1, "Recording_2024-03-05_14-03-09-0", "1", "0",
         "true", "H264", "true", true, "", true},
        {"audio-only sub-track", 2, Listed::AudioOnly, -1, "Subtrack_<ID>", "3", "1", "false", "", "false", false,
         "1000000", false},
        {"replay-buffer recording", 3, Listed::Nothing, 123456789, "_Tidebank", "1", "0", "true", "H264", "true", true,
         "", true},
        {"video-only main recording", 1, Listed::VideoOnly, -1, "Recording_2024-03-05_14-03-09-1", "2", "0", "true",
         "H264", "false", true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto pipeline = MakeRecordingPipeline();
        std::vector<KTAVSourceDescriptor> sources;
        // The two comparisons exclude each other here, so the source carries exactly one kind of
        // media: VideoOnly gives (true, false) and AudioOnly gives (false, true).
        if (c.listed != Listed::Nothing)
            sources.push_back(ListedSource(c.listed == Listed::VideoOnly, c.listed == Listed::AudioOnly));
        std::string id;
        ASSERT_EQ(pipeline->AddRecorder(sources, c.type, 1, id, c.clipStart).GetCode(), KTAVResult::Ok);
        // 36 characters is the length of a UUID in text form, 32 hex digits and 4 hyphens. The
        // next check demands that its letters are upper case.
        EXPECT_EQ(id.size(), 36u);
        EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos) << id;

        auto recorder = Recorder(pipeline, id);
        ASSERT_TRUE(recorder);
        std::string name = c.name;
        // The sub-track's file name contains an ID that is not known until AddRecorder returns, so
        // the four characters of the placeholder are swapped for it here.
        if (const size_t at = name.find("<ID>"); at != std::string::npos)
            name.replace(at, 4, id);
        EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingType), "MP4");
        EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingPath), mFolder.Path("Recordings"));
        EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingFileName), name);
        EXPECT_EQ(recorder->Recorded(kKTAVPropTrackSelection), c.trackSelection);
        EXPECT_EQ(recorder->Recorded(kKTAVPropClipNumber), c.clipNumber);
        EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingMain), c.main);
        // An unset property reads back as an empty string, so -1 expects "" while 123456789
        // expects "123456789".
        EXPECT_EQ(recorder->Recorded(kKTAVPropClipStartTime), c.clipStart < 0 ? "" : std::to_string(c.clipStart));
        EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingVideoCodec), c.videoCodec);
        EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingEnableGOPCache), c.gopCache);
        EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingEnableRecording), "true");
        EXPECT_EQ(recorder->GetLookupName(), id);
        EXPECT_TRUE(recorder->IsInitialized());
        // The pipeline was initialised Paused, and a recorder added later has to take over that
        // state instead of keeping its own initial one.
        EXPECT_EQ(recorder->GetUnitState(), pipeline->GetUnitState());

        KTAVUnitPtr video;
        KTAVUnitPtr aac;
        // The result is not checked because a missing encoder is a valid outcome for some rows;
        // the two pointers stay null and are judged one by one below.
        FindRecordingEncoders(pipeline, id, &video, &aac);
        EXPECT_EQ(video != nullptr, c.videoEncoder);
        const bool hasAudio = std::string(c.trackSelection) != "2";
        ASSERT_EQ(aac != nullptr, hasAudio);
        if (aac) {
            // The limit on timestamp gaps is expected just for the audio-only sub-track. The rows
            // with video expect an empty string, which proves that the property was not set there.
            EXPECT_EQ(std::dynamic_pointer_cast<FakeAACEncoder>(aac)->Recorded(kKTAVPropMaxAllowedTimestampGapMs),
                      c.gapLimit);
        }

        const auto recordings = pipeline->GetRecordings();
        // Must stop the test on failure, since the lines below index the first entry.
        ASSERT_EQ(recordings.size(), 1u);
        EXPECT_EQ(recordings[0].mMisc.mRecordingID, id);
        EXPECT_EQ(recordings[0].mFile.mClipContentType, 1);
        EXPECT_EQ(std::to_string(recordings[0].mFile.mClipNumber), c.clipNumber);
        EXPECT_EQ(mManager->GetFileLogger()->IsOpen(), c.logOpened);
        // The logger belongs to the manager and outlives this pipeline. Left open by the first
        // row, it would make the second row, which expects no log, fail.
        mManager->GetFileLogger()->Close();

        // Removal has to clear three places: the recorder in the manager, the encoders found by
        // the ID, and the pipeline's entry.
        pipeline->RemoveRecorder(id);
        EXPECT_FALSE(Recorder(pipeline, id));
        EXPECT_FALSE(FindRecordingEncoders(pipeline, id, nullptr, nullptr));
        EXPECT_TRUE(pipeline->GetRecordings().empty());
    }
}

// A sub-track recording of sources that carry only video has nothing to
// record: the ID is handed out and nothing is built.
TEST_F(KTAVPipelineRecordersTest, SubtrackOfVideoOnlySourcesBuildsNothing)
{
    auto pipeline = MakeRecordingPipeline();
    // Listing a source registers it as a unit, so this has to come before the snapshot, or the
    // source itself would show up as a difference.
    const std::vector<KTAVSourceDescriptor> sources{ListedSource(true, false)};
    const PipelineSnapshot before = Snapshot(pipeline);
    std::string id;
    // Type 4 is treated as a sub-track like type 2. The call fails, yet the ID is filled in, so
    // callers must go by the result and not by whether the ID is empty.
    EXPECT_EQ(pipeline->AddRecorder(sources, 4, 1, id, -1).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(id.size(), 36u);
    EXPECT_TRUE(Snapshot(pipeline) == before);
    EXPECT_FALSE(mManager->GetFileLogger()->IsOpen());
}

// The encoders feed the recorder's pins while the recording exists.
TEST_F(KTAVPipelineRecordersTest, EncodersFeedTheRecorderUntilItIsRemoved)
{
    auto pipeline = MakeRecordingPipeline();
    std::string id;
    ASSERT_TRUE(pipeline->AddRecorder({}, 1, 1, id, -1).Succeeded());
    auto recorder = Recorder(pipeline, id);
    ASSERT_TRUE(recorder);
    KTAVUnitPtr video;
    KTAVUnitPtr aac;
    ASSERT_TRUE(FindRecordingEncoders(pipeline, id, &video, &aac));
    ASSERT_TRUE(video && aac);

    // The recorder's input pins hand buffers on on their own threads.
    auto* videoUnit = dynamic_cast<KTAVUnit*>(video.get());
    auto* aacUnit = dynamic_cast<KTAVUnit*>(aac.get());
    // Writing to the output pin skips the encoding and tests just the connection from encoder to
    // recorder.
    videoUnit->WriteBufferToOutputPin(0, KTAVTestVideoFrame::Make(1, 1000));
    aacUnit->WriteBufferToOutputPin(0, KTAVMakeTestAudioBlock(1000, 20000));
    // Waits for both buffers before counting per pin, because they arrive on different threads in
    // no fixed order. Video belongs on pin 0 and audio on pin 1.
    ASSERT_TRUE(recorder->Received().WaitFor(2));
    EXPECT_EQ(CountOn(recorder->Received(), 0), 1u);
    EXPECT_EQ(CountOn(recorder->Received(), 1), 1u);

    // Connecting for an ID without recorder changes nothing.
    EXPECT_EQ(pipeline->ConnectRecordingEncoders("no such recording", true).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(pipeline->ConnectRecordingEncoders("", true).GetCode(), KTAVResult::OkNoDataChanged);

    // Disconnecting has to detach both encoders while leaving them and the recorder in place, so
    // that the same ID can be connected again below.
    EXPECT_EQ(pipeline->ConnectRecordingEncoders(id, false).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(videoUnit->GetOutputPin(0)->GetReceiverCount(), 0);
    EXPECT_EQ(aacUnit->GetOutputPin(0)->GetReceiverCount(), 0);
    EXPECT_EQ(pipeline->ConnectRecordingEncoders(id, true).GetCode(), KTAVResult::Ok);
    videoUnit->WriteBufferToOutputPin(0, KTAVTestVideoFrame::Make(3, 3000));
    // The third delivery in total: one video and one audio from before, plus this video buffer.
    // Pin 0 then stands at 2.
    ASSERT_TRUE(recorder->Received().WaitFor(3));
    EXPECT_EQ(CountOn(recorder->Received(), 0), 2u);

    pipeline->RemoveRecorder(id);
    // The test's own pointers keep the removed units alive, so it can still ask whether the
    // recorder was deinitialised and whether the manager has let go of them.
    EXPECT_FALSE(recorder->IsInitialized());
    EXPECT_FALSE(IsRegistered(recorder));
    EXPECT_FALSE(IsRegistered(video));
    EXPECT_FALSE(IsRegistered(aac));
}

// Sub-tracks are numbered from 1 while the main recording runs, and from 1
// again once it is removed.
TEST_F(KTAVPipelineRecordersTest, RemovingTheMainRecordingRestartsSubtrackNumbers)
{
    auto pipeline = MakeRecordingPipeline();
    std::string main;
    std::string first;
    std::string second;
    ASSERT_TRUE(pipeline->AddRecorder({}, 1, 1, main, -1).Succeeded());
    ASSERT_TRUE(pipeline->AddRecorder({}, 2, 1, first, -1).Succeeded());
    ASSERT_TRUE(pipeline->AddRecorder({}, 2, 1, second, -1).Succeeded());
    EXPECT_EQ(Recorder(pipeline, first)->Recorded(kKTAVPropClipNumber), "1");
    EXPECT_EQ(Recorder(pipeline, second)->Recorded(kKTAVPropClipNumber), "2");
    EXPECT_EQ(pipeline->GetMainRecordingID(), main);

    // Removing a sub-track does not free its number: with 1 and 2 handed out and 1 removed, the
    // next one is 3. Numbers are not derived from how many recordings are running.
    pipeline->RemoveRecorder(first);
    std::string third;
    ASSERT_TRUE(pipeline->AddRecorder({}, 2, 1, third, -1).Succeeded());
    EXPECT_EQ(Recorder(pipeline, third)->Recorded(kKTAVPropClipNumber), "3");

    pipeline->RemoveRecorder(main);
    // The main ID is empty from here on, although the second and third sub-tracks are still
    // listed.
    EXPECT_EQ(pipeline->GetMainRecordingID(), "");
    EXPECT_TRUE(pipeline->GetMainRecordingFullPath()) << "sub-tracks still record";
    std::string fourth;
    ASSERT_TRUE(pipeline->AddRecorder({}, 2, 1, fourth, -1).Succeeded());
    // Numbering starts over even though sub-tracks numbered 2 and 3 are still recording, so a clip
    // number is not unique among the listed recordings.
    EXPECT_EQ(Recorder(pipeline, fourth)->Recorded(kKTAVPropClipNumber), "1");
}

// An entry whose recorder has gone is erased all the same, with the
// encoders of its ID, so no stale main recording stays behind.
TEST_F(KTAVPipelineRecordersTest, RemoveErasesAnEntryWhoseRecorderIsGone)
{
    auto pipeline = MakeRecordingPipeline();
    std::string id;
    ASSERT_TRUE(pipeline->AddRecorder({}, 1, 1, id, -1).Succeeded());
    auto recorder = Recorder(pipeline, id);
    // Takes the recorder away behind the pipeline's back. The pipeline's entry stays, so the main
    // ID is still known, but no path can be given because it is read from the recorder.
    mManager->ReleaseUnit(recorder);
    recorder->Deinit();
    EXPECT_EQ(pipeline->GetMainRecordingID(), id);
    EXPECT_FALSE(pipeline->GetMainRecordingFullPath());

    // An unknown ID must not erase the entry that has lost its recorder; one entry is left until
    // its own ID is passed.
    pipeline->RemoveRecorder("another ID");
    EXPECT_EQ(pipeline->GetRecordings().size(), 1u);
    pipeline->RemoveRecorder(id);
    EXPECT_TRUE(pipeline->GetRecordings().empty());
    EXPECT_EQ(pipeline->GetMainRecordingID(), "");
    EXPECT_FALSE(FindRecordingEncoders(pipeline, id, nullptr, nullptr));
}

// With keepRecordingEncoders set, removing a recorder takes away the recorder alone, and its
// encoders can still be found by the recording's ID.
TEST_F(KTAVPipelineRecordersTest, RecordKeepsTheEncodersOfARemovedRecorder)
{
    // The flag is part of the construction parameters, which MakeRecordingPipeline does not let a
    // test change, so the pipeline is built by hand here.
    KTAVPipelinePreviewParams params = Params(kCaptureSourceType, 0);
    params.keepRecordingEncoders = true;
    auto pipeline = std::make_shared<KTAVPipelinePreview>(params);
    pipeline->SetGPU(GPU());
    mManager->RegisterUnit(pipeline);
    ASSERT_TRUE(pipeline->InitPipeline(true).Succeeded());
    mPipelines.push_back(pipeline);
    std::string id;
    ASSERT_TRUE(pipeline->AddRecorder({}, 1, 1, id, -1).Succeeded());
    pipeline->RemoveRecorder(id);
    EXPECT_FALSE(Recorder(pipeline, id));
    EXPECT_TRUE(FindRecordingEncoders(pipeline, id, nullptr, nullptr));
}

namespace {

// The step that StepFailingPipeline reports as failed; None lets every step through.
enum class Step { None, Tracksync, Connection, State };

// A preview pipeline whose later recording steps can be made to fail.
class StepFailingPipeline : public KTAVPipelinePreview {
public:
    using KTAVPipelinePreview::KTAVPipelinePreview;
    // Can be changed between calls, so one pipeline can start a recording normally, fail the next
    // and then work again.
    Step failing = Step::None;

    KTAVResult UpdateTracksync() override
    {
        // Here the real update is skipped when failing, unlike in the two overrides below.
        return failing == Step::Tracksync ? KTAVResult::ErrUnknown : KTAVPipelinePreview::UpdateTracksync();
    }
    KTAVResult ConnectRecordingEncoders(const std::string& id, bool connect) override
    {
        // The real connection is made first and the failure reported afterwards, so the pipeline
        // has something to undo. Disconnecting keeps its real result, as the undoing may need it.
        const KTAVResult result = KTAVPipelinePreview::ConnectRecordingEncoders(id, connect);
        return failing == Step::Connection && connect ? KTAVResult::ErrUnknown : result;
    }
    KTAVResult SetRecordingUnitsState(const std::string& id, KTAVUnitState state) override
    {
        // The units do change state before the error is returned, so the failure comes at a point
        // where encoders, recorder and connections already exist.
        const KTAVResult result = KTAVPipelinePreview::SetRecordingUnitsState(id, state);
        return failing == Step::State ? KTAVResult::ErrInvalidState : result;
    }
};

// Can be created but not initialised, which tests the cleanup of an encoder that exists without
// being ready.
class FailingInitEncoder : public KTAVTestVideoEncoder {
public:
    using KTAVTestVideoEncoder::KTAVTestVideoEncoder;
    KTAVResult Init() override { return KTAVResult::ErrEncoder; }
};

// Fails one step later than a recorder type that cannot be created: the object exists, but its
// Init reports an error.
class FailingInitRecorder : public FakeRecorder {
public:
    using FakeRecorder::FakeRecorder;
    KTAVResult Init() override { return KTAVResult::ErrCouldNotOpenFile; }
};

} // namespace

// A failure at any step leaves the units, the processor's sinks and the
// recordings as they were, closes the log the call opened and keeps the
// sub-track numbering.
TEST_F(KTAVPipelineRecordersTest, AFailedStartLeavesThePipelineAsItWas)
{
    // Where the failure is placed. The first four are set up through unit types or the main
    // source, the last three through the pipeline's failing member.
    enum class Inject { Encoder, Routing, SinkCreation, RecorderInit, Tracksync, Connection, State };
    struct Case {
        const char* what;
        Inject inject;
        int32_t code;
    };
    // Each row expects the error of the failing step itself, so AddRecorder has to hand it on
    // unchanged and not replace it with a general one.
    const Case cases[] = {
        {"video encoder", Inject::Encoder, KTAVResult::ErrEncoder},
        {"routing without main source", Inject::Routing, KTAVResult::ErrNotFound},
        {"recorder creation", Inject::SinkCreation, KTAVResult::ErrUnknownUnit},
        {"recorder Init", Inject::RecorderInit, KTAVResult::ErrCouldNotOpenFile},
        {"track sync", Inject::Tracksync, KTAVResult::ErrUnknown},
        {"connection", Inject::Connection, KTAVResult::ErrUnknown},
        {"state", Inject::State, KTAVResult::ErrInvalidState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled just for the rows that replace a unit type. It ends with the loop body, because
        // later rows need the fixture's own encoder and recorder types again.
        std::optional<KTAVScopedUnitType> replaced;
        if (c.inject == Inject::Encoder)
            replaced.emplace(RegisterVideoEncoder<FailingInitEncoder>());
        // A sink type without a factory, so creating the recorder fails with ErrUnknownUnit.
        if (c.inject == Inject::SinkCreation)
            replaced.emplace(KTAVScopedUnitType::Sink(kRecorderSinkType, nullptr));
        if (c.inject == Inject::RecorderInit)
            replaced.emplace(KTAVScopedUnitType::Sink(kRecorderSinkType, [](const KTAVSinkCreationDescriptor& d) {
                return std::shared_ptr<KTAVSink>(std::make_shared<FailingInitRecorder>(d));
            }));
        // Source type 0 leaves the pipeline without a main source, and an empty source list then
        // has nothing to be routed from.
        auto pipeline = MakeRecordingPipeline<StepFailingPipeline>(c.inject == Inject::Routing ? 0
                                                                                                : kCaptureSourceType);
        if (c.inject == Inject::Tracksync)
            pipeline->failing = Step::Tracksync;
        if (c.inject == Inject::Connection)
            pipeline->failing = Step::Connection;
        if (c.inject == Inject::State)
            pipeline->failing = Step::State;

        // A running sub-track, whose numbering the failed one must not move.
        std::string running;
        // True for the track sync, connection and state rows, whose failure can be switched off
        // while the sub-track starts. The other rows run without one, and their ID stays empty.
        if (c.inject != Inject::Encoder && c.inject != Inject::SinkCreation && c.inject != Inject::RecorderInit
            && c.inject != Inject::Routing) {
            const Step failing = pipeline->failing;
            pipeline->failing = Step::None;
            ASSERT_TRUE(pipeline->AddRecorder({}, 2, 1, running, -1).Succeeded());
            pipeline->failing = failing;
        }
        // Taken after the sub-track has started, so its units, sinks and entry count as part of
        // what the failed start must leave alone.
        const PipelineSnapshot before = Snapshot(pipeline);

        std::string id;
        EXPECT_EQ(pipeline->AddRecorder({}, 1, 1, id, -1).GetCode(), c.code);
        EXPECT_EQ(id.size(), 36u);
        EXPECT_TRUE(Snapshot(pipeline) == before);
        EXPECT_FALSE(FindRecordingEncoders(pipeline, id, nullptr, nullptr));
        EXPECT_FALSE(Recorder(pipeline, id));
        // A sub-track opens no log, so a log found open here could come from the failed main
        // recording alone.
        EXPECT_FALSE(mManager->GetFileLogger()->IsOpen());
        EXPECT_EQ(pipeline->GetMainRecordingID(), "");

        if (!running.empty()) {
            pipeline->failing = Step::None;
            std::string next;
            ASSERT_TRUE(pipeline->AddRecorder({}, 2, 1, next, -1).Succeeded());
            // The running sub-track has number 1, so the next must get 2. Getting 1 would mean
            // that undoing the failed main recording had restarted the numbers, as removing a real
            // one does.
            EXPECT_EQ(Recorder(pipeline, next)->Recorded(kKTAVPropClipNumber), "2");
        }
        // The fixture's list still holds the pipeline, so leaving the loop body does not end it.
        // It is taken down here, and the file name counter reset, so that the next row starts
        // afresh.
        pipeline->Deinit();
        ResetRecordingFileNameCounterForTesting();
    }
}

// A log the recording did not open stays open after a failed start.
TEST_F(KTAVPipelineRecordersTest, AFailedStartKeepsALogThatWasAlreadyOpen)
{
    auto pipeline = MakeRecordingPipeline<StepFailingPipeline>();
    // Opened before the recording starts, so the pipeline finds a log that is not its own to
    // close.
    ASSERT_TRUE(mManager->GetFileLogger()->Open(mFolder.Path("Log/Recordings"), ""));
    const std::string path = mManager->GetFileLogger()->GetPath();
    pipeline->failing = Step::Tracksync;
    std::string id;
    EXPECT_FALSE(pipeline->AddRecorder({}, 1, 1, id, -1).Succeeded());
    EXPECT_TRUE(mManager->GetFileLogger()->IsOpen());
    // Comparing the path also catches a log that was closed and opened again under another name.
    EXPECT_EQ(mManager->GetFileLogger()->GetPath(), path);
}

// The second start finds the log open and must keep the same file, even with another recording
// type and ID.
TEST_F(KTAVPipelineRecordersTest, RecordingLogStartsOnceInTheRecordingLogFolder)
{
    const std::string folder = mFolder.Path("Log/Recordings");
    mManager->StartRecordingLogFile(1, "ID-1");
    ASSERT_TRUE(mManager->GetFileLogger()->IsOpen());
    const std::string path = mManager->GetFileLogger()->GetPath();
    // Searching backwards from position 0 can match at the very start alone, so this checks that
    // the path begins with the folder.
    EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
    mManager->StartRecordingLogFile(3, "ID-2");
    EXPECT_EQ(mManager->GetFileLogger()->GetPath(), path);
    // Closed before reading, so that anything still buffered by the logger is in the file.
    mManager->GetFileLogger()->Close();
    std::ifstream file(path);
    ASSERT_TRUE(file.good());
    std::stringstream stream;
    stream << file.rdbuf();
    const std::string text = stream.str();
    // Opening writes nothing: the recording's own lines come later.
    EXPECT_EQ(text.find("ID-"), std::string::npos) << text;
}

// Changed recording settings: the same encoder selection reconfigures each
// video encoder in place; another GPU replaces it with one that feeds the
// same recorder. An audio-only sub-track gets no video encoder.
TEST_F(KTAVPipelineRecordersTest, RecordingSettingsReconfigureOrReplaceTheVideoEncoders)
{
    auto pipeline = MakeRecordingPipeline();
    std::string main;
    std::string sub;
    ASSERT_TRUE(pipeline->AddRecorder({}, 1, 1, main, -1).Succeeded());
    ASSERT_TRUE(pipeline->AddRecorder({}, 2, 1, sub, -1).Succeeded());
    KTAVUnitPtr encoder;
    ASSERT_TRUE(FindRecordingEncoders(pipeline, main, &encoder, nullptr) && encoder);
    // The configuration before any change, kept as text to show below that the encoder took the
    // new quality although the object stayed the same.
    const std::string configuration = encoder->GetJsonProperty(kKTAVPropVideoEncoderConfiguration);

    KTAVEngineSettings settings = pipeline->GetSettings();
    settings.recording.mRecordingQuality = 0.9;
    pipeline->ApplyConfigurationRecording(settings, false);
    KTAVUnitPtr same;
    ASSERT_TRUE(FindRecordingEncoders(pipeline, main, &same, nullptr));
    // Compares the pointers: a new encoder with equal settings would not do.
    EXPECT_EQ(same, encoder);
    EXPECT_NE(same->GetJsonProperty(kKTAVPropVideoEncoderConfiguration), configuration);

    // The fixture set the GPU to UINT64_MAX, so 7 is a different selection and forces a
    // replacement.
    settings.videoEncoder.mGPUID = 7;
    const size_t videoSinks = pipeline->GetProcessor()->GetVideoSinks().size();
    pipeline->ApplyConfigurationRecording(settings, false);
    KTAVUnitPtr replaced;
    ASSERT_TRUE(FindRecordingEncoders(pipeline, main, &replaced, nullptr) && replaced);
    EXPECT_NE(replaced, encoder);
    EXPECT_FALSE(IsRegistered(encoder));
    // One encoder leaves the processor and one joins, so the count stays. One more would mean that
    // the old encoder was still being fed, one less that the new one was not attached.
    EXPECT_EQ(pipeline->GetProcessor()->GetVideoSinks().size(), videoSinks);
    // The replacement is created in the middle of a recording and has to be brought to the state
    // its recorder is already in.
    EXPECT_EQ(replaced->GetUnitState(), Recorder(pipeline, main)->GetUnitState());
    KTAVUnitPtr subVideo;
    FindRecordingEncoders(pipeline, sub, &subVideo, nullptr);
    EXPECT_FALSE(subVideo);

    auto recorder = Recorder(pipeline, main);
    // No video has been written before, so a single buffer on pin 0 must have come through the new
    // encoder.
    dynamic_cast<KTAVUnit*>(replaced.get())->WriteBufferToOutputPin(0, KTAVTestVideoFrame::Make(1, 1000));
    ASSERT_TRUE(recorder->Received().WaitFor(1));
    EXPECT_EQ(CountOn(recorder->Received(), 0), 1u);
    EXPECT_EQ(recorder->Recorded(kKTAVPropRecordingEnableRecording), "true");
}

// A main source of the maker's device with its own encoder records with
// that encoder, whatever the settings choose.
TEST_F(KTAVPipelineRecordersTest, TheMakersEncoderDeviceRecordsWithItsOwnEncoder)
{
    constexpr int32_t kEncoderDeviceSourceType = 9;
    char path[64];
    // The product number is printed in hex with four digits, so 117 becomes 0075. The whole path
    // is far shorter than the 64 characters of the buffer.
    std::snprintf(path, sizeof(path), "usb#vid_%04x&pid_%04x", static_cast<unsigned>(kKTAVMakerUSBVendorID),
                  117u);
    // Registered before the pipeline is made, because the pipeline needs this type for its main
    // source.
    KTAVScopedUnitType device = KTAVTestCaptureSource::Register(kEncoderDeviceSourceType, true, true, path);
    auto pipeline = MakeRecordingPipeline(kEncoderDeviceSourceType);
    // The settings as they stand, not as the pipeline took them for the device.
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.recording.mRecordingQuality = 0.8;
    // Makes sure the settings really ask for another encoder; otherwise the 5 expected below would
    // not show that the device overrides them.
    ASSERT_EQ(settings.videoEncoder.mEncoderType, kVideoToolbox);
    pipeline->ApplyConfigurationRecording(settings, false);
    EXPECT_EQ(pipeline->GetEncoderState().mActiveEncoderType, 5);

    // The counterpart: with an ordinary capture source the same kind of change leaves the encoder
    // from the settings active.
    auto other = MakeRecordingPipeline();
    KTAVEngineSettings otherSettings = other->GetSettings();
    otherSettings.recording.mRecordingQuality = 0.8;
    other->ApplyConfigurationRecording(otherSettings, false);
    EXPECT_EQ(other->GetEncoderState().mActiveEncoderType, kVideoToolbox);
}
