/*
 * Simulated audio devices, and simulated USB devices where a case needs them, are set up here, and
 * the tests check what KTAVDeviceCoreAudio makes of them. A test adds profiles, enumerates by
 * direction or asks for the source descriptors, and compares paths, IDs and capability codes with
 * fixed numbers. The audio and USB simulations are shared state outside the fixture, so it resets
 * both around each test, and a test that needs a fresh device list halfway resets it itself. The
 * last test leaves enumeration aside and follows one unit through Init, Deinit and destruction.
 */
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/devices/KTAVDeviceCoreAudio.h"
#include "platform/coreaudio/testing/CoreAudioHALTesting.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/support/KTAVSimulatedUSBDevices.h"

#include <gtest/gtest.h>

namespace {

// The defaults describe a built-in device with terminal 0, which gives classification no terminal
// to use. With them only the words in the UID and name can decide the kind, as the "speaker word"
// and "nothing to go by" cases rely on.
CoreAudioSimulatedDeviceProfile Device(AudioObjectID id, const std::string& uid, const std::string& name,
                                    UInt32 inputs, UInt32 outputs, UInt32 transport = kAudioDeviceTransportTypeBuiltIn,
                                    UInt32 terminal = 0)
{
    CoreAudioSimulatedDeviceProfile profile;
    profile.id = id;
    profile.uid = uid;
    profile.name = name;
    profile.inputStreams = inputs;
    profile.outputStreams = outputs;
    profile.transportType = transport;
    profile.terminalType = terminal;
    return profile;
}

// A record without audio capture capabilities reads as a default-constructed object, so an
// expectation fails on a value rather than on a null pointer. Otherwise the reference points into
// the object held by the record's shared pointer, so it must not be used after the record is gone.
const KTAVDeviceCapabilitiesAudioCapture& Capabilities(const KTAVDeviceDescriptor& record)
{
    static const KTAVDeviceCapabilitiesAudioCapture none;
    auto capabilities = std::dynamic_pointer_cast<KTAVDeviceCapabilitiesAudioCapture>(record.mCapabilities);
    return capabilities ? *capabilities : none;
}

class KTAVDeviceCoreAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreAudioTestingReset();
        IOUSBTestingReset();
    }
    void TearDown() override
    {
        CoreAudioTestingReset();
        IOUSBTestingReset();
    }
};

TEST_F(KTAVDeviceCoreAudioTest, NoDeviceOrAFailedListGivesAnEmptyList)
{
    EXPECT_TRUE(KTAVDeviceCoreAudio::GetSourceDescriptors().empty());
    CoreAudioTestingAddDevice(Device(73, "mic", "Mic", 1, 0));
    // A device is present when the list is made to fail, so the empty result comes from the
    // failure and not from an empty system.
    CoreAudioTestingFailDeviceList(kAudioHardwareUnspecifiedError);
    EXPECT_TRUE(KTAVDeviceCoreAudio::EnumerateDevices(KTAVDeviceTypeInput).empty());
    EXPECT_TRUE(KTAVDeviceCoreAudio::EnumerateDevices(static_cast<KTAVDeviceType>(3)).empty());
}

