/*
 * Checks the properties, formats and settings of KTAVUSBDeviceInterface without starting its
 * streaming thread. The fixture registers one recording observer for the four signal properties,
 * so a SetSignalInfo call leaves a list of keys and values, and the tests then read the same
 * values back by property name. One test uses a hook to call into the device from inside a
 * notification. Equality of SignalInfo is checked apart from this, as a table of cases that needs
 * no device.
 */
#include "engine/usb/KTAVUSBDeviceInterface.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVOItem.h"
#include "tests/engine/usb/KTAVTestUSBDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using SignalInfo = KTAVUSBDeviceInterface::SignalInfo;

// Records every change it hears: object, property name and value, and runs a hook inside the
// notification.
class RecordingObserver : public KVObserver {
public:
    // Adds one entry to each list per notification, so the same index in all three belongs to the
    // same change. The hook runs last and therefore finds its own change already recorded.
    void UpdateObserver(const std::string& objectID, KTAVPropertyKVPair pair, KVCProperty*) override
    {
        mObjectIDs.push_back(objectID);
        mKeys.push_back(pair.key);
        mPairs.push_back(pair);
        if (mDuring)
            mDuring(pair.key);
    }

    std::vector<std::string> mObjectIDs;

    std::vector<std::string> mKeys;
    // Which part of a pair holds the value depends on the property: value.intValue for state and
    // mode, size for the resolution, value.doubleValue for the frame rate.
    std::vector<KTAVPropertyKVPair> mPairs;
    // Empty by default; UpdateObserver tests it first, since calling an empty std::function
    // throws.
    std::function<void(const std::string&)> mDuring;
};

// The order counts: one test compares it with the order in which the device posts. The firmware
// version is not in the list, so the fixture's observer never hears of it.
const std::vector<std::string> kSignalProperties = {
    kKTAVPropDeviceSignalState, kKTAVPropDeviceSignalResolution, kKTAVPropDeviceSignalFrameRate,
    kKTAVPropDeviceSignalInterlacedMode};

class KTAVUSBDeviceInterfaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const std::string& name : kSignalProperties)
            mDevice->AddPropertyObserver(KVOItem::FromPointer(&mObserver), name);
    }
    // Mirrors SetUp name by name. mObserver is declared after mDevice and so is destroyed first;
    // the device must have let go of it by then.
    void TearDown() override
    {
        for (const std::string& name : kSignalProperties)
            mDevice->RemovePropertyObserver(KVOItem::FromPointer(&mObserver), name);
    }

    std::shared_ptr<KTAVTestUSBDevice> mDevice = std::make_shared<KTAVTestUSBDevice>();
    RecordingObserver mObserver;
};

TEST_F(KTAVUSBDeviceInterfaceTest, StartsWithoutSignalAndWithDefaultFormatsAndSettings)
{
    // Without a signal the state reads -1, not 0, and so does the interlaced mode further down;
    // resolution and frame rate read zero.
    EXPECT_EQ(mDevice->GetIntProperty(kKTAVPropDeviceSignalState), -1);
    EXPECT_EQ(mDevice->GetSizeProperty(kKTAVPropDeviceSignalResolution), (KTCSizeInteger{0, 0}));
    EXPECT_EQ(mDevice->GetDoubleProperty(kKTAVPropDeviceSignalFrameRate), 0.0);
    EXPECT_EQ(mDevice->GetIntProperty(kKTAVPropDeviceSignalInterlacedMode), -1);
    EXPECT_EQ(mDevice->GetStringProperty(kKTAVPropDeviceFirmwareVersionString), "1.2.3");
    // The property asks the device at each read instead of keeping the text from construction, so
    // the new string shows at once.
    mDevice->mFirmwareVersion = "2.0";
    EXPECT_EQ(mDevice->GetStringProperty(kKTAVPropDeviceFirmwareVersionString), "2.0");

    EXPECT_EQ(mDevice->GetDeviceIdentity(), KTAVTestUSBDevice::kIdentity);
    EXPECT_EQ(mDevice->GetIOService(), KTAVTestUSBDevice::kService);
    EXPECT_EQ(mDevice->GetFriendlyName(), "Test USB Device");
    EXPECT_FALSE(mDevice->IsStreaming());

    const KTAVAudioFormat audio = mDevice->GetAudioFormat();
    EXPECT_EQ(audio.GetSampleRate(), 48000u);
    EXPECT_EQ(audio.GetChannelCount(), 2u);
    EXPECT_EQ(audio.GetSampleType(), KTAVAudioSampleTypeFloat);
    EXPECT_EQ(audio.GetChannelMask(), 0u);
    EXPECT_FALSE(audio.IsPlanar());
    EXPECT_TRUE(mDevice->GetVideoFormat() == KTAVVideoFormat());

    const KTAVEngineSourceSettings& settings = mDevice->GetSourceSettings();
    EXPECT_TRUE(settings == KTAVEngineSourceSettings());
    // Spelled out as well, because the comparison with a default object would still pass if the
    // defaults themselves changed.
    EXPECT_EQ(settings.mEDIDMode, 2);
    EXPECT_EQ(settings.mAudioInput, 1);
    EXPECT_EQ(settings.mAudioInputVolumeHDMI, 128);
}

