// The USB capture source over the real engine manager and preview pipeline
// (its preview sink and renderers stand-ins) and the simulated Sorrel
// capture device: the open and its 5-second retry, the published
// connection and error, streaming with the signal, settings reaching the
// device, and the lifecycle's hard cases (pause while retrying, Running
// twice, Deinit while streaming, unplugging, a damaged device path).

#include "engine/core/KTAVApplicationFolders.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/usb/KTAVSourceVideoCaptureUSB.h"
#include "engine/usb/SorrelRTBoard.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/threads/NoxDispatchQueue.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestAudioRenderer.h"
#include "tests/support/KTAVTestPreviewSink.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestVideoRenderer.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <string>
#include <vector>

namespace {

constexpr int32_t kUSBSourceType = 11;
constexpr int32_t kPreviewSinkType = 1;
constexpr int32_t kVideoRendererType = 3;
constexpr int32_t kAudioRendererType = 5;

template <class Sink>
KTAVScopedUnitType RegisterStandIn(int32_t type)
{
    return KTAVScopedUnitType::Sink(type, [](const KTAVSinkCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVSink>(std::make_shared<Sink>(descriptor));
    });
}

// What the unit posts: "Device Error", "Device USB connection valid" and
// the forwarded signal properties, in order.
class PostRecorder : public KVObserver {
public:
    struct Post {
        std::string key;
        int64_t value;
    };
    void UpdateObserver(const std::string&, KTAVPropertyKVPair pair, KVCProperty*) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPosts.push_back({pair.key, pair.type == KVCPropertyTypeBool ? int64_t(pair.value.boolValue)
                                                                       : pair.value.intValue});
        mWake.notify_all();
    }
    std::vector<Post> Posts()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPosts;
    }
    size_t Count(const std::string& key, int64_t value)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        size_t count = 0;
        for (const Post& post : mPosts)
            count += post.key == key && post.value == value ? 1 : 0;
        return count;
    }
    bool WaitFor(const std::string& key, int64_t value, size_t times = 1)
    {
        return TestWaitUntil([&] { return Count(key, value) >= times; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mWake;
    std::vector<Post> mPosts;
};

class CountingLogger : public CRelayLogger {
public:
    int Relay(const char* origin, int, const char* text, int length) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (std::string(origin) == "KTAVSourceVideoCaptureUSB")
            mLines.emplace_back(text, static_cast<size_t>(length));
        return length;
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

class KTAVSourceVideoCaptureUSBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", mHome.Path("home").c_str(), 1);
        setenv("XDG_DATA_HOME", mHome.Path("home/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", mHome.Path("home/config").c_str(), 1);
        // The registration would present the host's own simulated device at
        // the same path as the test's: the first test would stream from it
        // and its unplug would reach nothing.
        setenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable, "none", 1);
        IOUSBTestingReset();
        KX200_DelayTesting::SetRecorder([](KX200_DelayTesting::SleepKind, int64_t) {});
        MTLSoftwareGPUTesting::UseDefaultDevices();
        KTAVRegisterEngineUnits();
        mPreviewSink.emplace(RegisterStandIn<KTAVTestPreviewSink>(kPreviewSinkType));
        mVideoRenderer.emplace(RegisterStandIn<KTAVTestVideoRenderer>(kVideoRendererType));
        mAudioRenderer.emplace(RegisterStandIn<KTAVTestAudioRenderer>(kAudioRendererType));
        KTAVManagerTesting::TearDownAndReset();
    }
    void TearDown() override
    {
        mSource.reset();
        ObserveSourceClass(false);
        KTAVManagerTesting::TearDownAndReset();
        DrainDeviceQueue();
        mSimulated.reset();
        KX200_DelayTesting::SetRecorder({});
        IOUSBTestingReset();
    }

    static std::string PathOf(const IOUSBSimulatedSorrelDevice& device)
    {
        return "usb://" + std::to_string(device.GetVendorID()) + "/" + std::to_string(device.GetProductID()) + "/" +
               std::to_string(device.GetLocationID());
    }

    // Waits until every device task posted so far has run.
    static void DrainDeviceQueue()
    {
        std::mutex mutex;
        std::condition_variable wake;
        bool done = false;
        KTAVSourceVideoCaptureUSB::GetDeviceQueue()->dispatch_async([&] {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            wake.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return done; });
    }

    // The preview pipeline with the USB capture source of that path as its
    // main source; the recorder hears the source from its creation on.
    void StartPipeline(const std::string& path, bool loadSettings = true)
    {
        if (loadSettings) {
            ASSERT_TRUE(mManager->LoadEngineSettings(mHome.GetPath()).Succeeded());
        }
        KTAVEngineSettings settings = mManager->GetEngineSettings();
        if (settings.primarySource.sourceDevicePath != path) {
            settings.primarySource.sourceDeviceType = kUSBSourceType;
            settings.primarySource.sourceDevicePath = path;
            mManager->SetEngineSettings(settings, false, false);
        }
        ASSERT_TRUE(mManager->Init().Succeeded());
        ObserveSourceClass(true);
        ASSERT_TRUE(mManager->InitPipeline(0, false, 0, kUSBSourceType).Succeeded());
        KTAVUnitPtr unit;
        ASSERT_TRUE(mManager->FindSource(kUSBSourceType, 0, unit, nullptr).Succeeded());
        mSource = std::dynamic_pointer_cast<KTAVSourceVideoCaptureUSB>(unit);
        ASSERT_TRUE(mSource);
    }

    void ObserveSourceClass(bool add)
    {
        // Registrations belong to the class's properties, so this hears the
        // unit the pipeline is about to make.
        const KVCMap* map = KTAVSourceVideoCaptureUSB::GetPropertyList();
        for (const std::string* name : {&kKTAVPropDeviceError, &kKTAVPropDeviceUSBConnectionValid,
                                        &kKTAVPropDeviceSignalState, &kKTAVPropDeviceSignalResolution,
                                        &kKTAVPropDeviceSignalFrameRate, &kKTAVPropDeviceSignalInterlacedMode}) {
            if (add)
                map->at(*name)->AddObserver(KVOItem::FromStrong(mPosts));
            else
                map->at(*name)->RemoveObserver(KVOItem::FromStrong(mPosts));
        }
    }

    void Plug(uint8_t speed = 3)
    {
        IOUSBSimulatedSorrelDevice::Options options;
        options.vendorID = kKTAVMakerUSBVendorID;
        options.speed = speed;
        mSimulated = std::make_unique<IOUSBSimulatedSorrelDevice>(options);
    }

    CTestSavedEnvironment mEnvironment{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                       IOUSBSimulatedSorrelDevice::kEnvironmentVariable};
    CTestTemporaryFolder mHome{"usb-source"};
    KTAVManager* const mManager = KTAVManager::GetInstance();
    std::optional<KTAVScopedUnitType> mPreviewSink;
    std::optional<KTAVScopedUnitType> mVideoRenderer;
    std::optional<KTAVScopedUnitType> mAudioRenderer;
    std::unique_ptr<IOUSBSimulatedSorrelDevice> mSimulated;
    std::shared_ptr<PostRecorder> mPosts = std::make_shared<PostRecorder>();
    std::shared_ptr<KTAVSourceVideoCaptureUSB> mSource;
};


TEST_F(KTAVSourceVideoCaptureUSBTest, BeforeAnyDeviceTheDevicePropertiesReadEmpty)
{
    Plug();
    StartPipeline("usb://1/2/3");
    // Not a device of the capabilities list: no capabilities, no object.
    EXPECT_FALSE(mSource->GetDevice());
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceSignalState), -1);
    EXPECT_EQ(mSource->GetSizeProperty(kKTAVPropVideoSize), (KTCSizeInteger{0, 0}));
    EXPECT_EQ(mSource->GetDoubleProperty(kKTAVPropVideoFramerateFps), 0.0);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceError), 0);
    EXPECT_TRUE(mSource->GetBoolProperty(kKTAVPropDeviceUSBConnectionValid));
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceAvailableAudioInputs), 0);
    EXPECT_FALSE(mSource->GetBoolProperty(kKTAVPropSourceSupportsPictureSettings));
    EXPECT_EQ(mSource->GetStringProperty(kKTAVPropDeviceFirmwareVersionString), "");
    mSource->SetIntProperty(kKTAVPropDeviceIndex, 4);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceIndex), 0);
    // Read-only properties refuse a set by name.
    mSource->SetIntProperty(kKTAVPropDeviceError, 7);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceError), 0);

    // A known device: its capabilities answer; a later unknown path keeps them.
    mSource->SetStringProperty(kKTAVPropDevicePath, PathOf(*mSimulated));
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceAvailableAudioInputs), 2);
    EXPECT_TRUE(mSource->GetBoolProperty(kKTAVPropSourceSupportsPictureSettings));
    EXPECT_NE(mSource->GetIOService(), 0u);
    mSource->SetStringProperty(kKTAVPropDevicePath, "usb://1/2/3");
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceAvailableAudioInputs), 2);
    EXPECT_EQ(mSource->GetIOService(), 0u);
}

