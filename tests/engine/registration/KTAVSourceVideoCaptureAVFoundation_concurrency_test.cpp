// The AVFoundation capture source in a test pipeline on the software GPU,
// over the simulated capture devices: device choice, the capture set-up
// (companion audio search, refusals, "Device Error"), video without copies,
// audio with the level meter, and Deinit and destruction while samples are
// queued and arriving.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/devices/KTAVSourceVideoCaptureAVFoundation.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/AVCaptureSimulatedCamera.h"
#include "platform/avfoundation/testing/AVFoundationCaptureTesting.h"
#include "platform/avfoundation/testing/AVFoundationTesting.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corevideo/CVBuffer.h"
#include "platform/corevideo/CVImageBuffer.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Source = KTAVSourceVideoCaptureAVFoundation;

// A device with video only. It has no sound of its own, so a source on it must find a companion
// audio device; linked holds the unique IDs offered for that search.
AVCaptureDeviceProfile Camera(const std::string& id, const std::string& name, std::vector<std::string> linked = {})
{
    return {id, name, {AVMediaTypeVideo}, std::move(linked), 30.0, 1280, 720};
}

// A device with audio only; frame rate and picture size are zero because it has no pictures.
AVCaptureDeviceProfile Microphone(const std::string& id, const std::string& name)
{
    return {id, name, {AVMediaTypeAudio}, {}, 0.0, 0, 0};
}

// Interleaved stereo at 48 kHz: 2 channels of 32-bit float make 8 bytes a frame, and a packet is
// one frame. A test block therefore needs two floats per frame, so 96 floats are 48 frames, or 1
// ms.
const AudioStreamBasicDescription kStereoFloat{48000.0, kAudioFormatLinearPCM,
                                               kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked, 8, 1, 8, 2, 32, 0};