TEST_F(KTAVUSBDeviceInterfaceTest, SetSignalInfoPostsTheFourSignalPropertiesInOrder)
{
    // The leading 60.0 makes the whole expression a double, about 59.94; the same expression is
    // used for the expected values below.
    const SignalInfo signal{true, 1920, 1080, 60.0 * 1000 / 1001, 0};
    mDevice->SetSignalInfo(signal);

    ASSERT_EQ(mObserver.mKeys, kSignalProperties);
    // Each of the four notifications carries the ID of the device that posted it.
    EXPECT_EQ(mObserver.mObjectIDs, std::vector<std::string>(4, mDevice->GetObjectID()));
    // The present flag is a bool in SignalInfo but is posted as the integer 1, or -1 when absent.
    EXPECT_EQ(mObserver.mPairs[0].value.intValue, 1);
    EXPECT_EQ(mObserver.mPairs[1].size, (KTCSizeInteger{1920, 1080}));
    EXPECT_DOUBLE_EQ(mObserver.mPairs[2].value.doubleValue, 60.0 * 1000 / 1001);
    EXPECT_EQ(mObserver.mPairs[3].value.intValue, 0);

    EXPECT_EQ(mDevice->GetIntProperty(kKTAVPropDeviceSignalState), 1);
    EXPECT_EQ(mDevice->GetSizeProperty(kKTAVPropDeviceSignalResolution), (KTCSizeInteger{1920, 1080}));
    EXPECT_DOUBLE_EQ(mDevice->GetDoubleProperty(kKTAVPropDeviceSignalFrameRate), 60.0 * 1000 / 1001);
    EXPECT_EQ(mDevice->GetIntProperty(kKTAVPropDeviceSignalInterlacedMode), 0);
}

TEST_F(KTAVUSBDeviceInterfaceTest, SignalStateFollowsThePresentFlagAloneAndModeKeepsItsSign)
{
    // Width and height do not make a signal present.
    mDevice->SetSignalInfo(SignalInfo{false, 1280, 720, 50.0, 1});
    // One call posts four changes, so the first call fills indexes 0 to 3 and the second 4 to 7:
    // state at 4, interlaced mode at 7.
    ASSERT_EQ(mObserver.mPairs.size(), 4u);
    EXPECT_EQ(mObserver.mPairs[0].value.intValue, -1);
    EXPECT_EQ(mDevice->GetIntProperty(kKTAVPropDeviceSignalState), -1);
    EXPECT_EQ(mDevice->GetSizeProperty(kKTAVPropDeviceSignalResolution), (KTCSizeInteger{1280, 720}));

    // A mode of -1 is passed on as it is, even with a signal present; only the flag decides the
    // state.
    mDevice->SetSignalInfo(SignalInfo{true, 720, 576, 50.0, -1});
    EXPECT_EQ(mObserver.mPairs[4].value.intValue, 1);
    EXPECT_EQ(mObserver.mPairs[7].value.intValue, -1);
    EXPECT_EQ(mDevice->GetIntProperty(kKTAVPropDeviceSignalInterlacedMode), -1);
}

