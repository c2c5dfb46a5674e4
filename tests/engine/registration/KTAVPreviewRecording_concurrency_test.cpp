// Recording over real units only: the engine manager's preview pipeline on
// the A/V test generator, with the real x264 and AAC encoders and the real
// recorder sink and MP4 multiplexer; the files are read back with ffprobe
// and decoded with ffmpeg.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/pipelines/KTAVPipelineEncoderSelection.h"
#include "engine/pipelines/KTAVPipelinePreview.h"
#include "engine/pipelines/KTAVRecordingFileName.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr int32_t kPreviewPipelineType = 1;
constexpr int32_t kTestGeneratorSourceType = 1;
constexpr int32_t kRecorderSinkType = 2;
constexpr int32_t kX264 = 1;
constexpr double kFrameRate = 30.0;
constexpr int64_t kGOPLength = 15;

// The sanitizers slow x264 below real time, most of all with other tests
// beside it: the pictures still queued for the encoder when a recording
// stops are then missing from its file, so there its length is not compared
// with the time it ran.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kEncodesInRealTime = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kEncodesInRealTime = false;
#else
constexpr bool kEncodesInRealTime = true;
#endif
#else
constexpr bool kEncodesInRealTime = true;
#endif

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

class KTAVPreviewRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", mHome.Path("home").c_str(), 1);
        setenv("XDG_DATA_HOME", mHome.Path("home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", mHome.Path("home/config").c_str(), 1);
        MTLSoftwareGPUTesting::UseDefaultDevices();
        KTAVRegisterEngineUnits();
        KTAVManagerTesting::TearDownAndReset();
        ResetRecordingFileNameCounterForTesting();

        mManager->LoadEngineSettings(mHome.GetPath());
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        settings.videoEncoder.mEncoderType = kX264;
        settings.videoEncoder.mAutomatic = false;
        settings.videoEncoder.mGPUID = UINT64_MAX;
        settings.maxPreviewResolution = KTCSizeInteger{640, 360};
        settings.maxPreviewFramerateFps = kFrameRate;
        settings.maxPreviewDuringRecordingResolution = KTCSizeInteger{640, 360};
        settings.maxPreviewDuringRecordingFrameRateFps = kFrameRate;
        settings.videoEncoderSettings.mWidth = 640;
        settings.videoEncoderSettings.mHeight = 360;
        settings.videoEncoderSettings.mFramerateFps = kFrameRate;
        settings.videoEncoderSettings.mGOPLength = kGOPLength;
        settings.recording.mRecordingFolder = mHome.Path("Recordings");
        mManager->SetEngineSettings(settings, false, false);
        mManager->Init();
        const KTAVResult started = mManager->InitPipeline(0, false, 0, kTestGeneratorSourceType);
        ASSERT_TRUE(started.Succeeded()) << started.GetCode();
        mPreview = std::dynamic_pointer_cast<KTAVPipelinePreview>(mManager->GetPipeline(kPreviewPipelineType));
        ASSERT_TRUE(mPreview);
        ASSERT_EQ(mPreview->GetUnitState(), KTAVUnitStateRunning);
    }

    void TearDown() override
    {
        mPreview.reset();
        KTAVManagerTesting::TearDownAndReset();
        ResetRecordingFileNameCounterForTesting();
    }

    std::string FullPath(const std::string& id)
    {
        KTAVUnitPtr recorder;
        if (!mManager->FindSink(kRecorderSinkType, recorder, mPreview, id).Succeeded())
            return {};
        return recorder->GetStringProperty(kKTAVPropRecordingFullPath);
    }

    // Stream durations by codec type ("video", "audio") and their codecs.
    struct Probed {
        std::vector<std::string> codecs;
        double videoSeconds = -1;
        double audioSeconds = -1;
    };
    static Probed Probe(const std::string& path)
    {
        Probed probed;
        const nlohmann::json report = CTestMediaTools::Probe("-show_streams", path);
        for (const auto& stream : report.at("streams")) {
            probed.codecs.push_back(stream.at("codec_name").get<std::string>());
            const double seconds = std::stod(stream.value("duration", std::string("-1")));
            if (stream.at("codec_type") == "video")
                probed.videoSeconds = seconds;
            if (stream.at("codec_type") == "audio")
                probed.audioSeconds = seconds;
        }
        return probed;
    }

    CTestSavedEnvironment mEnvironment{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    CTestTemporaryFolder mHome{"preview-recording"};
    KTAVManager* const mManager = KTAVManager::GetInstance();
    std::shared_ptr<KTAVPipelinePreview> mPreview;
};

// An MP4 file that holds only its 'ftyp' and the room kept for 'moov'.
constexpr std::uintmax_t kHeaderOnlySize = 48;

std::uintmax_t FileSize(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

} // namespace