// The USB capture-device case of the pipeline start: the real source opens
// the device, streams once the signal is there, and stops when it goes.
TEST_F(KTAVSourceVideoCaptureUSBTest, InitPipelineWithAUSBDeviceOpensAndStreamsWithTheSignal)
{
    Plug();
    StartPipeline(PathOf(*mSimulated));
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 1));
    EXPECT_EQ(mPosts->Count(kKTAVPropDeviceError, 0), 1u);
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = mSource->GetDevice();
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->IsDeviceReady());
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceSignalState, 1));
    ASSERT_TRUE(TestWaitUntil([&] { return device->IsStreaming(); }));
    EXPECT_TRUE(mSource->GetStreamingJustStarted());
    EXPECT_EQ(mSource->GetSizeProperty(kKTAVPropVideoSize), (KTCSizeInteger{1920, 1080}));
    EXPECT_NEAR(mSource->GetDoubleProperty(kKTAVPropVideoFramerateFps), 59.94, 0.01);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceSignalState), 1);
    EXPECT_EQ(mSource->GetSizeProperty(kKTAVPropDeviceSignalResolution), (KTCSizeInteger{1920, 1080}));
    EXPECT_EQ(mSource->GetStringProperty(kKTAVPropDeviceFirmwareVersionString), "10203");
    // The four signal properties reach the unit's observers.
    EXPECT_GE(mPosts->Count(kKTAVPropDeviceSignalResolution, 0), 1u);

    mSimulated->DropInput();
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceSignalState, -1));
    EXPECT_TRUE(TestWaitUntil([&] { return !device->IsStreaming(); }));
    mSimulated->SetInput(IOUSBSimulatedSorrelDevice::Input1080p5994());
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceSignalState, 1, 2));
    EXPECT_TRUE(TestWaitUntil([&] { return device->IsStreaming(); }));

    // Unplugged while streaming: the reads end, nothing crashes.
    mSimulated->Unplug();
    EXPECT_TRUE(TestWaitUntil([&] { return !device->IsStreaming(); }));
}

