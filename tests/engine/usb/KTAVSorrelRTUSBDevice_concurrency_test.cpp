// The Sorrel device over the simulated capture device on the bus: opening
// (USB 2, held by another program, a board that fails its start and is
// kept, a repeated open), signal polling on its own thread, streaming at the
// signal's bandwidth class into the reader client, unplugging while
// streaming, and the source settings and default EDID reaching the board.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVObserverDelegate.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/devices/IOKitUSBHelpers.h"
#include "engine/devices/KTAVDeviceCapabilitiesDatabase.h"
#include "engine/manager/KTAVManager.h"
#include "engine/usb/KTAVSorrelRTUSBDevice.h"
#include "engine/usb/SorrelRTBoard.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/support/CTestDisplayEDID.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Options = IOUSBSimulatedSorrelDevice::Options;

// Options for one simulated device; the product ID keeps the default of Options. With speed 3 the
// device opens, while speed 2 makes Open fail as below USB 3. Kind Generation4 gives a board that
// starts, and kind Unknown one that ends in kSorrelRTBoardFailed.
Options Sorrel(uint8_t speed = 3, IOUSBSimulatedSorrelBoardKind kind = IOUSBSimulatedSorrelBoardKind::Generation4)
{
    Options options;
    options.vendorID = kKTAVMakerUSBVendorID;
    options.speed = speed;
    options.kind = kind;
    return options;
}

// Fixture with one simulated device and one driver object over it. Plug makes both but does not
// open, so a test can first hold the device, change its input or add an observer. From Open on a
// polling thread works beside the test, and from StartStreaming on a streaming thread too, so what
// these threads change is waited for and not read at once.
class KTAVSorrelRTUSBDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulated bus outlives a single test, so a device left on it by an earlier one could
        // otherwise be found here.
        IOUSBTestingReset();
        // This recorder does nothing with the delays it is told of; TearDown puts an empty
        // function in its place.
        KX200_DelayTesting::SetRecorder([](KX200_DelayTesting::SleepKind, int64_t) {});
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    }
    void TearDown() override
    {
        // The driver object goes first: its destructor stops the threads that still run, and they
        // use the simulated device that the next line destroys.
        mDevice.reset();
        mSimulated.reset();
        KX200_DelayTesting::SetRecorder({});
        // The database is a singleton that the EDID tests fill; an entry left in it would still be
        // there for the devices of later tests.
        KTAVDeviceCapabilitiesDatabase::GetInstance().Clear();
        IOUSBTestingReset();
    }

    // Puts the simulated device on the bus and then looks it up by vendor, product and location,
    // which is why it has to be made first. A service of 0 means that the lookup found nothing. A
    // test that plugs a second time resets mDevice and then mSimulated before it does so.
    void Plug(const Options& options)
    {
        mSimulated = std::make_unique<IOUSBSimulatedSorrelDevice>(options);
        const io_service_t service =
            IOKit::FindUSBDevice(mSimulated->GetVendorID(), mSimulated->GetProductID(), mSimulated->GetLocationID());
        ASSERT_NE(service, 0u);
        const KTAVDeviceIdentity identity{KTAVDeviceBusUSB, mSimulated->GetVendorID(), mSimulated->GetProductID(), 0};
        mDevice = std::make_shared<KTAVSorrelRTUSBDevice>(identity, service);
    }

    // The signal info changes on the polling thread, so this asks again until it matches. Callers
    // assert on the result, since the checks that follow make sense only in the state they waited
    // for.
    bool WaitForSignal(bool present)
    {
        return TestWaitUntil([&] { return mDevice->GetSignalInfo().mPresent == present; });
    }

    // Asks the simulated device and not the driver, so the tests see what was really selected on
    // the bus: 0 without a stream, otherwise the number of the bandwidth class.
    uint8_t StreamingAlternate() { return mSimulated->GetDevice()->GetTransfers().GetAlternate(0); }

    std::unique_ptr<IOUSBSimulatedSorrelDevice> mSimulated;
    // Shared, so that the stream's callbacks can hold it weakly. Being declared after mSimulated,
    // it is also destroyed before it.
    std::shared_ptr<KTAVSorrelRTUSBDevice> mDevice;
};