// A 5 s main recording with an audio-only sub-track: the main file holds
// H.264 and AAC lasting the recording less its first GOP, the sub-track AAC
// alone.
TEST_F(KTAVPreviewRecordingTest, MainRecordingAndAudioSubtrackReadBack)
{
    std::string mainID;
    std::string subID;
    // The recording runs from its start (its units set running) to its
    // removal (its encoders leave the processor); the test generator runs in
    // real time.
    ASSERT_EQ(mPreview->AddRecorder({}, 1, 1, mainID, -1).GetCode(), KTAVResult::Ok);
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(mPreview->AddRecorder({}, 2, 1, subID, -1).GetCode(), KTAVResult::Ok);
    const std::string mainPath = FullPath(mainID);
    const std::string subPath = FullPath(subID);
    std::this_thread::sleep_until(start + std::chrono::seconds(5));
    // A sanitizer build may not have the sub-track's first samples on disk
    // after 5 s; a sub-track stopped before any would rightly have no 'moov'.
    const Clock::time_point patience = Clock::now() + std::chrono::seconds(60);
    while (FileSize(subPath) <= kHeaderOnlySize && Clock::now() < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    mPreview->RemoveRecorder(subID);
    const double recorded = Seconds(Clock::now() - start);
    mPreview->RemoveRecorder(mainID);

    const std::string mainName = mainPath.substr(mainPath.rfind('/') + 1);
    EXPECT_EQ(mainName.rfind("Recording_", 0), 0u) << mainName;
    EXPECT_EQ(mainName.substr(mainName.size() - 6), "-0.mp4") << mainName;
    EXPECT_EQ(subPath, mHome.Path("Recordings") + "/Subtrack_" + subID + ".m4a");

    const Probed main = Probe(mainPath);
    EXPECT_EQ(main.codecs, (std::vector<std::string>{"h264", "aac"}));
    const double expected = recorded - static_cast<double>(kGOPLength) / kFrameRate;
    std::printf("recorded %.3f s, video %.3f s, audio %.3f s\n", recorded, main.videoSeconds, main.audioSeconds);
    if (kEncodesInRealTime) {
        EXPECT_NEAR(main.videoSeconds, expected, 2.0 / kFrameRate) << "recorded " << recorded;
        EXPECT_NEAR(main.audioSeconds, expected, 2.0 / kFrameRate) << "recorded " << recorded;
    }
    EXPECT_GT(main.videoSeconds, 0.0);
    EXPECT_NEAR(main.audioSeconds, main.videoSeconds, 2.0 / kFrameRate);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(mainPath), "");

    const Probed sub = Probe(subPath);
    EXPECT_EQ(sub.codecs, (std::vector<std::string>{"aac"}));
    EXPECT_GT(sub.audioSeconds, 0.0);
    EXPECT_EQ(CTestMediaTools::DecodeErrors(subPath), "");
}

// Moving the encoder to another GPU during a recording replaces its video
// encoder; the file still plays to its end.
TEST_F(KTAVPreviewRecordingTest, AnEncoderReplacedDuringARecordingKeepsTheFilePlayable)
{
    std::string first;
    ASSERT_EQ(mPreview->AddRecorder({}, 1, 1, first, -1).GetCode(), KTAVResult::Ok);
    mPreview->RemoveRecorder(first);

    std::string id;
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(mPreview->AddRecorder({}, 1, 1, id, -1).GetCode(), KTAVResult::Ok);
    const std::string path = FullPath(id);
    EXPECT_EQ(path.substr(path.size() - 6), "-1.mp4") << path;
    KTAVUnitPtr before;
    ASSERT_TRUE(FindRecordingEncoders(mPreview, id, &before, nullptr) && before);

    std::this_thread::sleep_until(start + std::chrono::seconds(2));
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.videoEncoder.mGPUID = 1;
    mManager->SetEngineSettings(settings, false, false);
    KTAVUnitPtr after;
    ASSERT_TRUE(FindRecordingEncoders(mPreview, id, &after, nullptr) && after);
    EXPECT_NE(after, before);
    const double replacedAt = Seconds(Clock::now() - start);
    before.reset();

    std::this_thread::sleep_until(start + std::chrono::seconds(4));
    mPreview->RemoveRecorder(id);

    const Probed probed = Probe(path);
    EXPECT_EQ(probed.codecs, (std::vector<std::string>{"h264", "aac"}));
    EXPECT_EQ(CTestMediaTools::DecodeErrors(path), "");
    // Pictures of the new encoder follow those of the old one.
    if (kEncodesInRealTime) {
        EXPECT_GT(probed.videoSeconds, replacedAt - static_cast<double>(kGOPLength) / kFrameRate + 1.0);
    }
    EXPECT_GT(probed.videoSeconds, 0.0);
}