TEST_F(KTAVDeviceCoreAudioTest, InputDevicesBecomeSourcesOfType2ByTheirAudioObjectID)
{
    CoreAudioTestingAddDevice(Device(73, "BuiltInMic", "Built-in Microphone", 1, 0));
    CoreAudioTestingAddDevice(Device(74, "Speakers", "Speakers", 0, 2));
    CoreAudioTestingAddDevice(Device(75, "Headset", "Headset", 1, 1));
    // Shares its UID with device 73. The one enumerated first stays and this one is dropped,
    // although its AudioObjectID and name differ.
    CoreAudioTestingAddDevice(Device(76, "BuiltInMic", "Duplicate", 1, 0));
    auto broken = Device(77, "Broken", "Broken", 1, 0);
    // A device whose name cannot be read is left out of the list; the devices after it must still
    // appear, as 78 does.
    broken.failingSelectors = {kAudioObjectPropertyName};
    CoreAudioTestingAddDevice(broken);
    // 256 streams are streams.
    CoreAudioTestingAddDevice(Device(78, "Many", "Many", 256, 0));

    const auto inputs = KTAVDeviceCoreAudio::EnumerateDevices(KTAVDeviceTypeInput);
    // Of the six devices, 74 has no input stream, 76 repeats a UID and 77 has no readable name,
    // which leaves 73, 75 and 78. ASSERT stops the test here, because the lines below index the
    // list.
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].mDevicePath, "73");
    EXPECT_EQ(inputs[0].mHardwareID, "BuiltInMic");
    EXPECT_EQ(inputs[0].mName, "Built-in Microphone");
    EXPECT_EQ(inputs[0].mIndex, 0);
    EXPECT_EQ(inputs[0].mDeviceType, KTAVDeviceTypeInput);
    EXPECT_EQ(inputs[1].mDevicePath, "75");
    EXPECT_EQ(inputs[2].mDevicePath, "78");

    const auto outputs = KTAVDeviceCoreAudio::EnumerateDevices(KTAVDeviceTypeOutput);
    // The outputs are 74 and 75. The headset has streams both ways, so it stands in both lists, at
    // position 1 in each, with the same name, hardware ID and path.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].mName, inputs[1].mName);
    EXPECT_EQ(outputs[1].mHardwareID, inputs[1].mHardwareID);
    EXPECT_EQ(outputs[1].mDevicePath, inputs[1].mDevicePath);

    const auto sources = KTAVDeviceCoreAudio::GetSourceDescriptors();
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].mSourceType, 2);
    EXPECT_EQ(sources[0].mUsageType, 2);
    EXPECT_EQ(sources[0].mDevicePath, "73");
    // The source's ID is the one computed from the input record, so a source and its enumerated
    // device can be matched by ID.
    EXPECT_EQ(sources[0].mID, KTAVDeviceDescriptor::ComputeID(inputs[0]));

    // Another AudioObjectID for the same microphone gives another object ID.
    CoreAudioTestingReset();
    // UID and name are those of device 73 and only the number changes, from 73 to 90. An ID
    // therefore cannot be kept to find the same microphone once the system has numbered it anew.
    CoreAudioTestingAddDevice(Device(90, "BuiltInMic", "Built-in Microphone", 1, 0));
    EXPECT_NE(KTAVDeviceCoreAudio::GetSourceDescriptors().at(0).mID, sources[0].mID);
}