TEST_F(KTAVSourceVideoCaptureUSBTest, OnUSB2TheErrorIsOneAndEveryRetryPostsItAgain)
{
    Plug(2);
    StartPipeline(PathOf(*mSimulated));
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 0));
    const std::vector<PostRecorder::Post> posts = mPosts->Posts();
    ASSERT_GE(posts.size(), 3u);
    EXPECT_EQ(posts[0].key, kKTAVPropDeviceError);
    EXPECT_EQ(posts[0].value, 0);
    EXPECT_EQ(posts[1].key, kKTAVPropDeviceError);
    EXPECT_EQ(posts[1].value, 1);
    EXPECT_EQ(posts[2].key, kKTAVPropDeviceUSBConnectionValid);
    EXPECT_EQ(posts[2].value, 0);
    EXPECT_FALSE(mSource->GetBoolProperty(kKTAVPropDeviceUSBConnectionValid));
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceError), 1);
    EXPECT_TRUE(mSource->IsRetrying());
    // The retry, 5 s on, fails the same way and makes no board.
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceError, 1, 2));
    EXPECT_FALSE(mSource->GetDevice()->GetBoard());
    EXPECT_EQ(mPosts->Count(kKTAVPropDeviceUSBConnectionValid, 0), 1u);

    // Paused while retrying: the timer goes.
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStatePaused).Succeeded());
    DrainDeviceQueue();
    EXPECT_FALSE(mSource->IsRetrying());
    EXPECT_FALSE(mSource->GetDevice());
}