// Fixture for the capture tests. A test adds simulated devices, makes a source on one of them,
// sets it running, injects pictures or sound under the device's ID, and reads what arrived from
// pin 0 (video) or pin 1 (audio). The simulated devices and their capture state are shared by the
// whole process, so they are reset both before and after each test.
class KTAVSourceVideoCaptureAVFoundationTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        KTAVRegisterEngineUnits();
        AVFoundationTestingReset();
        AVFoundationTestingResetCapture();
        mPipeline = std::make_shared<KTAVTestPipeline>();
        // A fatal failure here makes the framework skip the test body, but TearDown still runs, so
        // TearDown must cope with an empty mSources.
        ASSERT_TRUE(KTAVManager::GetInstance()->RegisterUnit(mPipeline).Succeeded());
        // The pipeline has its GPU before any source is made in it.
        mPipeline->SetGPU(std::static_pointer_cast<KTAVGPUInterface>(mEnvironment.GetGPU(0)));
    }
    void TearDown() override
    {
        // Sources are deinitialised while the pipeline and the manager still exist. A test may
        // already have called Deinit on its source, so a second call has to be harmless.
        for (const std::shared_ptr<Source>& source : mSources)
            source->Deinit();
        mSources.clear();
        KTAVManagerUnitsTest::TearDown();
        // GPU work still under way ends before the simulated capture state is cleared.
        MTLSoftwareGPUTesting::WaitUntilIdle();
        AVFoundationTestingReset();
        AVFoundationTestingResetCapture();
    }

    // A source of the path, initialised in the test pipeline.
    std::shared_ptr<Source> MakeSource(const std::string& path)
    {
        // The device is chosen by the path at once: its frame rate and size can be read as soon as
        // this returns. The source comes back paused, and a caller starts it with SetUnitState.
        auto source = std::make_shared<Source>(KTAVSourceCreationDescriptor{});
        source->SetDevicePath(path);
        source->SetOwner(mPipeline->GetSelfUnit());
        EXPECT_TRUE(source->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
        // Kept here as well so that TearDown can deinitialise the source when a failed ASSERT
        // leaves the test early. A test that wants the source destroyed must clear this list too.
        mSources.push_back(source);
        return source;
    }
    // Empties the pin's queue and returns the buffers in the order pulled, so a second call sees
    // only what came later.
    static std::vector<KTAVMediaBufferPtr> Take(const std::shared_ptr<Source>& source, int pin)
    {
        // Samples travel through the capture queues; without this drain the count below could be
        // read before the injected ones have arrived.
        AVFoundationTestingDrainCaptureQueues();
        std::vector<KTAVMediaBufferPtr> buffers;
        std::shared_ptr<KTAVQueueInterface> queue = source->GetOutputPin(pin)->GetQueue();
        KTAVMediaBufferPtr buffer;
        // The requested time lies far beyond any capture time. A failed pull or a null buffer also
        // ends the loop, so it cannot spin on a queue that reports buffers but gives none. Moving
        // the buffer out leaves the pointer null for the next pull.
        while (queue->GetBufferCount() > 0 &&
               queue->PullBuffer(KTAVTimestamp(INT64_MAX / 2), &buffer, true).Succeeded() && buffer)
            buffers.push_back(std::move(buffer));
        return buffers;
    }
    // The first sample of the next frames frames on the audio pin (a ring
    // buffer); NaN when it holds none.
    static float TakeAudio(const std::shared_ptr<Source>& source, int64_t frames)
    {
        AVFoundationTestingDrainCaptureQueues();
        std::shared_ptr<KTAVQueueInterface> queue = source->GetOutputPin(1)->GetQueue();
        KTAVAudioBufferPtr buffer;
        // NaN equals nothing, itself included, so a missing block fails an EXPECT_EQ and cannot be
        // mistaken for silence, which would be 0. Tests that expect no sound ask with isnan.
        if (!queue->PullAudioBuffer(KTAVTimestamp(0), &buffer, frames).Succeeded() || !buffer)
            return std::nanf("");
        std::shared_ptr<KTAVBufferRAM> ram;
        // The lock fills in ram and lasts until the function returns, which is after the sample
        // has been read.
        KTAVMediaBufferReadLock lock(buffer, &ram);
        return ram ? reinterpret_cast<const float*>(ram->GetData())[0] : std::nanf("");
    }
    // The caller owns one reference to the result and must release it or pass it to Inject. The
    // pixels are not filled in; the tests look at format, size and identity only.
    static CVPixelBufferRef Pixels(OSType format, size_t width = 1280, size_t height = 720)
    {
        CVPixelBufferRef pixels = nullptr;
        EXPECT_EQ(CVPixelBufferCreate(nullptr, width, height, format, nullptr, &pixels), kCVReturnSuccess);
        return pixels;
    }
    // Takes over the caller's reference: after the call the picture lives only as long as the
    // capture side holds it. A test that looks at the buffer afterwards injects it directly
    // instead and releases it itself.
    static void Inject(const std::string& device, CVPixelBufferRef pixels)
    {
        AVFoundationTestingInjectPixelBuffer(device, pixels);
        CVPixelBufferRelease(pixels);
    }

    // Declared first and so destroyed last, after the sources and the pipeline that use its GPU.
    KTAVSoftwareGPUEnvironment mEnvironment;
    std::shared_ptr<KTAVTestPipeline> mPipeline;
    std::vector<std::shared_ptr<Source>> mSources;
};

