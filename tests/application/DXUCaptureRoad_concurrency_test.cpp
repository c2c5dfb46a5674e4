// The application over the real units: the manager, the complete simulated
// capture device (1080p59.94, 48 kHz stereo) and the stand-in NDI runtime,
// the main loop on the manual clock. With no receiver the placeholder sender
// publishes; a receiver starts capture and the NDI sink's sender takes over;
// without receivers again capture stops on the 30th tick; unplugging while
// capturing goes back to the placeholder.

#include "application/AppDelegate.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/testing/KTAVManagerTesting.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/application/DXUApplicationTest.h"

#include <cstring>

namespace {

class DXUCaptureRoadTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        EngineFacade::Install(nullptr);
        setenv("NDI_RUNTIME_DIR_V3", mFolder.c_str(), 1);
        unsetenv("PONTARO_MAIN_BUNDLE_RESOURCES");
        ASSERT_TRUE(mRuntime.IsOpen());
        mRuntime.Reset();
        mRuntime.SetReceivers(0);
        // The capture chip's waits pass at once.
        KX200_DelayTesting::SetRecorder([](KX200_DelayTesting::SleepKind, int64_t) {});
        MTLSoftwareGPUTesting::UseDefaultDevices();
        // Only the devices the test plugs are on the bus, under CTest or not.
        setenv(IOUSBSimulatedSorrelDevice::kEnvironmentVariable, "none", 1);
        IOUSBTestingReset();
        KTAVRegisterEngineUnits();
        KTAVManagerTesting::TearDownAndReset();
    }
    void TearDown() override
    {
        if (mDelegate) {
            if (mDelegate->trackingTimer())
                mDelegate->trackingTimer()->invalidate();
            mDelegate->statusItemController()->setTerminating(true);
            mDelegate->statusItemController()->stopCapture(nullptr);
            mDelegate->statusItemController()->setNoDeviceSourceActive(false);
            if (mDelegate->statusItemController()->watchDog())
                mDelegate->statusItemController()->watchDog()->invalidate();
        }
        NSApplication::sharedApplication()->ResetForTesting();
        mDelegate.reset();
        KTAVManagerTesting::TearDownAndReset();
        mLoop.AdvanceMilliseconds(200);
        IOUSBTestingReset();
        KX200_DelayTesting::SetRecorder({});
        DXUApplicationTest::TearDown();
    }
    // The newest frame of that FourCC, searched from the end.
    bool LastOf(uint32_t fourCC, ndisim_video_record& out) const
    {
        for (int64_t i = mRuntime.Counts().videos - 1; i >= 0; --i) {
            ndisim_video_record record{};
            if (mRuntime.Video(i, &record) && record.frame.FourCC == fourCC) {
                out = record;
                return true;
            }
        }
        return false;
    }

    CTestSavedEnvironment mRuntimeEnvironment{"NDI_RUNTIME_DIR_V3", "PONTARO_MAIN_BUNDLE_RESOURCES",
                                              IOUSBSimulatedSorrelDevice::kEnvironmentVariable};
    const std::string mFolder = std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";
    NDIRuntimeTesting mRuntime{mFolder};
    std::shared_ptr<AppDelegate> mDelegate;
};

