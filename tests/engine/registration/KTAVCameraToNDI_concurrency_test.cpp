// A simulated camera (1920x1080 NV12 at 30 fps with a linked microphone
// playing a tone) as the primary source of the preview pipeline, through
// the real units to the NDI output with one receiver of the stand-in runtime.

#include "engine/devices/KTAVSourceVideoCaptureAVFoundation.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "platform/audiotoolbox/testing/AudioToolboxTesting.h"
#include "platform/avfoundation/AVCaptureSimulatedCamera.h"
#include "platform/avfoundation/testing/AVFoundationCaptureTesting.h"
#include "platform/avfoundation/testing/AVFoundationTesting.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "platform/quartzcore/CALayer.h"
#include "tests/support/KTAVManualMainLoop.h"
#include "tests/support/KTAVTestNDIOutputEnvironment.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

// Runs a camera's pictures and sound through the whole engine and measures what arrives at the NDI
// runtime. The fixture resets the manager, which is a singleton, and the simulated platform before
// and after the test, so no state carries over. The test announces the devices, selects the camera
// in the settings, starts camera, pipeline and output in that order, and then polls while running
// the main loop by hand. Sound is judged by the strength of the 1000 Hz tone, pictures by their
// number and size.
constexpr double kPi = 3.14159265358979323846;
constexpr double kToneHz = 1000.0;

std::string RuntimeFolder()
{
    return std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";
}

// Correlates the samples with one complex oscillation, which is a single term of a Fourier
// transform. A sine of amplitude A over n samples sums to about A * n / 2, hence the factor 2 / n.
// With amplitude 0.5 and 480 samples, ten periods at 48000, the sum is 120 and the result 0.5. The
// samples must not be empty, because their count is the divisor.
double ToneAmplitude(const std::vector<float>& samples, double frequency, double rate)
{
    std::complex<double> sum;
    for (size_t i = 0; i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * std::polar(1.0, -2 * kPi * frequency * static_cast<double>(i) / rate);
    return 2 * std::abs(sum) / static_cast<double>(samples.size());
}

class KTAVCameraToNDITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mRuntime.IsOpen());
        mNDI.Apply();
        AudioToolboxTesting::Reset();
        AVFoundationTestingReset();
        AVFoundationTestingResetCapture();
        KTAVRegisterEngineUnits();
        KTAVManagerTesting::TearDownAndReset();
        mHost->setFrame(CGRectMake(0, 0, 320, 180));
    }
    void TearDown() override
    {
        // Also needed when a failed assertion has left the test before its own Stop.
        mCamera.Stop();
        KTAVManagerTesting::TearDownAndReset();
        // Work that the teardown left queued runs here, before the simulated platform is reset.
        mLoop.RunPending();
        AudioToolboxTesting::Reset();
        AVFoundationTestingReset();
        AVFoundationTestingResetCapture();
    }

    // Must stay ahead of mRuntime, which is initialised from it; members are set up in the order
    // they are declared.
    KTAVTestNDIOutputEnvironment mNDI{"camera-to-ndi", RuntimeFolder()};
    KTAVManager* const mManager = KTAVManager::GetInstance();
    NDIRuntimeTesting& mRuntime = mNDI.Runtime();
    KTAVManualMainLoop mLoop;
    std::shared_ptr<CALayer> mHost = CALayer::layer();
    AVCaptureSimulatedCamera mCamera{{"camera", 1920, 1080, 30.0, "camera-mic", kToneHz, 0.5f}};
};

TEST_F(KTAVCameraToNDITest, TheCamerasPicturesAndToneReachTheNDIRuntime)
{
    // The identifiers have to agree with those given to mCamera, and "camera" again with the
    // device path in the settings. The camera lists its microphone as linked.
    AVFoundationTestingAddDevice({"camera", "Camera", {AVMediaTypeVideo}, {"camera-mic"}, 30.0, 1920, 1080});
    AVFoundationTestingAddDevice({"camera-mic", "Camera Microphone", {AVMediaTypeAudio}, {}, 0.0, 0, 0});
    mManager->LoadEngineSettings(mNDI.Home().GetPath());
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.primarySource.sourceDeviceType = KTAVSourceVideoCaptureAVFoundation::kSourceType;
    settings.primarySource.sourceDevicePath = "camera";
    mManager->SetEngineSettings(settings, false, false);
    mManager->Init();
    mCamera.Start();
    ASSERT_TRUE(mManager
                    ->InitPipeline(reinterpret_cast<uintptr_t>(mHost.get()), false, 0,
                                   KTAVSourceVideoCaptureAVFoundation::kSourceType)
                    .Succeeded());
    KTAVUnitPtr source;
    ASSERT_TRUE(mManager->FindSource(KTAVSourceVideoCaptureAVFoundation::kSourceType, 0, source, nullptr).Succeeded());
    mManager->StartNDIOutput();
    ASSERT_TRUE(mManager->IsNDIOutputActive());
    // Pictures, and a block of sound that carries the tone on its left
    // channel (planar float); a loaded machine may send silence at first.
    int64_t scanned = 0;
    double loudest = 0.0;
    ASSERT_TRUE(TestWaitUntil(
        [&] {
            mLoop.RunPending();
            const ndisim_counts counts = mRuntime.Counts();
            // The position is kept outside the lambda, so each block is examined once over all
            // polls. Blocks that are skipped count as examined too.
            for (; scanned < counts.audios; ++scanned) {
                ndisim_audio_record block{};
                if (!mRuntime.Audio(scanned, &block) || block.frame.no_samples < 256)
                    continue;
                const std::vector<float> data = mRuntime.AudioData(scanned);
                if (data.size() < static_cast<size_t>(block.frame.no_samples))
                    continue;
                // In planar data all samples of the first channel come first, so the leading
                // no_samples values are the left channel. The size check above keeps this range
                // inside the data.
                const std::vector<float> left(data.begin(), data.begin() + block.frame.no_samples);
                loudest = std::max(loudest, ToneAmplitude(left, kToneHz, 48000));
            }
            // Both conditions must hold in the same poll; 30 pictures are about one second at 30
            // fps.
            return counts.videos >= 30 && loudest > 0.2;
        },
        std::chrono::seconds(120)));
    mManager->StopNDIOutput();
    mCamera.Stop();

    const ndisim_counts counts = mRuntime.Counts();
    EXPECT_EQ(counts.rejected, 0) << mRuntime.LastError();
    // Goes over everything received, including pictures that came after the wait had ended.
    for (int64_t i = 0; i < counts.videos; ++i) {
        ndisim_video_record record{};
        ASSERT_TRUE(mRuntime.Video(i, &record));
        EXPECT_EQ(record.frame.xres, 1920);
        EXPECT_EQ(record.frame.yres, 1080);
    }
    for (int64_t i = 0; i < counts.audios; ++i) {
        ndisim_audio_record block{};
        ASSERT_TRUE(mRuntime.Audio(i, &block));
        EXPECT_EQ(block.frame.sample_rate, 48000);
        EXPECT_EQ(block.frame.no_channels, 2);
    }
    mManager->StopPreviewPipeline();
}

} // namespace