TEST_F(KTAVSourceVideoCaptureAVFoundationTest, ChoosesTheDeviceByUniqueID)
{
    AVFoundationTestingAddDevice(Camera("cam-1", "Camera"));
    // A muxed device carries picture and sound together, so it needs no companion.
    AVFoundationTestingAddDevice({"cam-2", "Other", {AVMediaTypeMuxed}, {}, 59.94, 1920, 1080});
    auto source = MakeSource("cam-2");
    EXPECT_DOUBLE_EQ(source->GetVideoFramerate(), 59.94);
    EXPECT_EQ(source->GetVideoSize(), KTCSizeInteger(1920, 1080));
    // No match keeps the device, while the path reads back the text.
    source->SetDevicePath("CAM-1");
    // "CAM-1" differs from "cam-1" only in case, so the match is case-sensitive and cam-2 stays in
    // use.
    EXPECT_EQ(source->GetDevicePath(), "CAM-1");
    EXPECT_EQ(source->GetVideoSize(), KTCSizeInteger(1920, 1080));
    // With two devices, 7 is out of range, and the index still reads 0.
    source->SetDeviceIndex(7);
    EXPECT_EQ(source->GetDeviceIndex(), 0);
    source->SetDevicePath("cam-1");
    EXPECT_EQ(source->GetVideoSize(), KTCSizeInteger(1280, 720));
    // Choosing devices, however often, does not start the capture.
    EXPECT_EQ(source->GetUnitState(), KTAVUnitStatePaused);
}

TEST_F(KTAVSourceVideoCaptureAVFoundationTest, AnEmptyPathFailsTheSetUpButAnswersOk)
{
    auto source = MakeSource("");
    // A failed set-up does not show in the return value; it is published through GetDeviceError.
    // That is why the tests check both after going to Running.
    EXPECT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
    EXPECT_EQ(source->GetDeviceError(), KTAVResult(KTAVResult::ErrUnknown).GetCode());
    EXPECT_TRUE(AVFoundationTestingCapture().RunningSessions().empty());
}

// Zero copy: the buffer's GPU storage holds the injected pixel buffer, and
// lets it go with the buffer.
TEST_F(KTAVSourceVideoCaptureAVFoundationTest, VideoBuffersHoldTheCamerasPixelBuffer)
{
    AVFoundationTestingAddDevice({"cam", "Camera", {AVMediaTypeMuxed}, {}, 30.0, 1280, 720});
    auto source = MakeSource("cam");
    ASSERT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
    EXPECT_EQ(source->GetDeviceError(), 0);
    // A muxed camera needs one session. A camera with a separate microphone gets two, as the
    // companion search tests show.
    ASSERT_EQ(AVFoundationTestingCapture().RunningSessions().size(), 1u);

    // 640 x 360 differs from the 1280 x 720 the device reports, so the first picture brings a size
    // change.
    CVPixelBufferRef pixels = Pixels(kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 640, 360);
    CVBufferSetAttachment(pixels, kCVImageBufferYCbCrMatrixKey, kCVImageBufferYCbCrMatrix_ITU_R_2020,
                          kCVAttachmentMode_ShouldPropagate);
    // The baseline is taken before injection, when only the test's own reference should count.
    const CFIndex before = CFGetRetainCount(pixels);
    AVFoundationTestingInjectPixelBuffer("cam", pixels);
    // The same buffer goes in twice: the first picture triggers the size change, and the second
    // arrives with the size settled, so its attachment counts.
    AVFoundationTestingInjectPixelBuffer("cam", pixels);
    std::vector<KTAVMediaBufferPtr> buffers = Take(source, 0);
    ASSERT_EQ(buffers.size(), 2u);
    auto first = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffers[0]);
    auto second = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffers[1]);
    ASSERT_TRUE(first && second);
    {
        // The inner scope matters: gpu and the lock must be gone before the retain count is
        // compared below, or they would keep the pixel buffer held.
        std::shared_ptr<KTAVBufferGPU> gpu;
        KTAVMediaBufferReadLock lock(first, &gpu);
        ASSERT_TRUE(gpu && gpu->mGPUBuffer);
        EXPECT_EQ(gpu->mGPUBuffer->GetPixelBuffer(), pixels);
        EXPECT_EQ(CVPixelBufferGetBaseAddressOfPlane(gpu->mGPUBuffer->GetPixelBuffer(), 1),
                  CVPixelBufferGetBaseAddressOfPlane(pixels, 1));
    }
    EXPECT_EQ(first->GetVideoFormat()->mFourCC, KTAVMakeFourCC("NV12"));
    EXPECT_EQ(first->GetVideoFormat()->mWidth, 640);
    // The size change resets the colour value; the attachment counts from the next picture on.
    EXPECT_EQ(first->GetVideoFormat()->mColorValue, 0);
    EXPECT_EQ(second->GetVideoFormat()->mColorValue, 2020);
    EXPECT_TRUE(first->IsKeyFrame());
    // One frame at 30 fps is 33333.3 microseconds, cut to a whole number.
    EXPECT_EQ(first->GetDuration().GetMicroseconds(), 33333);
    EXPECT_EQ(source->GetVideoSize(), KTCSizeInteger(640, 360));
    // The two casts and the vector share ownership of the buffers, so all three have to let go.
    first.reset();
    second.reset();
    buffers.clear();
    // Back at the baseline, neither the source nor the queue holds the picture any more. The count
    // is polled to allow for a release that comes slightly later.
    EXPECT_TRUE(TestWaitUntil([&] { return CFGetRetainCount(pixels) == before; }));
    CVPixelBufferRelease(pixels);
}