// The refusal comes back with the kind Foreign and the code 0, so GetCode alone does not tell of
// the failure; Succeeded or the foreign code has to be asked.
TEST_F(KTAVSorrelRTUSBDeviceTest, BelowUSB3TheOpenFailsWithForeignCode1AndMakesNoBoard)
{
    Plug(Sorrel(2));
    // The second attempt has to fail in the same way. A handle left open by the first could turn
    // the foreign code into the result for a held device.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const KTAVResult result = mDevice->Open();
        EXPECT_FALSE(result.Succeeded());
        EXPECT_EQ(result.GetKind(), static_cast<int32_t>(KTAVResultKind::Foreign));
        EXPECT_EQ(result.GetCode(), 0);
        EXPECT_EQ(result.GetForeignCode(), 1);
        EXPECT_FALSE(mDevice->IsPolling());
        EXPECT_FALSE(mDevice->GetBoard());
        EXPECT_FALSE(mDevice->IsDeviceReady());
    }
    // Close has to cope with an object that has neither a board nor a polling thread, because no
    // open succeeded.
    mDevice->Close();
    // The repeated open released its handle: another client can open it.
    auto other = std::make_unique<IOUSBDeviceInterface>(mSimulated->GetDevice());
    EXPECT_EQ(other->USBDeviceOpen(), kIOReturnSuccess);
    other->USBDeviceClose();
}