TEST_F(DXUCaptureRoadTest, APlaceholderWithoutReceiversAndCaptureWithOne)
{
    AppDelegate::initialize();
    IOUSBSimulatedSorrelDevice::Options options;
    options.vendorID = kKTAVMakerUSBVendorID;
    auto simulated = std::make_unique<IOUSBSimulatedSorrelDevice>(options);
    // The first start stores the device; OBS does not run, so the placeholder publishes.
    mDelegate = LaunchedWithTheDeviceStored();
    ASSERT_TRUE(mDelegate);
    const DXUStatusItemControllerPtr controller = mDelegate->statusItemController();
    ASSERT_TRUE(controller->noDeviceSource());

    // No receiver: one placeholder frame per tick under the name "Pontaro".
    EXPECT_STREQ(mRuntime.LastCreate().name, "Pontaro");
    const int64_t before = mRuntime.Counts().videos;
    for (int tick = 1; tick <= 3; ++tick) {
        mLoop.AdvanceMilliseconds(1000);
        EXPECT_EQ(mRuntime.Counts().videos, before + tick);
    }
    ndisim_video_record placeholder{};
    ASSERT_TRUE(LastOf(NDIlib_FourCC_video_type_BGRA, placeholder));
    EXPECT_EQ(placeholder.frame.xres, 1920);
    EXPECT_EQ(placeholder.frame.yres, 1080);
    EXPECT_EQ(placeholder.frame.frame_rate_N, 1);
    EXPECT_EQ(placeholder.frame.frame_rate_D, 1);
    EXPECT_EQ(placeholder.frame.line_stride_in_bytes, 7680);

    // One receiver: within two ticks capture runs and the placeholder's sender is gone.
    void* const placeholderSender = placeholder.sender;
    const int64_t destroysBefore = mRuntime.Counts().destroys;
    mRuntime.SetReceivers(1);
    mLoop.AdvanceMilliseconds(2000);
    EXPECT_TRUE(controller->active());
    EXPECT_FALSE(controller->noDeviceSource());
    // The placeholder's sender is destroyed (the sink may renew its own, too).
    EXPECT_GE(mRuntime.Counts().destroys, destroysBefore + 1);
    // The canvas follows the device's 59.94 once the source knows it: from
    // then on every UYVY frame of the sink's sender carries 60000/1001 (on a
    // loaded machine the sink's own placeholder fills in for a late picture).
    const auto isExact = [](const ndisim_video_record& record) {
        return record.frame.FourCC == NDIlib_FourCC_video_type_UYVY && record.frame.frame_rate_N == 60000 &&
               record.frame.frame_rate_D == 1001;
    };
    int64_t firstExact = -1;
    ASSERT_TRUE(RunUntil([&] {
        for (int64_t i = mRuntime.Counts().videos - 1; i >= 0 && firstExact < 0; --i) {
            ndisim_video_record record{};
            if (mRuntime.Video(i, &record) && isExact(record))
                firstExact = i;
        }
        return firstExact >= 0;
    }));
    const auto uyvyFrom = [&](int64_t first) {
        int64_t count = 0;
        for (int64_t i = first; i < mRuntime.Counts().videos; ++i) {
            ndisim_video_record record{};
            count += mRuntime.Video(i, &record) && record.frame.FourCC == NDIlib_FourCC_video_type_UYVY ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(RunUntil([&] { return uyvyFrom(firstExact) >= 5; }));
    for (int64_t i = firstExact; i < mRuntime.Counts().videos; ++i) {
        ndisim_video_record record{};
        ASSERT_TRUE(mRuntime.Video(i, &record));
        EXPECT_NE(record.sender, placeholderSender) << "frame " << i;
        if (record.frame.FourCC != NDIlib_FourCC_video_type_UYVY)
            continue;
        EXPECT_EQ(record.frame.xres, 1920);
        EXPECT_EQ(record.frame.yres, 1080);
        ASSERT_TRUE(isExact(record)) << "frame " << i << " at " << record.frame.frame_rate_N << "/"
                                     << record.frame.frame_rate_D;
    }
    // Sound: 48 kHz stereo planar float, one plane of 4-byte samples per channel.
    ASSERT_TRUE(RunUntil([&] { return mRuntime.Counts().audios > 0; }));
    ndisim_audio_record sound{};
    ASSERT_TRUE(mRuntime.Audio(mRuntime.Counts().audios - 1, &sound));
    EXPECT_EQ(sound.frame.sample_rate, 48000);
    EXPECT_EQ(sound.frame.no_channels, 2);
    ASSERT_GT(sound.frame.no_samples, 0);
    EXPECT_EQ(sound.frame.channel_stride_in_bytes, sound.frame.no_samples * int(sizeof(float)));
    EXPECT_EQ(sound.data_size, int64_t(sound.frame.channel_stride_in_bytes) * sound.frame.no_channels);

    // Back at no receiver: capture stops on the 30th tick, the placeholder resumes.
    mRuntime.SetReceivers(0);
    ASSERT_TRUE(RunUntil([&] { return controller->ndiSink()->GetIntProperty(kKTAVPropCorvaneConnections) == 0; }));
    mLoop.AdvanceMilliseconds(29000);
    EXPECT_TRUE(controller->active());
    mLoop.AdvanceMilliseconds(1000);
    EXPECT_FALSE(controller->active());
    ASSERT_TRUE(controller->noDeviceSource());
    const int64_t stopped = mRuntime.Counts().videos;
    mLoop.AdvanceMilliseconds(1000);
    ndisim_video_record resumed{};
    ASSERT_TRUE(mRuntime.Video(mRuntime.Counts().videos - 1, &resumed));
    EXPECT_GT(mRuntime.Counts().videos, stopped);
    EXPECT_EQ(resumed.frame.FourCC, uint32_t(NDIlib_FourCC_video_type_BGRA));

    // A receiver again, then unplugged while capturing: back to the placeholder, nothing breaks.
    mRuntime.SetReceivers(1);
    mLoop.AdvanceMilliseconds(2000);
    ASSERT_TRUE(controller->active());
    simulated.reset();
    // The menu's own rebuild of the device list, as a main-queue task may
    // make it before the unplug's notice arrives: the notice still counts.
    KTAVManager::GetInstance()->GetAvailableSources(11, 1, true);
    ASSERT_TRUE(RunUntil([&] { return !controller->active(); }));
    ASSERT_TRUE(RunUntil([&] { return controller->noDeviceSource() != nullptr; }));
}

} // namespace