TEST_F(KTAVSourceVideoCaptureAVFoundationTest, AnotherCanvasFourCCAsksForBGRAAndLabelsIt)
{
    AVFoundationTestingAddDevice({"cam", "Camera", {AVMediaTypeMuxed}, {}, 30.0, 1280, 720});
    auto source = MakeSource("cam");
    // The format's FourCC is taken when the device is chosen.
    source->SetDevicePath("");
    const KTAVFourCC canvas = KTAVManager::GetInstance()->GetCanvasFourCC();
    ASSERT_EQ(canvas, KTAVMakeFourCC("NV12"));
    source->SetDevicePath("cam");
    ASSERT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
    // The callback is told the format the video output asked for, here the NV12 one that matches
    // the canvas, and answers with a BGRA picture all the same.
    AVFoundationTestingCapture().DeliverVideo("cam", [](OSType format) {
        EXPECT_EQ(format, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
        return Pixels(kCVPixelFormatType_32BGRA);
    });
    std::vector<KTAVMediaBufferPtr> buffers = Take(source, 0);
    // This also proves that the callback ran; otherwise its inner check would pass by never being
    // reached.
    ASSERT_EQ(buffers.size(), 1u);
    // A BGRA picture is labelled BGRA, not with the canvas FourCC.
    EXPECT_EQ(std::dynamic_pointer_cast<KTAVVideoBuffer>(buffers[0])->GetVideoFormat()->mFourCC,
              KTAVMakeFourCC("BGRA"));
}

TEST_F(KTAVSourceVideoCaptureAVFoundationTest, AudioGoesToTheLevelMeterAndPinOne)
{
    AVFoundationTestingAddDevice({"cam", "Camera", {AVMediaTypeMuxed}, {}, 30.0, 1280, 720});
    auto source = MakeSource("cam");
    // The level meter exists as soon as the source is made, before any capture runs.
    ASSERT_TRUE(source->GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::AudioLevelmeter));
    ASSERT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
    // 960 stereo frames, 20 ms at 48 kHz.
    std::vector<float> pcm(960 * 2, 0.25f);
    AVFoundationTestingInjectAudio("cam", kStereoFloat, pcm.data(), pcm.size() * sizeof(float));
    // 0.25 is exact in binary floating point, so equality is a fair test that the sound arrives
    // unscaled. Asking for all 960 frames shows that the whole block came through.
    EXPECT_EQ(TakeAudio(source, 960), 0.25f);

}

// The companion audio search for a video-only camera "Camera" (linked to
// "link-a" and "link-b" where the case lists them).
struct CompanionCase {
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    // Added in this order after the camera; the order decides between two devices whose names both
    // match.
    std::vector<AVCaptureDeviceProfile> devices;
    std::vector<std::string> linked;
    std::string defaultAudio;
    // Empty: no audio device anywhere, so the camera is not captured and
    // the set-up's ErrNotFound is published.
    std::string expected;
};