TEST_F(KTAVUSBDeviceInterfaceTest, AnObserverMayReadBackAndStopStreamingWhileTheSignalIsPosted)
{
    // The format mutex is held while observers run; it is recursive, so the
    // observer's own reads do not wait for it.
    std::vector<int32_t> widthsSeen;
    // The hook runs once per posted property, so four times for one SetSignalInfo call.
    mObserver.mDuring = [&](const std::string&) {
        widthsSeen.push_back(mDevice->GetSignalInfo().mWidth);
        EXPECT_EQ(mDevice->GetAudioFormat().GetSampleRate(), 48000u);
        // Without a running thread this returns at once.
        mDevice->StopStreaming();
    };
    mDevice->SetSignalInfo(SignalInfo{true, 3840, 2160, 30.0, 0});
    // The first of the four reads already sees 3840: the new signal is stored before the first
    // property is posted.
    EXPECT_EQ(widthsSeen, (std::vector<int32_t>(4, 3840)));
    EXPECT_FALSE(mDevice->IsStreaming());
}

// The five are read-only: a set by name stores nothing, and like any set it
// still reaches the observers (forced here).
TEST_F(KTAVUSBDeviceInterfaceTest, TheFiveDeviceSignalPropertiesStoreNothingSetByName)
{
    // Each stored value differs from the one set by name below, for example 25.0 against 60.0, so
    // a set that did store something would show.
    mDevice->SetSignalInfo(SignalInfo{true, 1920, 1080, 25.0, 1});
    // Drops the four keys posted by SetSignalInfo; what is compared later comes from the sets by
    // name alone.
    mObserver.mKeys.clear();

    const std::vector<std::string> names = {
        kKTAVPropDeviceSignalState, kKTAVPropDeviceSignalResolution, kKTAVPropDeviceSignalFrameRate,
        kKTAVPropDeviceSignalInterlacedMode, kKTAVPropDeviceFirmwareVersionString};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(mDevice->HasProperty(name));
        EXPECT_TRUE(mDevice->IsPropertyReadOnly(name));
    }
    mDevice->SetIntProperty(kKTAVPropDeviceSignalState, -1, true);
    mDevice->SetSizeProperty(kKTAVPropDeviceSignalResolution, KTCSizeInteger{640, 480}, true);
    mDevice->SetDoubleProperty(kKTAVPropDeviceSignalFrameRate, 60.0, true);
    mDevice->SetIntProperty(kKTAVPropDeviceSignalInterlacedMode, 0, true);
    mDevice->SetStringProperty(kKTAVPropDeviceFirmwareVersionString, "9.9", true);

    // Five sets give four keys, because the observer is not registered for the firmware version.
    EXPECT_EQ(mObserver.mKeys, (std::vector<std::string>{kKTAVPropDeviceSignalState, kKTAVPropDeviceSignalResolution,
                                                          kKTAVPropDeviceSignalFrameRate,
                                                          kKTAVPropDeviceSignalInterlacedMode}));
    const SignalInfo kept = mDevice->GetSignalInfo();
    EXPECT_TRUE(kept.mPresent);
    EXPECT_EQ(kept.mWidth, 1920);
    EXPECT_EQ(kept.mFrameRate, 25.0);
    EXPECT_EQ(kept.mInterlacedMode, 1);
    EXPECT_EQ(mDevice->GetStringProperty(kKTAVPropDeviceFirmwareVersionString), "1.2.3");
    // The base map's properties stay reachable.
    EXPECT_TRUE(mDevice->HasProperty(kKTAVPropObjectID));
    EXPECT_TRUE(mDevice->HasProperty(kKTAVPropFriendlyName));
}

