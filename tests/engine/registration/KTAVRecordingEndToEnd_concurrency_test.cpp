// A recording from end to end over real units only: started and stopped
// through the engine manager's recording operations on the preview pipeline
// (A/V test generator, x264, AAC, recorder sink, MP4 multiplexer), named by
// the recording helper, read back by ffprobe, then played by a playback
// pipeline's file player into each H.264 decoder of the player.

#include "tests/engine/registration/KTAVRealRecordingFixture.h"

#include "engine/containers/KTAVTimeshiftBufferInterfacePureVirtual.h"
#include "engine/pipelines/KTAVPipelinePlayback.h"
#include "engine/recording/KTAVRecordingControl.h"
#include "engine/recording/KTAVRecordingRestartHelper.h"
#include "engine/recording/KTAVSourceFilePlayer.h"
#include "engine/units/KTAVFilter.h"
#include "platform/videotoolbox/VTCompressionProperties.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"
#include "tests/engine/recording/ManagerRestartOperations.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace real_recording;

namespace {

constexpr int32_t kOrdinaryRecording = 1;
constexpr int32_t kFilePlayerSourceType = 12;
constexpr int32_t kVideoToolboxDecoder = 20;
constexpr int32_t kMainConceptDecoder = 13;

// The length recorded: ten seconds, four under a sanitizer.
constexpr double kRecordedSeconds = kSanitized ? 4.0 : 10.0;
constexpr double kOneFrame = 1.0 / kFrameRate;

std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& ending)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        const std::string path = entry.path().string();
        if (path.size() > ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

int64_t VideoFrames(const std::string& path)
{
    const nlohmann::json report = CTestMediaTools::Probe("-show_streams", path);
    for (const auto& stream : report.at("streams"))
        if (stream.at("codec_type") == "video")
            return std::stoll(stream.value("nb_frames", std::string("-1")));
    return -1;
}


class KTAVRecordingEndToEndTest : public KTAVRealRecordingTest {
protected:
    void TearDown() override
    {
        TearDownPlayback();
        VTTestingSetEncoderSupported(kCMVideoCodecType_H264, true);
        KTAVRecordingControl::Install().GetRecordingRestartHelper()->SetOperations(nullptr);
        KTAVRealRecordingTest::TearDown();
    }

    void TearDownPlayback()
    {
        mPlayer.reset();
        if (mPlayback) {
            mManager->RemovePipeline(mPlayback);
            mPlayback->SetUnitState(KTAVUnitStatePaused);
            mPlayback->Deinit();
            mManager->ReleaseUnit(mPlayback);
            mPlayback.reset();
        }
    }

    // Plays the file from its start in a playback pipeline without preview
    // sink. The player's decoder, once the player has reached the end of
    // the file and paused its pipeline (null when it never did).
    KTAVUnitPtr PlayToTheEnd(const std::string& path)
    {
        // The player is given its file once its pipeline runs, so that it
        // plays it from the start once: a file opened while the pipeline
        // starts is sought again (and the decoder's count reset) when the
        // pipeline comes to run.
        KTAVPipelinePlaybackParams params;
        params.createPreviewSink = false;
        mPlayback = std::make_shared<KTAVPipelinePlayback>(params);
        std::shared_ptr<KTAVGPUInterface> gpu;
        if (mPreview->GetGPU(&gpu).Succeeded())
            mPlayback->SetGPU(gpu);
        mManager->RegisterUnit(mPlayback);
        if (!mPlayback->InitPipeline(false).Succeeded())
            return nullptr;
        mPlayback->ApplyConfiguration(mManager->GetEngineSettings());
        KTAVUnitPtr unit;
        if (!mManager->FindSource(kFilePlayerSourceType, 1, unit, mPlayback).Succeeded())
            return nullptr;
        mPlayer = std::dynamic_pointer_cast<KTAVSourceFilePlayer>(unit);
        if (!mPlayer || mPlayback->GetUnitState() != KTAVUnitStateRunning)
            return nullptr;
        mPlayer->SetStringProperty(kKTAVPropFilePath, path);
        // The end of the file pauses the pipeline the player runs in.
        if (!TestWaitUntil([&] { return mPlayback->GetUnitState() == KTAVUnitStatePaused; },
                           std::chrono::seconds(300)))
            return nullptr;
        return mPlayer->GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder);
    }

    // Waits until the running main recording's multiplexer holds that long.
    static bool WaitForRecorded(double seconds)
    {
        const int64_t target = static_cast<int64_t>(seconds * 1000000.0);
        return TestWaitUntil(
            [&] {
                const auto reader = KTAVSourceFilePlayer::GetTimeshiftReader();
                return reader && reader->GetRecordedDuration().GetMicroseconds() >= target;
            },
            std::chrono::seconds(300));
    }

    std::shared_ptr<KTAVPipelinePlayback> mPlayback;
    std::shared_ptr<KTAVSourceFilePlayer> mPlayer;
};

} // namespace