TEST_F(KTAVSourceVideoCaptureUSBTest, AHeldDeviceIsTakenOnTheFirstRetryAfterItIsFree)
{
    Plug();
    mSimulated->SetHeldByOtherClient(true);
    StartPipeline(PathOf(*mSimulated));
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 0));
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceError), 0);
    EXPECT_EQ(mPosts->Count(kKTAVPropDeviceError, 0), 1u);
    mSimulated->SetHeldByOtherClient(false);
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 1));
    EXPECT_TRUE(mSource->GetBoolProperty(kKTAVPropDeviceUSBConnectionValid));
    EXPECT_TRUE(TestWaitUntil([&] { return !mSource->IsRetrying(); }));
    EXPECT_TRUE(mSource->GetDevice()->IsDeviceReady());
    // The settings were applied on the successful retry.
    EXPECT_TRUE(TestWaitUntil([&] { return mSimulated->GetFabric().Generation4PictureBlock()[1] == 128; }));
}

TEST_F(KTAVSourceVideoCaptureUSBTest, APictureSettingGoesThroughTheEngineSettingsToTheDevice)
{
    Plug();
    StartPipeline(PathOf(*mSimulated));
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 1));
    mSource->SetIntProperty(kKTAVPropDevicePictureBrightness, 300);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDevicePictureBrightness), 300);
    EXPECT_EQ(mManager->GetEngineSettings()
                  .GetSourceSettings(PathOf(*mSimulated))
                  .mPictureSettings.mPictureBrightness,
              300);
    // Clamped by the device when it applies it.
    EXPECT_TRUE(TestWaitUntil([&] { return mSimulated->GetFabric().Generation4PictureBlock()[1] == 255; }));
    mSource->SetIntProperty(kKTAVPropDeviceAudioVolumeHDMI, 100);
    EXPECT_EQ(mSource->GetIntProperty(kKTAVPropDeviceAudioVolumeHDMI), 100);
}

TEST_F(KTAVSourceVideoCaptureUSBTest, SettersOnManyThreadsLoseNoChange)
{
    Plug();
    StartPipeline(PathOf(*mSimulated));
    std::vector<std::thread> threads;
    threads.emplace_back([&] { mSource->SetIntProperty(kKTAVPropDevicePictureBrightness, 11); });
    threads.emplace_back([&] { mSource->SetIntProperty(kKTAVPropDevicePictureContrast, 22); });
    threads.emplace_back([&] { mSource->SetIntProperty(kKTAVPropDevicePictureHue, 33); });
    threads.emplace_back([&] { mSource->SetIntProperty(kKTAVPropDeviceVideoColorRange, 34); });
    for (std::thread& thread : threads)
        thread.join();
    const KTAVEngineSourceSettings settings = mManager->GetEngineSettings().GetSourceSettings(PathOf(*mSimulated));
    EXPECT_EQ(settings.mPictureSettings.mPictureBrightness, 11);
    EXPECT_EQ(settings.mPictureSettings.mPictureContrast, 22);
    EXPECT_EQ(settings.mPictureSettings.mPictureHue, 33);
    EXPECT_EQ(settings.mVideoColorRange, 34);
}

TEST_F(KTAVSourceVideoCaptureUSBTest, RunningTwiceReplacesTheDeviceAfterStoppingAndClosingTheOld)
{
    Plug();
    StartPipeline(PathOf(*mSimulated));
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 1));
    std::shared_ptr<KTAVSorrelRTUSBDevice> first = mSource->GetDevice();
    ASSERT_TRUE(TestWaitUntil([&] { return first->IsStreaming(); }));
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    std::shared_ptr<KTAVSorrelRTUSBDevice> second = mSource->GetDevice();
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->IsStreaming());
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 1, 2));
    DrainDeviceQueue();
    EXPECT_FALSE(first->IsDeviceReady());
    EXPECT_TRUE(second->IsDeviceReady());
    // The old object's signal is no longer the unit's business.
    EXPECT_TRUE(TestWaitUntil([&] { return second->IsStreaming(); }));
}