// A held device gives ErrNotInitialized, unlike the foreign code of a slow bus. The same object is
// opened again after the release, so the failed attempt must leave no handle or thread that would
// get in the way.
TEST_F(KTAVSorrelRTUSBDeviceTest, AHeldDeviceFailsUntilItIsFreeAndAFailedOpenLeavesNothingBehind)
{
    Plug(Sorrel());
    mSimulated->SetHeldByOtherClient(true);
    EXPECT_EQ(mDevice->Open().GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_FALSE(mDevice->IsPolling());
    mSimulated->SetHeldByOtherClient(false);
    EXPECT_TRUE(mDevice->Open().Succeeded());
    EXPECT_TRUE(mDevice->IsDeviceReady());
    EXPECT_TRUE(mDevice->IsPolling());
    // A second open on an open object starts again from nothing.
    EXPECT_TRUE(mDevice->Open().Succeeded());
    EXPECT_TRUE(mDevice->IsPolling());
    mDevice->Close();
    EXPECT_FALSE(mDevice->IsPolling());
    EXPECT_FALSE(mDevice->IsDeviceReady());
}

// Open returns Ok even when the board does not start, so its success does not mean that the device
// is usable; IsDeviceReady tells that. The failed board stays there for its state to be read, and
// polling runs, until Close ends both.
TEST_F(KTAVSorrelRTUSBDeviceTest, ABoardThatFailsItsStartIsKeptAndShowsInIsDeviceReady)
{
    Plug(Sorrel(3, IOUSBSimulatedSorrelBoardKind::Unknown));
    EXPECT_EQ(mDevice->Open().GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(mDevice->GetBoard());
    EXPECT_EQ(mDevice->GetBoard()->GetState(), kSorrelRTBoardFailed);
    EXPECT_FALSE(mDevice->IsDeviceReady());
    EXPECT_TRUE(mDevice->IsPolling());
    mDevice->Close();
    EXPECT_FALSE(mDevice->GetBoard());
    EXPECT_FALSE(mDevice->IsPolling());
}

TEST_F(KTAVSorrelRTUSBDeviceTest, PollingFollowsTheInputAndPostsTheSignal)
{
    Plug(Sorrel());
    ASSERT_TRUE(mDevice->Open().Succeeded());
    ASSERT_TRUE(WaitForSignal(true));
    const KTAVUSBDeviceInterface::SignalInfo signal = mDevice->GetSignalInfo();
    EXPECT_EQ(signal.mWidth, 1920);
    EXPECT_EQ(signal.mHeight, 1080);
    // 60000 / 1001 is about 59.94. The signal keeps the exact fraction; only the bandwidth rule
    // counts it as 60.
    EXPECT_NEAR(signal.mFrameRate, 60000.0 / 1001.0, 1e-6);
    EXPECT_EQ(signal.mInterlacedMode, 0);
    const KTAVVideoFormat video = mDevice->GetVideoFormat();
    EXPECT_EQ(video.mFourCC, KTAVMakeFourCC("YUY2"));
    // YUY2 takes 2 bytes a pixel: 1920 * 2 = 3840, with no padding at the end of a line.
    EXPECT_EQ(video.mStride, 3840);
    EXPECT_FALSE(video.mFullRange);
    // No colour value: the converter chooses one.
    EXPECT_EQ(video.mColorValue, 0);
    EXPECT_EQ(mDevice->GetAudioFormat().GetSampleRate(), 48000u);
    // 1 means that a signal is there and -1 that it is gone, so the property cannot be tested as
    // simply zero or not zero.
    EXPECT_EQ(mDevice->GetIntProperty(kKTAVPropDeviceSignalState), 1);

    mSimulated->DropInput();
    ASSERT_TRUE(WaitForSignal(false));
    EXPECT_EQ(mDevice->GetIntProperty(kKTAVPropDeviceSignalState), -1);
    mDevice->Close();
}

// The source unit starts streaming from its observer of the signal state,
// and the stream is set up from the device's formats.
TEST_F(KTAVSorrelRTUSBDeviceTest, AnObserverToldOfTheSignalFindsTheFormatsThatGoWithIt)
{
    Plug(Sorrel());
    std::mutex mutex;
    std::vector<int32_t> widthsSeen;
    KVObserverDelegate observer;
    // Called while the device posts the state, which happens beside the test thread, hence the
    // mutex. The formats have to be set before the state is posted; the other way round, the width
    // read here would not yet be 1920. The lambda refers to locals of the test, so the observer
    // has to be removed before they go.
    observer.mCallbackLambda = [&](void*, const std::string&, KTAVPropertyKVPair pair, KVCProperty*) {
        if (pair.value.intValue != 1)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        widthsSeen.push_back(mDevice->GetVideoFormat().mWidth);
    };
    // Added before Open, since the very first poll may already post the signal.
    mDevice->AddPropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropDeviceSignalState);
    ASSERT_TRUE(mDevice->Open().Succeeded());
    ASSERT_TRUE(WaitForSignal(true));
    // Polling ends before the observer is removed, so the list no longer grows when it is compared
    // below.
    mDevice->Close();
    mDevice->RemovePropertyObserver(KVOItem::FromPointer(&observer), kKTAVPropDeviceSignalState);
    std::lock_guard<std::mutex> lock(mutex);
    // A single entry also shows that a steady signal is posted once and not again with each poll.
    EXPECT_EQ(widthsSeen, std::vector<int32_t>{1920});
}

// Buffers the device hands on, counted by kind.
struct Collected {
    // Buffers are delivered while the test thread looks at the counts, so both sides take this
    // lock for the members below.
    std::mutex mutex;
    std::vector<KTAVVideoFormat> video;
    size_t audio = 0;
    uint32_t audioRate = 0;
};

TEST_F(KTAVSorrelRTUSBDeviceTest, StreamsAt1080p5994InClassTwoUntilUnplugged)
{
    Plug(Sorrel());
    ASSERT_TRUE(mDevice->Open().Succeeded());
    ASSERT_TRUE(WaitForSignal(true));
    // The delivery callback owns a share of this, so a buffer that comes late still finds it,
    // whatever the test body has done with its own share.
    auto collected = std::make_shared<Collected>();
    // Weak, because a callback that owned the device and was kept by it would keep it alive for
    // good, and the destructor that stops the threads would not run.
    std::weak_ptr<KTAVSorrelRTUSBDevice> weak = mDevice;
    const KTAVResult started = mDevice->StartStreaming(
        [weak] {
            auto device = weak.lock();
            const KTAVVideoFormat format = device->GetVideoFormat();
            // Stride times height is one whole frame: 3840 * 1080 = 4,147,200 bytes.
            return KTAVVideoBuffer::GetVideoBuffer_RAM("test", format, format.mStride * format.mHeight, false);
        },
        [weak](int64_t bytes) {
            auto device = weak.lock();
            return KTAVAudioBuffer::GetAudioBuffer("test", bytes, device->GetAudioFormat(), nullptr, 0);
        },
        [collected](const KTAVMediaBufferPtr& buffer) {
            std::lock_guard<std::mutex> lock(collected->mutex);
            if (auto video = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer))
                collected->video.push_back(*video->GetVideoFormat());
            if (auto audio = std::dynamic_pointer_cast<KTAVAudioBuffer>(buffer)) {
                ++collected->audio;
                collected->audioRate = audio->GetAudioFormat()->GetSampleRate();
            }
        });
    ASSERT_TRUE(started.Succeeded());
    EXPECT_TRUE(mDevice->IsStreaming());
    // 1920 * 1080 * 2 bytes * 60 frames make 248,832,000 bytes a second, which is class 2.
    EXPECT_EQ(StreamingAlternate(), 2);
    // Three buffers of each kind show a stream that goes on, not just a first delivery.
    ASSERT_TRUE(TestWaitUntil([&] {
        std::lock_guard<std::mutex> lock(collected->mutex);
        return collected->video.size() >= 3 && collected->audio >= 3;
    }));
    {
        std::lock_guard<std::mutex> lock(collected->mutex);
        EXPECT_EQ(collected->video.front().mWidth, 1920);
        EXPECT_EQ(collected->video.front().mHeight, 1080);
        EXPECT_EQ(collected->video.front().mFourCC, KTAVMakeFourCC("YUY2"));
        EXPECT_EQ(collected->audioRate, 48000u);
    }
    // A second start while streaming changes nothing.
    EXPECT_EQ(mDevice->StartStreaming(nullptr, nullptr, nullptr).GetCode(), KTAVResult::OkNoDataChanged);

    // Unplugged: the reads end aborted, cannot start again, and the streaming
    // thread ends by itself.
    mSimulated->Unplug();
    // StopStreaming has not been called yet, so the state can change only because the streaming
    // thread has ended by itself.
    EXPECT_TRUE(TestWaitUntil([&] { return !mDevice->IsStreaming(); }));
    // Stopping and closing still have to work after the thread has ended and the device has left
    // the bus.
    mDevice->StopStreaming();
    mDevice->Close();
}

