/*
 * Runs capture sessions against simulated devices and checks which inputs, outputs and connections
 * a session accepts and what reaches the delegates. The fixture registers a camera and a
 * microphone; the tests build inputs, outputs and sessions on them and inject pictures or sound
 * through the testing hooks. Samples arrive on the fixture's serial queue, where the recorder
 * stores them under a mutex, so a test drains that queue before it takes them. Simulated devices
 * and scripted refusals are shared by the whole process, which is why they are reset before and
 * after a test.
 */
#include "platform/avfoundation/AVCaptureAudioDataOutput.h"
#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/AVCaptureVideoDataOutput.h"
#include "platform/avfoundation/testing/AVFoundationCaptureTesting.h"
#include "platform/avfoundation/testing/AVFoundationTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Received {
    CMSampleBufferRef sample;
    std::shared_ptr<AVCaptureConnection> connection;
    // Keeps the sample retained while the test looks at it.
    std::shared_ptr<const void> retained;
};

// Both delegate interfaces declare captureOutput with the same signature, so the single override
// below serves pictures and sound alike.
class Recorder : public AVCaptureVideoDataOutputSampleBufferDelegate, public AVCaptureAudioDataOutputSampleBufferDelegate {
public:
    void captureOutput(const std::shared_ptr<AVCaptureOutput>&, const CMSampleBufferRef& sample,
                       const std::shared_ptr<AVCaptureConnection>& connection) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // CFRetain returns the pointer it was given, so the shared_ptr pairs this retain with one
        // CFRelease when the last copy of the entry goes. The raw sample pointer is valid for just
        // that long.
        received.push_back({sample, connection, std::shared_ptr<const void>(CFRetain(sample), CFRelease)});
    }
    std::vector<Received> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Moving the entries out leaves the list empty, so the next Take returns just what arrived
        // since this one.
        return std::move(received);
    }
    std::mutex mutex;
    std::vector<Received> received;
};

// Interleaved 48 kHz stereo: two channels of 32-bit floats make 2 x 4 = 8 bytes a frame, and with
// one frame a packet the packet is 8 bytes too.
const AudioStreamBasicDescription kStereoFloat{48000.0, kAudioFormatLinearPCM,
                                               kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked, 8, 1, 8, 2, 32, 0};

class AVCaptureSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting first gives the devices known positions: the camera is at index 0 and the
        // microphone at 1, which a test that looks up index 2 relies on.
        AVFoundationTestingReset();
        AVFoundationTestingResetCapture();
        camera = AVFoundationTestingAddDevice({"cam", "Camera", {AVMediaTypeVideo}, {"mic"}, 30.0, 64, 32});
        mic = AVFoundationTestingAddDevice({"mic", "Mic", {AVMediaTypeAudio}, {}, 0.0, 0, 0});
        queue = dispatch_queue_create("test", DISPATCH_QUEUE_SERIAL);
    }
    void TearDown() override
    {
        dispatch_release(queue);
        AVFoundationTestingReset();
        AVFoundationTestingResetCapture();
    }
    // Makes a 64 x 32 buffer, the same size as the camera is registered with. The caller receives
    // the reference that CVPixelBufferCreate made; if creation fails, the failure is recorded and
    // the pointer is still null.
    CVPixelBufferRef MakePixels(OSType format)
    {
        CVPixelBufferRef pixels = nullptr;
        EXPECT_EQ(CVPixelBufferCreate(nullptr, 64, 32, format, nullptr, &pixels), kCVReturnSuccess);
        return pixels;
    }

    AVCaptureDevicePtr camera;
    AVCaptureDevicePtr mic;
    dispatch_queue_t queue = nullptr;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(AVCaptureSessionTest, InputsHaveOnePortPerMediaTypeOfTheDevice)
{
    // Registered after the fixture's two devices, so it is found at index 2.
    AVFoundationTestingAddDevice({"muxed", "Muxed", {AVMediaTypeMuxed}, {}, 30.0, 64, 32});
    std::string error;
    AVCaptureDeviceInputPtr input = AVCaptureDeviceInput::deviceInputWithDevice(AVCaptureDevice::devices()[2], &error);
    ASSERT_TRUE(input);
    // A muxed device counts as two media types: its input gets a video port first and then an
    // audio port, both pointing back to the input.
    ASSERT_EQ(input->ports().size(), 2u);
    EXPECT_EQ(input->ports()[0]->mediaType(), AVMediaTypeVideo);
    EXPECT_EQ(input->ports()[1]->mediaType(), AVMediaTypeAudio);
    EXPECT_EQ(input->ports()[1]->input(), input);

    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(nullptr, &error));
    AVFoundationTestingCapture().SetRefusesInput("cam", true);
    // The call with a null device may already have written a message. Clearing it makes the later
    // check prove that the refusal itself reports one.
    error.clear();
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(camera, &error));
    EXPECT_FALSE(error.empty());
    AVFoundationTestingRemoveDevice("mic");
    // The fixture still holds the device object after its removal, yet no input can be made from
    // it. The null error pointer shows that a caller may decline the message.
    EXPECT_FALSE(AVCaptureDeviceInput::deviceInputWithDevice(mic, nullptr));
}