TEST_F(KTAVSourceVideoCaptureUSBTest, PauseAndRunAgainReopensAndAPausedUnitWithoutDevicePostsNothing)
{
    Plug();
    StartPipeline(PathOf(*mSimulated));
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 1));
    std::shared_ptr<KTAVSorrelRTUSBDevice> first = mSource->GetDevice();
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStatePaused).Succeeded());
    EXPECT_FALSE(first->IsStreaming());
    DrainDeviceQueue();
    EXPECT_FALSE(mSource->GetDevice());
    EXPECT_FALSE(first->IsDeviceReady());
    const size_t posts = mPosts->Posts().size();
    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStatePaused).Succeeded());
    DrainDeviceQueue();
    EXPECT_EQ(mPosts->Posts().size(), posts);

    ASSERT_TRUE(mSource->SetUnitState(KTAVUnitStateRunning).Succeeded());
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 1, 2));
    ASSERT_TRUE(mSource->GetDevice());
    EXPECT_TRUE(TestWaitUntil([&] { return mSource->GetDevice()->IsStreaming(); }));
}

TEST_F(KTAVSourceVideoCaptureUSBTest, DeinitWhileStreamingStopsAndClosesTheDevice)
{
    Plug();
    StartPipeline(PathOf(*mSimulated));
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 1));
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = mSource->GetDevice();
    ASSERT_TRUE(TestWaitUntil([&] { return device->IsStreaming(); }));
    mSource->Deinit();
    EXPECT_FALSE(device->IsStreaming());
    DrainDeviceQueue();
    EXPECT_FALSE(device->IsDeviceReady());
    EXPECT_FALSE(device->IsPolling());
    // The closed object stays the unit's until it goes.
    EXPECT_EQ(mSource->GetDevice(), device);
}

TEST_F(KTAVSourceVideoCaptureUSBTest, SourceStartTimeResetsTheReaderOnlyAfterTheFirstRequest)
{
    Plug();
    StartPipeline(PathOf(*mSimulated));
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceUSBConnectionValid, 1));
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = mSource->GetDevice();
    ASSERT_TRUE(TestWaitUntil([&] { return device->IsStreaming() && mSource->GetStreamingJustStarted(); }));
    mSource->SetSourceStartTime(KTAVTimestamp(5000000));
    EXPECT_EQ(mSource->GetSourceStartTime().GetMicroseconds(), 5000000);
    EXPECT_TRUE(mSource->GetStreamingJustStarted());
    mSource->SetSourceStartTime(KTAVTimestamp(-1));
    EXPECT_FALSE(mSource->GetStreamingJustStarted());
    EXPECT_EQ(mSource->GetSourceStartTime().GetMicroseconds(), -1);
    mSource->SetSourceStartTime(KTAVTimestamp(-1));
    EXPECT_FALSE(mSource->GetStreamingJustStarted());
}

// A damaged path in the user's settings file names no device, logs one
// line and leaves the file as it was.
TEST_F(KTAVSourceVideoCaptureUSBTest, AMalformedPathFromTheSettingsFileSelectsNoDevice)
{
    Plug();
    // A first start settles what the manager itself stores.
    ASSERT_TRUE(mManager->LoadEngineSettings(mHome.GetPath()).Succeeded());
    ASSERT_TRUE(mManager->Init().Succeeded());
    KTAVEngineSettings settings = mManager->GetEngineSettings();
    settings.primarySource.sourceDeviceType = kUSBSourceType;
    settings.primarySource.sourceDevicePath = "usb://15228/1x8/" + std::to_string(mSimulated->GetLocationID());
    ASSERT_TRUE(mManager->SetEngineSettings(settings, false, true).Succeeded());
    const std::string file = mHome.Path("Settings.json");
    KTAVManagerTesting::TearDownAndReset();
    const CTestMediaTools::Bytes before = CTestMediaTools::ReadFile(file);

    CCountedPtr<CountingLogger> logger(new CountingLogger);
    CRelayLoggerPtr previous;
    SetGlobalRelayLogger(previous, CRelayLoggerPtr(logger.get()));
    ASSERT_TRUE(mManager->LoadEngineSettings(mHome.GetPath()).Succeeded());
    StartPipeline(settings.primarySource.sourceDevicePath, false);
    DrainDeviceQueue();
    const std::vector<std::string> lines = logger->Lines();
    CRelayLoggerPtr installed;
    SetGlobalRelayLogger(installed, previous);
    EXPECT_FALSE(mSource->GetDevice());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("malformed"), std::string::npos) << lines[0];
    EXPECT_TRUE(mSource->GetBoolProperty(kKTAVPropDeviceUSBConnectionValid));
    // The manager stores its own choices (the encoder); the source's part
    // of the file stays as the user left it.
    const CTestMediaTools::Bytes after = CTestMediaTools::ReadFile(file);
    const nlohmann::json was = nlohmann::json::parse(before.begin(), before.end());
    const nlohmann::json is = nlohmann::json::parse(after.begin(), after.end());
    EXPECT_EQ(is["primarySource"], was["primarySource"]);
    EXPECT_EQ(is["sources"], was["sources"]);
}