class KTAVSourceCompanionSearchTest : public KTAVSourceVideoCaptureAVFoundationTest,
                                      public ::testing::WithParamInterface<CompanionCase> {};

TEST_P(KTAVSourceCompanionSearchTest, FindsTheAudioDevice)
{
    const CompanionCase& c = GetParam();
    AVFoundationTestingAddDevice(Camera("cam", "Camera", c.linked));
    // The devices are all present before the default is named and before the source looks for its
    // companion.
    for (const AVCaptureDeviceProfile& device : c.devices)
        AVFoundationTestingAddDevice(device);
    AVFoundationTestingSetDefaultAudioDevice(c.defaultAudio);
    auto source = MakeSource("cam");
    ASSERT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
    const std::vector<std::shared_ptr<AVCaptureSession>> sessions = AVFoundationTestingCapture().RunningSessions();
    // Without a companion even the picture is given up, so there is no session to examine further.
    if (c.expected.empty()) {
        EXPECT_EQ(source->GetDeviceError(), KTAVResult(KTAVResult::ErrNotFound).GetCode());
        EXPECT_TRUE(sessions.empty());
        return;
    }
    EXPECT_EQ(source->GetDeviceError(), 0);
    ASSERT_EQ(sessions.size(), 2u);
    // Session 0 is the camera's and session 1 the companion's, whose only input must be the
    // expected device.
    const std::vector<AVCaptureDeviceInputPtr> inputs = sessions[1]->inputs();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0]->device()->uniqueID(), c.expected);
    ASSERT_EQ(sessions[1]->connections().size(), 1u);
    // The channels must play at full volume, or the 0.5 injected below would not come back as 0.5.
    for (const AVCaptureAudioChannelPtr& channel : sessions[1]->connections()[0]->audioChannels())
        EXPECT_EQ(channel->volume(), 1.0f);
    // Its sound reaches pin 1.
    std::vector<float> pcm(96, 0.5f);
    // Injected under the companion's ID, not the camera's: 96 floats are the 48 frames read back.
    AVFoundationTestingInjectAudio(c.expected, kStereoFloat, pcm.data(), pcm.size() * sizeof(float));
    EXPECT_EQ(TakeAudio(source, 48), 0.5f);
}

// The cases fix the order of the search. Linked devices with sound come first, and the last of
// them wins: link-b beats link-a, a matching name and the default. Next comes a name match in
// either direction, "Cam" beginning "Camera" or "Camera Audio" beginning with it, where the first
// device wins: a beats b. The default audio device is the last resort, which gives usb. A second
// camera offers no sound, so the last case finds nothing.
INSTANTIATE_TEST_SUITE_P(
    DeviceSets, KTAVSourceCompanionSearchTest,
    ::testing::Values(
        CompanionCase{"LaterLinkedWins",
                      {Microphone("link-a", "A"), Microphone("link-b", "B"), Microphone("named", "Camera Audio")},
                      {"link-a", "link-b"}, "named", "link-b"},
        CompanionCase{"LinkedWithoutSoundIsSkipped",
                      {Camera("link-a", "Side"), Microphone("link-b", "B")}, {"link-a", "link-b"}, "", "link-b"},
        CompanionCase{"NameThatBeginsTheCameras", {Microphone("other", "Mic"), Microphone("cam-audio", "Cam")}, {},
                      "other", "cam-audio"},
        CompanionCase{"NameThatBeginsWithTheCameras",
                      {Microphone("a", "Camera Audio"), Microphone("b", "Camera Mic")}, {}, "", "a"},
        CompanionCase{"DefaultAudioDeviceLast", {Microphone("desk", "Desk"), Microphone("usb", "USB")}, {}, "usb",
                      "usb"},
        CompanionCase{"NoAudioAnywhere", {Camera("other", "Other")}, {}, "", ""}),
    [](const ::testing::TestParamInfo<CompanionCase>& info) { return info.param.name; });

