// Capture control over the fake engine and the stand-in NDI runtime on the
// manual clock: starting and stopping, the watchdog in both states, the
// placeholder sender while idle, a start that finds no pipeline or sink, and
// the main source's connection state on the sink's placeholder picture.

#include "application/DXUStatusItemController.h"
#include "application/KTAVUnitPropertiesObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/application/DXUApplicationTest.h"

#include <algorithm>

namespace {

class DXUStatusItemControllerCaptureTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        // Launch decisions left queued by earlier tests run while no runtime is in reach.
        mLoop.AdvanceMilliseconds(1100);
        setenv("NDI_RUNTIME_DIR_V3", mFolder.c_str(), 1);
        ASSERT_TRUE(mRuntime.IsOpen());
        mRuntime.Reset();
        mRuntime.SetReceivers(0);
        NSUserDefaults::standardUserDefaults()->setBool(true, "ShouldBeActive");
        mEngine->AddDevice("Lumicap Calix S", "usb-A");
        KTAVEngineSettings settings = mEngine->GetEngineSettings();
        settings.primarySource.sourceDeviceType = 11;
        settings.primarySource.sourceDevicePath = "usb-A";
        mEngine->SetSettingsDirectly(settings);
        mController = DXUStatusItemController::controller();
        mController->setNdiAvailable(true);
        mController->show();
        // OBS does not run: the launch decision leaves it idle with the placeholder.
        mLoop.AdvanceMilliseconds(1000);
    }
    void TearDown() override
    {
        mController->setTerminating(true);
        mController->stopCapture(nullptr);
        mController->setNoDeviceSourceActive(false);
        if (mController->watchDog())
            mController->watchDog()->invalidate();
        mController.reset();
        DXUApplicationTest::TearDown();
    }
    int Count(const std::string& call) const
    {
        const std::vector<std::string> calls = mEngine->Calls();
        return int(std::count(calls.begin(), calls.end(), call));
    }
    std::vector<uint8_t> Drawn(const std::string& message)
    {
        std::vector<uint8_t> picture;
        mController->_produceNDIPlaceholderImageWithMessage(
            message, std::string("Lumicap Calix S"),
            [&](const std::vector<uint8_t>& bytes, CGSize) { picture = bytes; });
        return picture;
    }

    CTestSavedEnvironment mRuntimeEnvironment{"NDI_RUNTIME_DIR_V3"};
    const std::string mFolder = std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";
    NDIRuntimeTesting mRuntime{mFolder};
    DXUStatusItemControllerPtr mController;
};

TEST_F(DXUStatusItemControllerCaptureTest, IdleThePlaceholderSenderPublishesTheSearchingPicture)
{
    ASSERT_FALSE(mController->active());
    ASSERT_TRUE(mController->noDeviceSource());
    EXPECT_EQ(mRuntime.Counts().live_senders, 1);
    ASSERT_GE(mRuntime.Counts().videos, 1);
    ndisim_video_record record{};
    ASSERT_TRUE(mRuntime.Video(0, &record));
    EXPECT_EQ(record.frame.xres, 1920);
    EXPECT_EQ(record.frame.line_stride_in_bytes, 7680);
    // The background's top-left pixel in the sender's frame: premultiplied B, G, R, A.
    const std::vector<uint8_t> sent = mRuntime.VideoData(0);
    ASSERT_EQ(sent.size(), 8294400u);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 4), (std::vector<uint8_t>{0x30, 0x20, 0x18, 0xFF}));
    EXPECT_EQ(sent, Drawn("Searching for Signal…"));
    EXPECT_EQ(mController->statusItem()->image()->name(), "StatusItemTemplate");
    EXPECT_FALSE(mController->statusItem()->alternateImage());
}

// The idle picture is made when the sender starts and is sent unchanged
// while it runs, though the selected device goes and comes back.
TEST_F(DXUStatusItemControllerCaptureTest, TheIdlePictureStaysAsTheSenderStartedWithIt)
{
    const auto lastSent = [this] {
        const int64_t videos = mRuntime.Counts().videos;
        return videos > 0 ? mRuntime.VideoData(videos - 1) : std::vector<uint8_t>();
    };
    const std::vector<uint8_t> searching = Drawn("Searching for Signal…");
    ASSERT_EQ(lastSent(), searching);
    const int64_t before = mRuntime.Counts().videos;
    mEngine->RemoveDevice("usb-A");
    mLoop.AdvanceMilliseconds(2000);
    EXPECT_GT(mRuntime.Counts().videos, before);
    EXPECT_EQ(lastSent(), searching);
    mEngine->AddDevice("Lumicap Calix S", "usb-A");
    mLoop.AdvanceMilliseconds(2000);
    EXPECT_EQ(lastSent(), searching);
}