TEST_F(KTAVDeviceCoreAudioTest, DevicesAreClassifiedByTransportTerminalAndWords)
{
    // Input and output kinds are separate columns because one device may differ by direction: the
    // AirPods case gives 3 for input and 2 for output.
    struct Case {
        const char* what;
        CoreAudioSimulatedDeviceProfile profile;
        int32_t transportKind;
        int32_t inputKind;
        int32_t outputKind;
    };
    // The rows show which clue wins. Virtual transport gives kind 0 even with "Microphone" in the
    // name. A microphone, headphones or LFE speaker terminal gives 3, 2 or 1 without any helpful
    // word. A line terminal decides nothing, so the UID word, matched without regard to case,
    // gives 3.
    const Case cases[] = {
        {"virtual", Device(31, "Loopback", "Loopback Microphone", 1, 1, kAudioDeviceTransportTypeVirtual), 1, 0, 0},
        {"microphone terminal", Device(32, "x", "x", 1, 1, kAudioDeviceTransportTypeBuiltIn,
                                       kAudioStreamTerminalTypeMicrophone), 2, 3, 3},
        {"headphones terminal", Device(33, "y", "y", 1, 1, kAudioDeviceTransportTypeBuiltIn,
                                       kAudioStreamTerminalTypeHeadphones), 2, 2, 2},
        {"LFE speaker terminal", Device(34, "z", "z", 1, 1, kAudioDeviceTransportTypeBuiltIn,
                                        kAudioStreamTerminalTypeLFESpeaker), 2, 1, 1},
        {"UID word in any case", Device(35, "USB-MicroPhone-1", "Desk", 1, 1, kAudioDeviceTransportTypeBuiltIn,
                                        kAudioStreamTerminalTypeLine), 2, 3, 3},
        {"speaker word", Device(36, "ext-SPEAKER", "Desk", 1, 1), 2, 1, 1},
        {"AirPods by name", Device(37, "bt-1234", "Ann's AirPods Pro", 1, 1), 2, 3, 2},
        {"nothing to go by", Device(38, "bt-5678", "Desk", 1, 1), 2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs the system to itself, since the checks below expect exactly one device in
        // each direction.
        CoreAudioTestingReset();
        CoreAudioTestingAddDevice(c.profile);
        const auto in = KTAVDeviceCoreAudio::EnumerateDevices(KTAVDeviceTypeInput);
        const auto out = KTAVDeviceCoreAudio::EnumerateDevices(KTAVDeviceTypeOutput);
        ASSERT_EQ(in.size(), 1u);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(Capabilities(in[0]).mTransportKind, c.transportKind);
        EXPECT_EQ(Capabilities(in[0]).mDeviceKind, c.inputKind);
        EXPECT_EQ(Capabilities(out[0]).mDeviceKind, c.outputKind);
        // None of these rows has USB transport, so the identity stays at its default.
        EXPECT_EQ(Capabilities(in[0]).mIdentity, KTAVDeviceIdentity{});
    }
}

TEST_F(KTAVDeviceCoreAudioTest, AUSBAudioDeviceTakesTheIdentityOfTheUSBDeviceOfItsName)
{
    // The third number returns in the identity cut to its low 16 bits: 0x01234567 gives the
    // mSubKey 0x4567 checked below.
    auto capture = KTAVSimulatedUSBDevices::Other(kKTAVMakerUSBVendorID, 0x0070, 0x01234567, "Capture Audio");
    // Plugged first but named differently, so taking simply the first USB device would give the
    // wrong vendor and product.
    IOUSBTestingPlug(KTAVSimulatedUSBDevices::Other(0x0D8C, 0x0014, 0x01100000, "Other Audio"));
    IOUSBTestingPlug(capture);
    // Has the same name as the capture device but another vendor and product. The identity
    // expected below is still that of the capture device.
    IOUSBTestingPlug(KTAVSimulatedUSBDevices::Other(0x0D8C, 0x0015, 0x01200000, "Capture Audio"));
    CoreAudioTestingAddDevice(Device(20, "usb-a", "Capture Audio", 1, 1, kAudioDeviceTransportTypeUSB));
    CoreAudioTestingAddDevice(Device(21, "usb-b", "USB Mic", 1, 0, kAudioDeviceTransportTypeUSB,
                                     kAudioStreamTerminalTypeMicrophone));

    const auto in = KTAVDeviceCoreAudio::EnumerateDevices(KTAVDeviceTypeInput);
    ASSERT_EQ(in.size(), 2u);
    const auto& identity = Capabilities(in[0]).mIdentity;
    EXPECT_EQ(identity.mBus, KTAVDeviceBusUSB);
    EXPECT_EQ(identity.mVendorID, kKTAVMakerUSBVendorID);
    EXPECT_EQ(identity.mProductID, 0x0070);
    EXPECT_EQ(identity.mSubKey, 0x4567);
    // This profile has no terminal and no telling word, which would give 0 for a built-in device.
    // Kind 3 here and 4 for the output thus come from the USB match.
    EXPECT_EQ(Capabilities(in[0]).mDeviceKind, 3);
    // Only device 20 has an output stream, so it is at index 0. The temporary list lives to the
    // end of the full expression, which keeps the reference from Capabilities valid while the kind
    // is compared.
    EXPECT_EQ(Capabilities(KTAVDeviceCoreAudio::EnumerateDevices(KTAVDeviceTypeOutput)[0]).mDeviceKind, 4);
    // No USB device of that name: identity 0, classified by its terminal.
    EXPECT_EQ(Capabilities(in[1]).mIdentity, KTAVDeviceIdentity{});
    EXPECT_EQ(Capabilities(in[1]).mDeviceKind, 3);
}

TEST_F(KTAVDeviceCoreAudioTest, TheUnitStoresItsStates)
{
    auto unit = std::make_shared<KTAVDeviceCoreAudio>("mic", nullptr, nullptr);
    EXPECT_EQ(unit->Init().GetCode(), KTAVResult::Ok);
    // Init leaves the unit paused, not running.
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStatePaused);
    unit->Deinit();
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateUninitialized);
    // Init is called again after Deinit so that the unit is in its initialised state when the last
    // reference goes.
    unit->Init();
    // Destroyed while initialised: deinitialised first.
    unit.reset();
}

} // namespace