// Ten seconds recorded through the manager's recording operations give the
// renamed main file and its sub-track; ffprobe reads both with video and
// audio within a frame of each other, and the file player plays the main
// file to its end with as many decoded pictures as the file holds, through
// the VideoToolbox decoder and through the MainConcept decoder.
TEST_F(KTAVRecordingEndToEndTest, ARecordingMadeThroughTheManagerPlaysToItsEnd)
{
    const std::string folder = mHome.Path("Recordings");
    KTAV_Recording::KTAVRecordingMetaData metadata;
    ASSERT_EQ(mManager->StartRecordingInternal({}, kOrdinaryRecording, "Recording", metadata, false).GetCode(),
              KTAVResult::Ok);
    const std::string recordingPath = mManager->GetCurrentRecordingFullPath();
    ASSERT_FALSE(recordingPath.empty());

    // The main recording's multiplexer tells how much it holds.
    const auto reader = KTAVSourceFilePlayer::GetTimeshiftReader();
    ASSERT_TRUE(reader);
    const int64_t target = static_cast<int64_t>(kRecordedSeconds * 1000000.0);
    ASSERT_TRUE(TestWaitUntil([&] { return reader->GetRecordedDuration().GetMicroseconds() >= target; },
                              std::chrono::seconds(300)));
    // The main source's sub-track, stopped first with samples on disk, is
    // read while it is there: without live commentary the recording helper
    // drops it when it names the main file, whose sound it repeats.
    std::string subID;
    for (const auto& recording : mPreview->GetRecordings())
        if (recording.mFile.mClipNumber != 0)
            subID = recording.mMisc.mRecordingID;
    ASSERT_FALSE(subID.empty());
    const std::string subPath = FullPath(subID);
    ASSERT_TRUE(TestWaitUntil([&] { return FileSize(subPath) > kHeaderOnlySize; }, std::chrono::seconds(300)));
    mManager->StopRecordingInternal(subID, false, metadata, false);
    EXPECT_EQ(mPreview->GetRecordings().size(), 1u);
    const Probed sub = Probe(subPath);
    EXPECT_EQ(sub.codecs, (std::vector<std::string>{"aac"}));
    EXPECT_GT(sub.audioSeconds, 0.0);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(subPath), "");

    mManager->StopRecordingInternal(std::string(), false, metadata, false);
    EXPECT_TRUE(mManager->GetCurrentRecordingFullPath().empty());
    EXPECT_TRUE(mPreview->GetRecordings().empty());
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);

    // The recording helper gave the main file its final name.
    const std::vector<std::string> mains = FilesEndingIn(folder, ".mp4");
    ASSERT_EQ(mains.size(), 1u);
    EXPECT_NE(mains[0], recordingPath);
    std::printf("recorded %s, named %s\n", recordingPath.c_str(), mains[0].c_str());

    // The thumbnail rides along as the file's cover picture.
    Probed main = Probe(mains[0]);
    std::erase(main.codecs, std::string("png"));
    EXPECT_EQ(main.codecs, (std::vector<std::string>{"h264", "aac"}));
    std::printf("video %.3f s, audio %.3f s of %.1f s recorded\n", main.videoSeconds, main.audioSeconds,
                kRecordedSeconds);
    EXPECT_GT(main.videoSeconds, kRecordedSeconds - static_cast<double>(kGOPLength) / kFrameRate - kOneFrame);
    EXPECT_NEAR(main.audioSeconds, main.videoSeconds, kOneFrame);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(mains[0]), "");

    const int64_t frames = VideoFrames(mains[0]);
    ASSERT_GT(frames, 0);
    // The player decodes H.264 with VideoToolbox where the platform has a
    // hardware H.264 encoder, else with MainConcept.
    struct Case {
        const char* what;
        bool hardwareEncoder;
        int32_t decoderType;
    };
    const Case cases[] = {
        {"VideoToolbox decoder", true, kVideoToolboxDecoder},
        {"MainConcept decoder", false, kMainConceptDecoder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VTTestingSetEncoderSupported(kCMVideoCodecType_H264, c.hardwareEncoder);
        const KTAVUnitPtr decoder = PlayToTheEnd(mains[0]);
        ASSERT_TRUE(decoder);
        auto* filter = dynamic_cast<KTAVFilter*>(decoder.get());
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->GetFilterType(), c.decoderType);
        EXPECT_EQ(mPlayer->GetCurrentPosition(), mPlayer->GetMaximumPosition());
        // The decoder works through what the player handed it on its own thread.
        EXPECT_TRUE(TestWaitUntil([&] { return decoder->GetIntProperty(kKTAVPropDecodedFrames) >= frames; },
                                  std::chrono::seconds(300)));
        EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedFrames), frames);
        TearDownPlayback();
    }
}