TEST_F(DXUStatusItemControllerCaptureTest, StartingRunsThePipelineAndHandsTheSinkItsPicture)
{
    ASSERT_TRUE(mController->_startCapture());
    EXPECT_TRUE(mController->active());
    EXPECT_EQ(Count("InitPipeline 0 0 0 11"), 1);
    EXPECT_EQ(Count("StartNDIOutput"), 1);
    const KTAVEngineSettings saved = mEngine->SavedSettings().back();
    EXPECT_TRUE(saved.enableVideoRendering && saved.enableAudioProcessing && saved.audioMute);
    // The placeholder's sender went before the sink's.
    EXPECT_FALSE(mController->noDeviceSource());
    EXPECT_EQ(mRuntime.Counts().live_senders, 0);
    EXPECT_EQ(mController->statusItem()->image()->name(), "StatusItemActive");
    EXPECT_EQ(mController->statusItem()->alternateImage()->name(), "StatusItemActiveAlt");

    std::shared_ptr<DXUFakeNDISink> sink = mEngine->mNDISink;
    ASSERT_TRUE(sink);
    EXPECT_EQ(mController->ndiSink(), sink);
    // Twice: before and after the source's state is read; size before bytes.
    EXPECT_EQ(sink->mWrites, (std::vector<std::string>{"width", "height", "bitmap", "bitmap"}));
    EXPECT_EQ(sink->mPlaceholderWidth, 1920);
    EXPECT_EQ(sink->mPlaceholderHeight, 1080);
    EXPECT_EQ(std::vector<uint8_t>(sink->mPlaceholder.begin(), sink->mPlaceholder.begin() + 4),
              (std::vector<uint8_t>{0x30, 0x20, 0x18, 0xFF}));
    EXPECT_EQ(sink->mPlaceholder, Drawn("Searching for Signal…"));

    // Already capturing: true, and nothing is started again.
    EXPECT_TRUE(mController->_startCapture());
    EXPECT_EQ(Count("InitPipeline 0 0 0 11"), 1);
}

TEST_F(DXUStatusItemControllerCaptureTest, TheSourcesConnectionStateChoosesTheSinksMessage)
{
    ASSERT_TRUE(mController->_startCapture());
    std::shared_ptr<DXUFakeNDISink> sink = mEngine->mNDISink;
    std::shared_ptr<DXUFakeCaptureSource> source = mEngine->mMainSource;
    source->SetIntProperty(kKTAVPropDeviceError, 1, false);
    mLoop.RunPending();
    EXPECT_EQ(sink->mPlaceholder, Drawn("Searching for Signal…"));  // error 1, yet connected
    source->SetBoolProperty(kKTAVPropDeviceUSBConnectionValid, false, false);
    mLoop.RunPending();
    EXPECT_EQ(sink->mPlaceholder, Drawn("USB 3 required for this device"));
    source->SetIntProperty(kKTAVPropDeviceError, 0, false);
    mLoop.RunPending();
    EXPECT_EQ(sink->mPlaceholder, Drawn("Device in Use by Other Software"));

    // Another property of the source changes nothing.
    const size_t writes = sink->mWrites.size();
    source->SetStringProperty(kKTAVPropFriendlyName, "renamed", true);
    mLoop.RunPending();
    EXPECT_EQ(sink->mWrites.size(), writes);
    // Nor does a change told without its property (the two-argument form),
    // whatever its pair names.
    KTAVPropertyKVPair lost(KVCPropertyTypeBool, kKTAVPropDeviceUSBConnectionValid);
    lost.value.boolValue = true;
    std::make_shared<KTAVUnitPropertiesObserver>(mController)->UpdateObserver(source->GetObjectID(), lost);
    mLoop.RunPending();
    EXPECT_EQ(sink->mWrites.size(), writes);
    EXPECT_FALSE(mController->deviceConnectionValid());

    // Stopped: the observer is gone, later changes reach nobody.
    mController->stopCapture(nullptr);
    source->SetBoolProperty(kKTAVPropDeviceUSBConnectionValid, true, false);
    mLoop.RunPending();
    EXPECT_EQ(sink->mWrites.size(), writes);
}

TEST_F(DXUStatusItemControllerCaptureTest, CaptureStopsOnTheThirtiethTickWithoutAReceiver)
{
    ASSERT_TRUE(mController->_startCapture());
    std::shared_ptr<DXUFakeNDISink> sink = mEngine->mNDISink;
    mLoop.AdvanceMilliseconds(28000);
    sink->mConnections = 1;  // seen on the 29th tick
    mLoop.AdvanceMilliseconds(1000);
    EXPECT_EQ(mController->zeroConnectionCount(), 0);
    sink->mConnections = 0;
    mLoop.AdvanceMilliseconds(29000);
    EXPECT_TRUE(mController->active());
    EXPECT_EQ(mController->zeroConnectionCount(), 29);
    mLoop.AdvanceMilliseconds(1000);
    EXPECT_FALSE(mController->active());
    EXPECT_EQ(Count("StopPreviewPipeline"), 1);
    EXPECT_FALSE(mController->ndiSink());
    // Back to the placeholder, published again.
    ASSERT_TRUE(mController->noDeviceSource());
    EXPECT_EQ(mRuntime.Counts().live_senders, 1);
    EXPECT_EQ(mController->zeroConnectionCount(), 0);
}