TEST_F(KTAVSorrelRTUSBDeviceTest, StopStreamingReturnsToAlternateZeroAndAnotherStartWorks)
{
    Plug(Sorrel());
    ASSERT_TRUE(mDevice->Open().Succeeded());
    ASSERT_TRUE(WaitForSignal(true));
    // The delivery callback refers to this local, so the device has to be gone before the test
    // body ends. That is why it is reset there and not left to TearDown, which would come too
    // late.
    std::atomic<int> delivered{0};
    // Both buffer makers return null: the test is about starting and stopping and needs no media.
    auto start = [&] {
        return mDevice->StartStreaming(
            [] { return KTAVVideoBufferPtr(); }, [](int64_t) { return KTAVAudioBufferPtr(); },
            [&](const KTAVMediaBufferPtr&) { ++delivered; });
    };
    ASSERT_TRUE(start().Succeeded());
    mDevice->StopStreaming();
    EXPECT_FALSE(mDevice->IsStreaming());
    EXPECT_EQ(StreamingAlternate(), 0);
    ASSERT_TRUE(start().Succeeded());
    // The stop went back to alternate 0, so the second start has to select the class anew.
    EXPECT_EQ(StreamingAlternate(), 2);
    EXPECT_TRUE(mDevice->IsStreaming());
    // The destructor stops and closes what is still running.
    mDevice.reset();
}