TEST_F(KTAVUSBDeviceInterfaceTest, FormatsAndSettingsAreStoredAsCopies)
{
    KTAVVideoFormat video(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("YUY2"), 709, 60.0);
    mDevice->SetVideoFormat(video);
    // Changes only the caller's object; the device must still report 1920.
    video.mWidth = 640;
    EXPECT_EQ(mDevice->GetVideoFormat().mWidth, 1920);
    EXPECT_EQ(mDevice->GetVideoFormat().mHeight, 1080);

    mDevice->SetAudioFormat(KTAVAudioFormat(44100, 2, KTAVAudioSampleTypeInt16, 3));
    EXPECT_EQ(mDevice->GetAudioFormat().GetSampleRate(), 44100u);
    EXPECT_EQ(mDevice->GetAudioFormat().GetSampleType(), KTAVAudioSampleTypeInt16);

    KTAVEngineSourceSettings settings;
    // 4660 is 0x1234 in decimal, so the path names the test device's own vendor ID and its product
    // 118.
    settings.mID = "usb://4660/118/1";
    settings.mEDIDMode = 1;
    settings.mPictureSettings.mPictureHue = -5;
    settings.mAudioInput = 2;
    mDevice->ApplySourceSettings(settings);
    // Changed after the call; the device must keep the 2 it was given.
    settings.mAudioInput = 1;
    EXPECT_EQ(mDevice->GetSourceSettings().mID, "usb://4660/118/1");
    EXPECT_EQ(mDevice->GetSourceSettings().mEDIDMode, 1);
    EXPECT_EQ(mDevice->GetSourceSettings().mPictureSettings.mPictureHue, -5);
    EXPECT_EQ(mDevice->GetSourceSettings().mAudioInput, 2);
    // Setting formats posts nothing.
    EXPECT_TRUE(mObserver.mKeys.empty());
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits or underscores, as GoogleTest requires.
struct SignalComparison {
    const char* name;
    SignalInfo other;
    bool equal;
};

class KTAVUSBDeviceInterfaceSignalEquality : public testing::TestWithParam<SignalComparison> {};

TEST_P(KTAVUSBDeviceInterfaceSignalEquality, ComparesAllFieldsWithAFrameRateToleranceBelowOne)
{
    // The frame rate matches when it is less than 1.0 away: 59.94 (0.06 apart) and 60.99 (0.99
    // apart) are equal to 60.0, while 59.0, exactly 1.0 apart, is not. The other fields must match
    // exactly.
    const SignalInfo base{true, 1920, 1080, 60.0, 0};
    EXPECT_EQ(base == GetParam().other, GetParam().equal);
    // Compared the other way round too, so that the tolerance cannot depend on which side holds
    // the larger rate.
    EXPECT_EQ(GetParam().other == base, GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KTAVUSBDeviceInterfaceSignalEquality,
    testing::Values(SignalComparison{"Same", {true, 1920, 1080, 60.0, 0}, true},
                    SignalComparison{"FractionalRate", {true, 1920, 1080, 60.0 * 1000 / 1001, 0}, true},
                    SignalComparison{"RateJustBelowOne", {true, 1920, 1080, 60.99, 0}, true},
                    SignalComparison{"RateOneApart", {true, 1920, 1080, 59.0, 0}, false},
                    SignalComparison{"Absent", {false, 1920, 1080, 60.0, 0}, false},
                    SignalComparison{"Width", {true, 1280, 1080, 60.0, 0}, false},
                    SignalComparison{"Height", {true, 1920, 540, 60.0, 0}, false},
                    SignalComparison{"Interlaced", {true, 1920, 1080, 60.0, 1}, false},
                    SignalComparison{"ModeUnknown", {true, 1920, 1080, 60.0, -1}, false}),
    [](const testing::TestParamInfo<SignalComparison>& info) { return std::string(info.param.name); });

} // namespace