TEST_F(DXUStatusItemControllerCaptureTest, TicksWithoutAKnownSinkCountNothing)
{
    ASSERT_TRUE(mController->_startCapture());
    KTAVUnitPtr sink = mController->ndiSink();
    mLoop.AdvanceMilliseconds(5000);
    EXPECT_EQ(mController->zeroConnectionCount(), 5);
    mController->setNdiSink(nullptr);
    mLoop.AdvanceMilliseconds(40000);
    EXPECT_TRUE(mController->active());
    EXPECT_EQ(mController->zeroConnectionCount(), 5);
    // Known again, the count goes on where it was.
    mController->setNdiSink(sink);
    mLoop.AdvanceMilliseconds(25000);
    EXPECT_FALSE(mController->active());
}

TEST_F(DXUStatusItemControllerCaptureTest, AReceiverOnThePlaceholderStartsCaptureOnlyWhileCaptureIsWanted)
{
    mRuntime.SetReceivers(1);
    mLoop.AdvanceMilliseconds(2000);
    EXPECT_TRUE(mController->active());
    EXPECT_EQ(Count("InitPipeline 0 0 0 11"), 1);

    // "Disabled": the wish is gone; a receiver starts nothing.
    mController->setShouldBeActive(false);
    mController->stopCapture(nullptr);
    ASSERT_FALSE(mController->active());
    mLoop.AdvanceMilliseconds(3000);
    EXPECT_FALSE(mController->active());
    EXPECT_EQ(Count("InitPipeline 0 0 0 11"), 1);
}

// The engine's results are not looked at: without a pipeline or its sink
// capture still counts as running, and with no sink known the watchdog
// never ends it.
TEST_F(DXUStatusItemControllerCaptureTest, AStartWithoutPipelineOrNDISinkStaysCapturingWithoutTheWatchdog)
{
    struct Case {
        const char* what;
        KTAVResult init;
        bool sink;
    };
    for (const Case& c : {Case{"pipeline fails", KTAVResult::ErrUnknown, true}, Case{"no sink", KTAVResult::Ok, false}}) {
        mEngine->mInitPipelineResult = c.init;
        mEngine->mPipelineHasNDISink = c.sink;
        const int starts = Count("StartNDIOutput");
        const int stops = Count("StopPreviewPipeline");
        EXPECT_TRUE(mController->_startCapture()) << c.what;
        EXPECT_EQ(Count("StartNDIOutput"), starts + 1) << c.what;
        mLoop.AdvanceMilliseconds(40000);
        EXPECT_TRUE(mController->active()) << c.what;
        EXPECT_FALSE(mController->ndiSink()) << c.what;
        EXPECT_FALSE(mController->noDeviceSource()) << c.what;
        EXPECT_EQ(mRuntime.Counts().live_senders, 0) << c.what;
        EXPECT_EQ(mController->statusItem()->image()->name(), "StatusItemActive") << c.what;
        mController->stopCapture(nullptr);
        EXPECT_EQ(Count("StopPreviewPipeline"), stops + 1) << c.what;
        EXPECT_FALSE(mController->active()) << c.what;
    }
}

TEST_F(DXUStatusItemControllerCaptureTest, StopWhileIdleDoesNothingAndTerminatingLeavesNoPlaceholder)
{
    mController->stopCapture(nullptr);
    EXPECT_EQ(Count("StopPreviewPipeline"), 0);
    ASSERT_TRUE(mController->_startCapture());
    mController->setTerminating(true);
    mController->stopCapture(nullptr);
    EXPECT_FALSE(mController->active());
    EXPECT_FALSE(mController->noDeviceSource());
    EXPECT_EQ(mRuntime.Counts().live_senders, 0);
}

TEST_F(DXUStatusItemControllerCaptureTest, AStartIsRefusedWhileTheSelectedDeviceIsMissing)
{
    mEngine->RemoveDevice("usb-A");
    EXPECT_FALSE(mController->_startCapture());
    EXPECT_FALSE(mController->active());
    EXPECT_EQ(Count("InitPipeline 0 0 0 11"), 0);
    EXPECT_TRUE(mController->noDeviceSource());
}

} // namespace