// A stop on an open device that does not stream still switches the
// streaming indication off and selects alternate setting 0.
TEST_F(KTAVSorrelRTUSBDeviceTest, StopStreamingWithoutAStreamSwitchesTheIndicationOff)
{
    Plug(Sorrel());
    ASSERT_TRUE(mDevice->Open().Succeeded());
    // The poll that found the signal has shown it on the LED; with the
    // signal steady, the LED changes no more.
    ASSERT_TRUE(WaitForSignal(true));
    // Shows that the signal's own LED command has already gone out, so it cannot arrive after the
    // list is cleared and be taken for one of the stop's.
    ASSERT_FALSE(mSimulated->GetFabric().ledCommands.empty());
    mSimulated->GetFabric().ledCommands.clear();
    mDevice->StopStreaming();
    // The comparison is exact: these two commands, in this order, and none from the polling
    // thread.
    EXPECT_EQ(mSimulated->GetFabric().ledCommands, (std::vector<std::vector<uint8_t>>{{7}, {6, 13}}));
    EXPECT_EQ(StreamingAlternate(), 0);
    mDevice->Close();
}

// 3840 x 2160 at 30: 497,664,000 bytes a second, above the highest class:
// streaming goes ahead in class 1 with reads of 160 intervals of 0x4000.
TEST_F(KTAVSorrelRTUSBDeviceTest, ASignalAboveTheHighestClassStreamsInClassOne)
{
    Plug(Sorrel());
    IOUSBSimulatedReceiverInput uhd;
    uhd.activeWidth = 3840;
    uhd.activeLines = 2160;
    uhd.totalPixels = 4400;
    uhd.totalLines = 2250;
    // The totals give the rate: 297,000,000 pixels a second / (4400 * 2250) pixels a frame = 30
    // frames a second.
    uhd.pixelClockKHz = 297000;
    uhd.vic = 95;
    // Set before Open, so that the first poll already finds this input and not the default one of
    // 1920 x 1080.
    mSimulated->SetInput(uhd);
    ASSERT_TRUE(mDevice->Open().Succeeded());
    ASSERT_TRUE(TestWaitUntil([&] { return mDevice->GetSignalInfo().mWidth == 3840; }));
    EXPECT_EQ(KTAVSorrelRTUSBDevice::BandwidthFor(mDevice->GetSignalInfo()).dataRate, 497664000);
    const KTAVResult result = mDevice->StartStreaming([] { return KTAVVideoBufferPtr(); },
                                                      [](int64_t) { return KTAVAudioBufferPtr(); },
                                                      [](const KTAVMediaBufferPtr&) {});
    EXPECT_TRUE(result.Succeeded());
    EXPECT_TRUE(mDevice->IsStreaming());
    // One read is then 160 * 16,384 = 2,621,440 bytes, so a frame of 16,588,800 bytes is spread
    // over more than six reads.
    EXPECT_EQ(StreamingAlternate(), 1);
    mDevice->StopStreaming();
    EXPECT_FALSE(mDevice->IsStreaming());
    mDevice->Close();
}

// Without an open the result is ErrNotInitialized, whatever the callbacks are. A stop on an object
// that was never opened simply has to return.
TEST_F(KTAVSorrelRTUSBDeviceTest, StreamingNeedsAnOpenDevice)
{
    Plug(Sorrel());
    EXPECT_EQ(mDevice->StartStreaming(nullptr, nullptr, nullptr).GetCode(), KTAVResult::ErrNotInitialized);
    EXPECT_FALSE(mDevice->IsStreaming());
    mDevice->StopStreaming();
}