TEST_F(AVCaptureSessionTest, ARunningSessionDeliversPicturesInTheFormatTheOutputAsks)
{
    auto session = std::make_shared<AVCaptureSession>();
    AVCaptureDeviceInputPtr input = AVCaptureDeviceInput::deviceInputWithDevice(camera, nullptr);
    ASSERT_TRUE(session->canAddInput(input));
    session->addInput(input);
    // An input the session already holds cannot be added a second time.
    EXPECT_FALSE(session->canAddInput(input));
    auto output = std::make_shared<AVCaptureVideoDataOutput>();
    output->setVideoSettings({{AVCaptureSettingsKey(kCVPixelBufferPixelFormatTypeKey), kCVPixelFormatType_32BGRA}});
    output->setSampleBufferDelegate(recorder, queue);
    ASSERT_TRUE(session->canAddOutput(output));
    session->addOutput(output);
    // addOutput connected the camera's port to the output by itself; no connection was built by
    // hand.
    ASSERT_EQ(session->connections().size(), 1u);
    EXPECT_EQ(session->connections()[0]->output(), output);
    EXPECT_EQ(output->RequestedPixelFormat(), kCVPixelFormatType_32BGRA);

    // Not while stopped.
    AVFoundationTestingCapture().DeliverVideo("cam", [this](OSType format) { return MakePixels(format); });
    // Draining before the check matters: a sample still waiting in a queue would otherwise go
    // unnoticed and the test would pass wrongly.
    AVFoundationTestingDrainCaptureQueues();
    EXPECT_TRUE(recorder->Take().empty());

    session->startRunning();
    AVFoundationTestingCapture().DeliverVideo("cam", [this](OSType format) { return MakePixels(format); });
    // No device has this name, so of the two deliveries just the first may reach the recorder.
    AVFoundationTestingCapture().DeliverVideo("other", [this](OSType format) { return MakePixels(format); });
    // The queue is serial, so this empty block runs after the callbacks queued before it, and
    // dispatch_sync returns when they are done.
    dispatch_sync(queue, [] {});
    std::vector<Received> got = recorder->Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(CVPixelBufferGetPixelFormatType(CMSampleBufferGetImageBuffer(got[0].sample)), kCVPixelFormatType_32BGRA);
    EXPECT_EQ(got[0].connection->output(), output);

    session->stopRunning();
    // The test keeps its own reference to this buffer across the injection and gives it up at the
    // end.
    CVPixelBufferRef pixels = MakePixels(kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
    AVFoundationTestingInjectPixelBuffer("cam", pixels);
    dispatch_sync(queue, [] {});
    EXPECT_TRUE(recorder->Take().empty());
    CVPixelBufferRelease(pixels);
}

TEST_F(AVCaptureSessionTest, ACompanionConnectionCarriesSoundWithStereoChannels)
{
    auto session = std::make_shared<AVCaptureSession>();
    AVCaptureDeviceInputPtr input = AVCaptureDeviceInput::deviceInputWithDevice(mic, nullptr);
    // The NoConnections calls put the input and output into the session without linking them, so
    // the list stays empty until addConnection.
    session->addInputWithNoConnections(input);
    auto output = std::make_shared<AVCaptureAudioDataOutput>();
    output->setSampleBufferDelegate(recorder, queue);
    session->addOutputWithNoConnections(output);
    EXPECT_TRUE(session->connections().empty());
    AVCaptureConnectionPtr connection = AVCaptureConnection::connectionWithInputPorts({input->ports()[0]}, output);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(session->canAddConnection(connection));
    session->addConnection(connection);
    // Both channels exist before the session starts and before any sound arrives, so a volume can
    // be set in advance.
    ASSERT_EQ(connection->audioChannels().size(), 2u);
    connection->audioChannels()[1]->setVolume(0.5f);
    EXPECT_EQ(connection->audioChannels()[1]->volume(), 0.5f);

    session->startRunning();
    // Eight floats are 32 bytes, or four stereo frames at 8 bytes each. The six values not listed
    // are zero.
    const float pcm[8] = {0.5f, -0.5f};
    AVFoundationTestingInjectAudio("mic", kStereoFloat, pcm, sizeof(pcm));
    dispatch_sync(queue, [] {});
    std::vector<Received> got = recorder->Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(CMAudioFormatDescriptionGetStreamBasicDescription(CMSampleBufferGetFormatDescription(got[0].sample))
                  ->mChannelsPerFrame,
              2u);
    // The delegate gets the very connection object that was added by hand, not an equal copy.
    EXPECT_EQ(got[0].connection, connection);
}

TEST_F(AVCaptureSessionTest, ScriptedRefusals)
{
    auto session = std::make_shared<AVCaptureSession>();
    AVCaptureDeviceInputPtr input = AVCaptureDeviceInput::deviceInputWithDevice(camera, nullptr);
    auto output = std::make_shared<AVCaptureVideoDataOutput>();
    // Refusals are switched on and off around the same objects, so a changed answer can come from
    // the switch alone. Adding a refused input leaves the session without inputs.
    AVFoundationTestingCapture().SetRefusesSessionInput("cam", true);
    EXPECT_FALSE(session->canAddInput(input));
    session->addInput(input);
    EXPECT_TRUE(session->inputs().empty());
    AVFoundationTestingCapture().SetRefusesSessionInput("cam", false);
    session->addInput(input);
    AVFoundationTestingCapture().SetRefusesOutput(AVMediaTypeVideo, true);
    EXPECT_FALSE(session->canAddOutput(output));
    // The refusal goes by media type: an audio output is still welcome while video outputs are
    // turned away.
    EXPECT_TRUE(session->canAddOutput(std::make_shared<AVCaptureAudioDataOutput>()));
    AVFoundationTestingCapture().SetRefusesOutput(AVMediaTypeVideo, false);
    session->addOutputWithNoConnections(output);
    AVCaptureConnectionPtr connection = AVCaptureConnection::connectionWithInputPorts({input->ports()[0]}, output);
    AVFoundationTestingCapture().SetRefusesConnections(true);
    EXPECT_FALSE(session->canAddConnection(connection));
    AVFoundationTestingCapture().SetRefusesConnections(false);
    EXPECT_TRUE(session->canAddConnection(connection));
    // A connection from an input the session does not hold is refused.
    AVCaptureDeviceInputPtr stranger = AVCaptureDeviceInput::deviceInputWithDevice(mic, nullptr);
    // The output belongs to the session, but the microphone's input was never added to it.
    EXPECT_FALSE(session->canAddConnection(AVCaptureConnection::connectionWithInputPorts({stranger->ports()[0]}, output)));
}

} // namespace