TEST_F(KTAVSourceVideoCaptureAVFoundationTest, RefusalsFailTheSetUpWithItsCode)
{
    struct Refusal {
        std::function<void()> script;
        KTAVResult::Code code;
    };
    // Camera and linked microphone would be captured without trouble, so each failure below comes
    // from the scripted refusal alone.
    AVFoundationTestingAddDevice(Camera("cam", "Camera", {"mic"}));
    AVFoundationTestingAddDevice(Microphone("mic", "Mic"));
    // A refusal on the camera's side gives ErrUnknown; one on the sound side, be it the
    // microphone's input or the audio output, gives ErrNotFound, as if there were no audio device.
    const std::vector<Refusal> refusals = {
        {[] { AVFoundationTestingCapture().SetRefusesInput("cam", true); }, KTAVResult::ErrUnknown},
        {[] { AVFoundationTestingCapture().SetRefusesSessionInput("cam", true); }, KTAVResult::ErrUnknown},
        {[] { AVFoundationTestingCapture().SetRefusesSessionInput("mic", true); }, KTAVResult::ErrNotFound},
        {[] { AVFoundationTestingCapture().SetRefusesOutput(AVMediaTypeAudio, true); }, KTAVResult::ErrNotFound},
    };
    for (const Refusal& refusal : refusals) {
        // Clears the previous case's refusal but keeps the devices: the run after the loop still
        // captures "cam" following the same call.
        AVFoundationTestingResetCapture();
        refusal.script();
        auto source = MakeSource("cam");
        EXPECT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
        EXPECT_EQ(source->GetDeviceError(), KTAVResult(refusal.code).GetCode());
        // Holds for the sound refusals too: the camera's session must not be left running alone.
        EXPECT_TRUE(AVFoundationTestingCapture().RunningSessions().empty());
        // Ends this source before the next case makes its own; TearDown will call Deinit on it
        // once more.
        source->Deinit();
    }
    // A refused video output is left out: the capture runs, without pictures.
    AVFoundationTestingResetCapture();
    AVFoundationTestingCapture().SetRefusesOutput(AVMediaTypeVideo, true);
    auto source = MakeSource("cam");
    source->SetUnitState(KTAVUnitStateRunning);
    // Unlike a refused audio output, this is no device error, so a code of 0 does not promise
    // pictures.
    EXPECT_EQ(source->GetDeviceError(), 0);
    Inject("cam", Pixels(kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange));
    EXPECT_TRUE(Take(source, 0).empty());
}

TEST_F(KTAVSourceVideoCaptureAVFoundationTest, PausingStopsAndRunningTwiceChangesNothing)
{
    AVFoundationTestingAddDevice({"cam", "Camera", {AVMediaTypeMuxed}, {}, 30.0, 1280, 720});
    auto source = MakeSource("cam");
    ASSERT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
    // Holding the session lets the test query it after the source has paused. With no session
    // running, at() throws and fails the test where an index would read past the end.
    const std::shared_ptr<AVCaptureSession> session = AVFoundationTestingCapture().RunningSessions().at(0);
    EXPECT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
    ASSERT_EQ(AVFoundationTestingCapture().RunningSessions().size(), 1u);
    // The same session object shows that the second request did not build the set-up again.
    EXPECT_EQ(AVFoundationTestingCapture().RunningSessions()[0], session);
    EXPECT_EQ(source->SetUnitState(KTAVUnitStatePaused), KTAVResult::Ok);
    EXPECT_FALSE(session->isRunning());
    // The device still exists while paused, but its picture must not reach the pin.
    Inject("cam", Pixels(kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange));
    EXPECT_TRUE(Take(source, 0).empty());
}