// A change of the signal's frame rate during a recording, reported from a
// device thread, restarts it through the restart helper into a second file;
// both are named and play cleanly.
TEST_F(KTAVRecordingEndToEndTest, AFrameRateChangeDuringARecordingGivesTwoPlayableFiles)
{
    KTAVRecordingControl& control = KTAVRecordingControl::Install();
    const auto restart = std::make_shared<CManagerRestartWithoutPause>();
    control.GetRecordingRestartHelper()->SetOperations(restart);
    KTAVSourceDescriptor main;
    ASSERT_TRUE(mManager->FindMainSourceDescriptor(mPreview->GetObjectID(), main).Succeeded());

    KTAV_Recording::KTAVRecordingMetaData metadata;
    ASSERT_EQ(mManager->StartRecordingInternal({main}, kOrdinaryRecording, "Match", metadata, false).GetCode(),
              KTAVResult::Ok);
    const std::string first = mManager->GetCurrentRecordingFullPath();
    ASSERT_TRUE(WaitForRecorded(2.0));

    ReportSignalRateFromADevice(*control.GetRecordingRestartHelper(), main.mID, 50.0);
    EXPECT_EQ(restart->mPaused.load(), KTAVRecordingRestartHelper::kRestartPauseMicroseconds);
    const std::string second = mManager->GetCurrentRecordingFullPath();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, first);
    ASSERT_TRUE(WaitForRecorded(2.0));
    mManager->StopRecordingInternal(std::string(), false, metadata, false);
    EXPECT_EQ(control.GetRecordingRestartHelper()->GetEntryCount(), 0u);
    EXPECT_EQ(mManager->GetTimeshiftState(), 0);

    const std::vector<std::string> files = FilesEndingIn(mHome.Path("Recordings"), ".mp4");
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Probed probed = Probe(file);
        std::erase(probed.codecs, std::string("png"));
        EXPECT_EQ(probed.codecs, (std::vector<std::string>{"h264", "aac"}));
        EXPECT_GT(probed.videoSeconds, 2.0 - static_cast<double>(kGOPLength) / kFrameRate - kOneFrame);
        EXPECT_NEAR(probed.audioSeconds, probed.videoSeconds, kOneFrame);
        EXPECT_EQ(CTestMediaTools::DecodeErrors(file), "");
    }
}
