#pragma once

// The surroundings of the real-unit recording tests: the engine manager's
// preview pipeline on the A/V test generator at 640 x 360, 30 fps, GOP 15,
// with the real x264 and AAC encoders, recorder sink and MP4 multiplexer,
// recording into the test's own folder, on engine time that keeps pace
// with the engine; and ffprobe's and ffmpeg's view of a file.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/pipelines/KTAVPipelinePreview.h"
#include "engine/pipelines/KTAVRecordingFileName.h"
#include "engine/recording/KTAVRecordingRestartHelper.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "tests/engine/registration/KTAVPacedEngineClock.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace real_recording {

constexpr int32_t kPreviewPipelineType = 1;
constexpr int32_t kTestGeneratorSourceType = 1;
constexpr int32_t kRecorderSinkType = 2;
constexpr int32_t kX264 = 1;
constexpr double kFrameRate = 30.0;
constexpr int64_t kGOPLength = 15;

// The sanitizers slow the encoders and the decoders several times. Engine
// time waits for them, so what a recording holds is the same; there the
// recordings are only kept shorter, so that the tests end in good time.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr int64_t kSecond = 1000000;

class KTAVRealRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", mHome.Path("home").c_str(), 1);
        setenv("XDG_DATA_HOME", mHome.Path("home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", mHome.Path("home/config").c_str(), 1);
        mClock.emplace();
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
        if (mClock)
            mClock->Run();
        mPreview.reset();
        KTAVManagerTesting::TearDownAndReset();
        ResetRecordingFileNameCounterForTesting();
        mClock.reset();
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

    // How long the file's sound goes on before it first falls silent for
    // 10 ms, looked at from 0.1 s on (a recording opens on a few silent
    // frames); its whole length when it never does.
    static double SoundUntilSilence(const std::string& path)
    {
        int status = 0;
        const std::string pcm =
            CTestMediaTools::Run("ffmpeg -v error -i '" + path + "' -map 0:a:0 -ac 1 -f s16le -", status);
        EXPECT_EQ(status, 0) << path;
        std::vector<int16_t> samples(pcm.size() / sizeof(int16_t));
        std::memcpy(samples.data(), pcm.data(), samples.size() * sizeof(int16_t));
        constexpr size_t kRate = 48000;
        constexpr size_t kSilentRun = kRate / 100;
        constexpr int kQuiet = 50;
        size_t run = 0;
        for (size_t i = kRate / 10; i < samples.size(); ++i) {
            run = std::abs(samples[i]) < kQuiet ? run + 1 : 0;
            if (run >= kSilentRun)
                return static_cast<double>(i + 1 - run) / kRate;
        }
        return static_cast<double>(samples.size()) / kRate;
    }

    std::optional<KTAVPacedEngineClock> mClock;
    CTestSavedEnvironment mEnvironment{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    CTestTemporaryFolder mHome{"real-recording"};
    KTAVManager* const mManager = KTAVManager::GetInstance();
    std::shared_ptr<KTAVPipelinePreview> mPreview;
};

// An MP4 file that holds only its 'ftyp' and the room kept for 'moov'.
constexpr std::uintmax_t kHeaderOnlySize = 48;

// A device thread reports a new signal frame rate for the source; returns
// once the restart helper has run every task that report queued.
inline void ReportSignalRateFromADevice(KTAVRecordingRestartHelper& helper, const std::string& sourceID, double rate)
{
    std::thread device([&] {
        KTAVPropertyKVPair pair(KVCPropertyTypeDouble, kKTAVPropDeviceSignalFrameRate);
        pair.value.doubleValue = rate;
        helper.UpdateObserver(sourceID, pair, nullptr);
    });
    device.join();
    // The helper's queue runs its tasks in turn: this one follows the restart.
    std::promise<void> restarted;
    helper.Post([&restarted] { restarted.set_value(); });
    restarted.get_future().wait();
}

inline std::uintmax_t FileSize(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

} // namespace real_recording