// Only the outputs of the last set-up deliver: pictures an earlier set-up's
// output still hands over are ignored.
TEST_F(KTAVSourceVideoCaptureAVFoundationTest, SamplesOfAnEarlierSetUpAreIgnored)
{
    AVFoundationTestingAddDevice({"cam", "Camera", {AVMediaTypeMuxed}, {}, 30.0, 1280, 720});
    auto source = MakeSource("cam");
    ASSERT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
    // Kept alive by the test so that it can be started again after the source has moved on to a
    // new set-up.
    const std::shared_ptr<AVCaptureSession> earlier = AVFoundationTestingCapture().RunningSessions().at(0);
    ASSERT_EQ(source->SetUnitState(KTAVUnitStatePaused), KTAVResult::Ok);
    ASSERT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
    // Started by hand, the old session now runs beside the new one, and an injected sample goes to
    // the outputs of both.
    earlier->startRunning();
    ASSERT_EQ(AVFoundationTestingCapture().RunningSessions().size(), 2u);

    Inject("cam", Pixels(kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange));
    std::vector<float> pcm(96, 0.5f);
    AVFoundationTestingInjectAudio("cam", kStereoFloat, pcm.data(), pcm.size() * sizeof(float));
    // One picture was injected; a second one here would have come through the earlier output.
    EXPECT_EQ(Take(source, 0).size(), 1u);
    EXPECT_EQ(TakeAudio(source, 48), 0.5f);
    // The first read used up the 48 injected frames. Had the earlier output delivered as well,
    // another 48 would be waiting.
    EXPECT_TRUE(std::isnan(TakeAudio(source, 48)));
    // The test started this session itself, so it also stops it.
    earlier->stopRunning();
}

// Deinit and destruction while a camera delivers and samples are queued:
// nothing reaches a deinitialised or destroyed unit.
TEST_F(KTAVSourceVideoCaptureAVFoundationTest, DeinitAndDestructionWhileSamplesArrive)
{
    AVFoundationTestingAddDevice(Camera("cam", "Camera", {"mic"}));
    AVFoundationTestingAddDevice(Microphone("mic", "Mic"));
    AVCaptureSimulatedCamera camera({"cam", 320, 180, 240.0, "mic", 1000.0, 0.5f});
    camera.Start();
    // Rounds 0 and 2 end the source by Deinit, rounds 1 and 3 by destruction, each time with the
    // camera still delivering.
    for (int round = 0; round < 4; ++round) {
        auto source = MakeSource("cam");
        ASSERT_EQ(source->SetUnitState(KTAVUnitStateRunning), KTAVResult::Ok);
        const int64_t start = camera.GetFrameCount();
        // At least four new camera frames must pass after the start, so the source is ended in the
        // middle of a running capture.
        ASSERT_TRUE(TestWaitUntil([&] { return camera.GetFrameCount() > start + 3; }));
        // Extra samples queued behind the camera's.
        for (int i = 0; i < 8; ++i)
            Inject("cam", Pixels(kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 320, 180));
        // A second thread keeps injecting while this one ends the source, so new samples can
        // arrive before, during and after that.
        std::thread injector([] {
            for (int i = 0; i < 8; ++i)
                Inject("cam", Pixels(kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, 320, 180));
        });
        if (round % 2 == 0) {
            source->Deinit();
            EXPECT_FALSE(source->IsInitialized());
        } else {
            // Destruction of an initialised unit runs Deinit itself.
            mSources.clear();
            // With the list cleared, this is the last reference the test holds, so the destructor
            // can run while the injector is still at work.
            source.reset();
        }
        // Joined before the drain, so none of the injector's samples can be queued after it.
        injector.join();
        // Drops the source that Deinit has ended; in the destruction rounds both are already
        // empty.
        mSources.clear();
        source.reset();
        // Runs the samples still queued now that the source is gone, so a delivery to a dead unit
        // would happen within the round that caused it.
        AVFoundationTestingDrainCaptureQueues();
    }
    // The camera stops delivering before TearDown resets the simulated devices.
    camera.Stop();
}

} // namespace