// The main road over the real units: the simulated device, the USB capture
// source, the preview pipeline with its preview sink on the software GPU,
// and the NDI sink into the stand-in runtime with one receiver.
class KTAVSourceVideoCaptureUSBRoadTest : public KTAVSourceVideoCaptureUSBTest {
protected:
    void SetUp() override
    {
        KTAVSourceVideoCaptureUSBTest::SetUp();
        mPreviewSink.reset();
        mVideoRenderer.reset();
        mAudioRenderer.reset();
        ASSERT_TRUE(mRuntime.IsOpen());
        setenv("NDI_RUNTIME_DIR_V3", (std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin").c_str(), 1);
        mRuntime.Reset();
        mRuntime.SetReceivers(1);
        SetApplicationNames("pontaro", "Pontaro", "Pontaro");
    }

    CTestSavedEnvironment mNDIEnvironment{"NDI_RUNTIME_DIR_V3"};
    NDIRuntimeTesting mRuntime{std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin"};
};

// The stand-in runtime keeps the bytes of this many latest pictures.
constexpr int64_t kRuntimePicturesWithBytes = 8;

// The frame of the simulated picture whose marker the UYVY picture shows,
// or -1: each line must be the YUY2 line swapped pairwise.
int64_t MatchingFrame(const std::vector<uint8_t>& uyvy)
{
    constexpr int32_t kWidth = 1920;
    constexpr int32_t kHeight = 1080;
    constexpr int32_t kSpan = (kWidth - IOUSBSimulatedSorrelDevice::kMarkerWidth) / IOUSBSimulatedSorrelDevice::kMarkerStep;
    std::vector<uint8_t> line(2 * kWidth);
    std::vector<uint8_t> swapped(2 * kWidth);
    for (int64_t frame = 0; frame < kSpan; ++frame) {
        bool match = true;
        for (int32_t row = 0; row < kHeight && match; row += 7) {
            IOUSBSimulatedSorrelDevice::DrawLine(static_cast<uint64_t>(frame), row, kWidth, kHeight, line.data());
            for (size_t i = 0; i < line.size(); i += 2) {
                swapped[i] = line[i + 1];
                swapped[i + 1] = line[i];
            }
            match = std::equal(swapped.begin(), swapped.end(), uyvy.begin() + static_cast<ptrdiff_t>(row) * 2 * kWidth);
        }
        if (match)
            return frame;
    }
    return -1;
}

TEST_F(KTAVSourceVideoCaptureUSBRoadTest, TheDevicesPicturesAndToneGoOutOverNDI)
{
    Plug();
    ASSERT_TRUE(mManager->LoadEngineSettings(mHome.GetPath()).Succeeded());
    StartPipeline(PathOf(*mSimulated), false);
    mManager->StartNDIOutput();
    ASSERT_TRUE(mManager->IsNDIOutputActive());
    ASSERT_TRUE(mPosts->WaitFor(kKTAVPropDeviceSignalState, 1));
    // Until the device's pictures flow the output shows the NV12 canvas
    // (and again whenever a picture comes too late for its tick); the
    // device's own pictures go out as UYVY.
    const auto devicePictures = [&] {
        std::vector<int64_t> indices;
        const int64_t videos = mRuntime.Counts().videos;
        for (int64_t i = 0; i < videos; ++i) {
            ndisim_video_record record{};
            if (mRuntime.Video(i, &record) &&
                record.frame.FourCC == static_cast<uint32_t>(NDIlib_FourCC_video_type_UYVY))
                indices.push_back(i);
        }
        return indices;
    };
    // The runtime keeps the bytes of its latest pictures only, and on a slow
    // machine (the thread sanitizer's) most of those are canvas pictures, sent
    // for device pictures that came too late for their tick: look at the
    // newest ones, newest first, until one of them is the device's own.
    const auto aDevicePictureIsKept = [&] {
        const int64_t videos = mRuntime.Counts().videos;
        for (int64_t i = videos - 1; i >= 0 && i >= videos - kRuntimePicturesWithBytes; --i) {
            ndisim_video_record record{};
            if (!mRuntime.Video(i, &record) ||
                record.frame.FourCC != static_cast<uint32_t>(NDIlib_FourCC_video_type_UYVY))
                continue;
            const std::vector<uint8_t> data = mRuntime.VideoData(i);
            if (data.size() == 3840u * 1080u && MatchingFrame(data) >= 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(TestWaitUntil([&] { return devicePictures().size() >= 10 && mRuntime.Counts().audios >= 20; }));
    EXPECT_TRUE(TestWaitUntil(aDevicePictureIsKept)) << "no picture is the simulated one swapped pairwise";

    const ndisim_counts counts = mRuntime.Counts();
    EXPECT_EQ(counts.rejected, 0) << mRuntime.LastError();
    for (int64_t i : devicePictures()) {
        SCOPED_TRACE(i);
        ndisim_video_record record{};
        ASSERT_TRUE(mRuntime.Video(i, &record));
        const NDIlib_video_frame_v2_t& frame = record.frame;
        EXPECT_EQ(frame.xres, 1920);
        EXPECT_EQ(frame.yres, 1080);
        EXPECT_EQ(frame.line_stride_in_bytes, 3840);
        EXPECT_EQ(frame.frame_format_type, NDIlib_frame_format_type_progressive);
        EXPECT_EQ(frame.frame_rate_N, 60000);
        EXPECT_EQ(frame.frame_rate_D, 1001);
        EXPECT_EQ(record.data_size, 3840 * 1080);
    }

    // Blocks that carry the 1 kHz tone at 8000 / 32768 in both planes alike;
    // the runtime keeps the samples of its latest blocks only.
    const auto toneBlocks = [&] {
        size_t tone = 0;
        const int64_t audios = mRuntime.Counts().audios;
        for (int64_t i = 0; i < audios; ++i) {
            ndisim_audio_record block{};
            if (!mRuntime.Audio(i, &block))
                continue;
            EXPECT_EQ(block.frame.sample_rate, 48000);
            EXPECT_EQ(block.frame.no_channels, 2);
            EXPECT_EQ(block.frame.channel_stride_in_bytes, block.frame.no_samples * 4);
            const std::vector<float> samples = mRuntime.AudioData(i);
            if (samples.size() != static_cast<size_t>(2 * block.frame.no_samples))
                continue;
            float peak = 0.0f;
            bool same = true;
            for (int32_t n = 0; n < block.frame.no_samples; ++n) {
                peak = std::max(peak, std::abs(samples[static_cast<size_t>(n)]));
                same = same &&
                       samples[static_cast<size_t>(n)] == samples[static_cast<size_t>(block.frame.no_samples + n)];
            }
            if (same && std::abs(peak - 8000.0f / 32768.0f) < 0.01f)
                ++tone;
        }
        return tone;
    };
    EXPECT_TRUE(TestWaitUntil([&] { return toneBlocks() >= 1; }));

    // Unplugged: streaming ends without a crash.
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = mSource->GetDevice();
    mSimulated->Unplug();
    EXPECT_TRUE(TestWaitUntil([&] { return !device->IsStreaming(); }));
    mManager->StopNDIOutput();
    mManager->StopPreviewPipeline();
}

} // namespace