// A picture value is sent as value + 128, held to 0 to 255: 200 gives 328 and so 255, -200 gives
// -72 and so 0, 0 gives 128 and 5 gives 133. In the board's block saturation stands before hue.
TEST_F(KTAVSorrelRTUSBDeviceTest, PictureSettingsReachTheBoardClamped)
{
    Plug(Sorrel());
    ASSERT_TRUE(mDevice->Open().Succeeded());
    KTAVEngineSourceSettings settings;
    settings.mID = "usb://15228/118/0";
    settings.mEDIDMode = 1;
    settings.mPictureSettings.mPictureBrightness = 200;
    settings.mPictureSettings.mPictureContrast = -200;
    settings.mPictureSettings.mPictureSaturation = 0;
    settings.mPictureSettings.mPictureHue = 5;
    mDevice->ApplySourceSettings(settings);
    const std::array<uint8_t, 8> picture = mSimulated->GetFabric().Generation4PictureBlock();
    EXPECT_EQ(picture[1], 255);
    EXPECT_EQ(picture[2], 0);
    EXPECT_EQ(picture[3], 128);
    EXPECT_EQ(picture[4], 133);
    // The device keeps the settings as they were given and clamps only what goes to the board, so
    // later settings are compared with 200 and not with 255.
    EXPECT_EQ(mDevice->GetSourceSettings().mPictureSettings.mPictureBrightness, 200);

    // The same settings again send nothing.
    mSimulated->GetFabric().ClearTransfers();
    mDevice->ApplySourceSettings(settings);
    EXPECT_EQ(mSimulated->GetFabric().Generation4PictureBlock(), picture);
    mDevice->Close();
}

// The default EDID against the device's own, in the capabilities folder.
class KTAVSorrelRTUSBDeviceEDIDTest : public KTAVSorrelRTUSBDeviceTest {
protected:
    // The file is written as default.edid whatever fileName says; fileName goes only into the JSON
    // entry, and unescaped, so it must not contain quotes or backslashes. The vendor and product
    // IDs of the entry have to be those of the plugged device. The database is loaded and the
    // board's memory filled before Open, so both are in place when settings are applied.
    void Prepare(const std::string& fileName, const std::vector<uint8_t>& fileEDID,
                 const std::vector<uint8_t>& deviceEDID)
    {
        CTestMediaTools::WriteFile(mFolder.Path(KTAVDeviceCapabilitiesDatabase::kFileName),
                                   ToBytes("{\"deviceCapabilities\": [{\"name\": \"Sorrel\", \"bus\": 1, "
                                           "\"vendorID\": " +
                                           std::to_string(kKTAVMakerUSBVendorID) +
                                           ", \"productID\": 118, \"defaultEDID\": \"" + fileName + "\"}]}"));
        CTestMediaTools::WriteFile(mFolder.Path("default.edid"), fileEDID);
        ASSERT_TRUE(KTAVDeviceCapabilitiesDatabase::GetInstance().Load(mFolder.GetPath()).Succeeded());
        Plug(Sorrel());
        // Overwrites the memory from its start, so deviceEDID must not be longer than that memory.
        std::copy(deviceEDID.begin(), deviceEDID.end(), mSimulated->GetFabric().edid.begin());
        ASSERT_TRUE(mDevice->Open().Succeeded());
    }
    static std::vector<uint8_t> ToBytes(const std::string& text) { return {text.begin(), text.end()}; }
    // Reading the device's EDID opens and closes its memory once; a write
    // does it again.
    bool Written() const { return mAccessesInApply > 2; }
    // Leaves the EDID mode at its default and counts the access commands of this one call, without
    // those sent earlier. Reading alone makes 2, one to open the memory and one to close it; a
    // write after it goes above 2. Written therefore means something only after this call.
    void ApplyMode2()
    {
        KTAVEngineSourceSettings settings;
        settings.mID = "usb://15228/118/0";
        const size_t before = mSimulated->GetFabric().GetEDIDAccessCommands().size();
        mDevice->ApplySourceSettings(settings);
        mAccessesInApply = mSimulated->GetFabric().GetEDIDAccessCommands().size() - before;
    }
    size_t mAccessesInApply = 0;
    std::vector<uint8_t> DeviceEDID()
    {
        const auto& edid = mSimulated->GetFabric().edid;
        return {edid.begin(), edid.end()};
    }

    CTestTemporaryFolder mFolder{"sorrel-edid"};
    const std::vector<uint8_t> mEDID = CTestDisplayEDID::Make(CTestDisplayEDID::Kind::HdmiWithAudio);
};

TEST_F(KTAVSorrelRTUSBDeviceEDIDTest, ADifferentBaseBlockIsWrittenOnce)
{
    std::vector<uint8_t> device = mEDID;
    // One changed bit in the base block, bytes 0 to 127. The checksum is then put right, so that
    // the difference itself and not a bad checksum causes the write.
    device[20] ^= 0x01;
    CTestDisplayEDID::FixChecksum(device, 0);
    Prepare("default.edid", mEDID, device);
    ApplyMode2();
    EXPECT_TRUE(Written());
    EXPECT_EQ(DeviceEDID(), mEDID);
    // Considered once per object, however often the settings come.
    std::vector<uint8_t> again = mEDID;
    again[20] ^= 0x02;
    CTestDisplayEDID::FixChecksum(again, 0);
    // Changes the board's memory without the driver knowing. A second write would bring mEDID
    // back, so finding this content afterwards shows that there was none.
    std::copy(again.begin(), again.end(), mSimulated->GetFabric().edid.begin());
    KTAVEngineSourceSettings first;
    mDevice->ApplySourceSettings(first);
    EXPECT_EQ(DeviceEDID(), again);
    mDevice->Close();
}

TEST_F(KTAVSorrelRTUSBDeviceEDIDTest, AnEqualEDIDIsWrittenOnlyForABadExtensionChecksum)
{
    Prepare("default.edid", mEDID, mEDID);
    ApplyMode2();
    EXPECT_FALSE(Written());
    mDevice->Close();
    // A new driver object is needed because each one considers the EDID only once. The old
    // simulated device has to go too, so that the lookup by the same IDs finds the new one.
    mDevice.reset();
    mSimulated.reset();

    std::vector<uint8_t> device = mEDID;
    // Byte 255 is the checksum of the extension, bytes 128 to 255. Adding 1, with 255 wrapping to
    // 0, makes that block's sum wrong while the base block still equals the file's.
    device[255] = static_cast<uint8_t>(device[255] + 1);
    Prepare("default.edid", mEDID, device);
    ApplyMode2();
    EXPECT_TRUE(Written());
    EXPECT_EQ(DeviceEDID(), mEDID);
    mDevice->Close();
}

TEST_F(KTAVSorrelRTUSBDeviceEDIDTest, NamesAreTakenAsTheyStandAndShortFilesAreIgnored)
{
    std::vector<uint8_t> device = mEDID;
    device[20] ^= 0x01;
    CTestDisplayEDID::FixChecksum(device, 0);
    // A name with ".." that leads back into the folder is followed.
    const std::string folderName = mFolder.GetPath().substr(mFolder.GetPath().rfind('/') + 1);
    // For a folder /tmp/x the joined path is /tmp/x/../x/default.edid, which is the very file that
    // Prepare writes.
    Prepare("../" + folderName + "/default.edid", mEDID, device);
    ApplyMode2();
    EXPECT_EQ(DeviceEDID(), mEDID);
    mDevice->Close();
    mDevice.reset();
    mSimulated.reset();

    // 200 bytes hold the base block but only part of the extension. The base block differs from
    // the device's, so it is the length that keeps this file from being written.
    std::vector<uint8_t> shortFile(mEDID.begin(), mEDID.begin() + 200);
    Prepare("default.edid", shortFile, device);
    ApplyMode2();
    EXPECT_EQ(DeviceEDID(), device);
    mDevice->Close();
}

} // namespace
