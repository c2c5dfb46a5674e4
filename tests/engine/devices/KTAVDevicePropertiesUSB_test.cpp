/*
 * Plugs simulated USB devices and checks what the provider lists, from the bus through the
 * capabilities database to records and sources. A device is kept if the database has an entry for
 * it or allows all devices; its path is built from vendor, product and location, and the source ID
 * follows from that path and the model name. The last test adds the observer subject and a
 * hand-driven main loop, so time passes only when the test advances it. Bus and database are
 * process-wide, so the fixture clears both.
 */
#include "engine/core/KTAVConstantsDeviceModels.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/devices/KTAVDeviceCapabilitiesDatabase.h"
#include "engine/devices/KTAVDeviceObserverSubjectUSBDeviceManager.h"
#include "engine/devices/KTAVDevicePropertiesUSB.h"
#include "platform/corefoundation/CFPlatformClock.h"
#include "platform/iokit/IORegistry.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/support/KTAVManualMainLoop.h"
#include "tests/support/KTAVSimulatedUSBDevices.h"
#include "tests/support/KTAVTestChangeObserver.h"

#include <gtest/gtest.h>

namespace {

using KTAVSimulatedUSBDevices::Other;
using KTAVSimulatedUSBDevices::Product118;

// Kept as text because it is spliced into the JSON of the database as well as into the expected
// device paths.
const std::string kVendor = std::to_string(kKTAVMakerUSBVendorID);

class KTAVDevicePropertiesUSBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IOUSBTestingReset();
        // Baseline taken after the reset; TearDown compares against it, so a registry handle that
        // a test opens and does not release makes that test fail.
        mHandles = IORegistry::GetInstance().GetOpenHandleCount();
        Load(R"({"deviceCapabilities": [{"name": "Product 118", "bus": 1, "vendorID": )" + kVendor +
             R"(, "productID": 118, "availableAudioInputs": 2}]})");
    }
    void TearDown() override
    {
        KTAVDeviceCapabilitiesDatabase::GetInstance().Clear();
        IOUSBTestingReset();
        // Has to come after the bus reset, as the baseline was taken in that same state.
        EXPECT_EQ(IORegistry::GetInstance().GetOpenHandleCount(), mHandles);
    }
    static void Load(const std::string& json)
    {
        // A failed ASSERT leaves this helper only; the calling test carries on with the failure
        // recorded.
        ASSERT_EQ(KTAVDeviceCapabilitiesDatabase::GetInstance().LoadText(json).GetCode(), KTAVResult::Ok);
    }

    size_t mHandles = 0;
};

TEST_F(KTAVDevicePropertiesUSBTest, NoDeviceGivesAnEmptyList)
{
    EXPECT_TRUE(KTAVDevicePropertiesUSB::EnumerateDevices().empty());
    // With the lookup itself failing, a supported device on the bus gives an empty list rather
    // than an error.
    IOUSBTestingFailMatchingServices(kIOReturnNoResources);
    IOUSBTestingPlug(Product118(0x01100000));
    EXPECT_TRUE(KTAVDevicePropertiesUSB::GetSourceDescriptors().empty());
}

TEST_F(KTAVDevicePropertiesUSBTest, SupportedDevicesBecomeRecordsAndSourcesOfType11)
{
    // The hub has no database entry, so it is passed over and uses up no index.
    IOUSBTestingPlug(Other(0x05E3, 0x0610, 0x01000000, "USB Hub"));
    auto first = Product118(0x01100000);
    // The lower 32 bits of this ID are zero, so an ID cut to 32 bits would read "0" instead of
    // 511101108224.
    first.registryEntryID = 0x7700000000ull;
    IOUSBTestingPlug(first);
    auto unreadable = Product118(0x01200000);
    // Without a location no device path can be formed, so this device is left out although its
    // model is supported.
    unreadable.failures[IOUSBSimulatedCall::GetLocationID] = kIOReturnNoResources;
    IOUSBTestingPlug(unreadable);
    IOUSBTestingPlug(Product118(0x01300000));

    const auto records = KTAVDevicePropertiesUSB::EnumerateDevices();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].mName, kKTAVDeviceModelOspreyPro);
    // The location is written in decimal: 0x01100000 appears as 17825792.
    EXPECT_EQ(records[0].mDevicePath, "usb://" + kVendor + "/118/" + std::to_string(0x01100000));
    EXPECT_EQ(records[0].mHardwareID, std::to_string(0x7700000000ull));
    EXPECT_EQ(records[0].mDeviceType, KTAVDeviceTypeNone);
    // The index counts kept devices only.
    EXPECT_EQ(records[0].mIndex, 0);
    // This is the fourth device plugged in, but the second one kept.
    EXPECT_EQ(records[1].mIndex, 1);
    auto capabilities = std::dynamic_pointer_cast<KTAVDeviceCapabilitiesVideoCapture>(records[0].mCapabilities);
    ASSERT_NE(capabilities, nullptr);
    // The 2 comes from the JSON loaded in SetUp, so the record really carries the database entry.
    EXPECT_EQ(capabilities->mAvailableAudioInputs, 2);
    // Each record holds its own copy.
    EXPECT_NE(records[0].mCapabilities, records[1].mCapabilities);

    const auto sources = KTAVDevicePropertiesUSB::GetSourceDescriptors();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].mSourceType, 11);
    EXPECT_EQ(sources[0].mUsageType, 1);
    EXPECT_EQ(sources[0].mDevicePath, records[0].mDevicePath);
    EXPECT_EQ(sources[0].mID, KTAVDeviceDescriptor::ComputeID(records[0]));
    // Two devices of one model on two ports: two IDs.
    EXPECT_NE(sources[0].mID, sources[1].mID);
}

TEST_F(KTAVDevicePropertiesUSBTest, ASupportedDeviceWithoutAnEntryIsLeftOut)
{
    auto other = Product118(0x01100000);
    // 0x0074 is product 116, while the database knows just 118; the lookup needs the product to
    // match.
    other.productID = 0x0074;
    IOUSBTestingPlug(other);
    EXPECT_TRUE(KTAVDevicePropertiesUSB::EnumerateDevices().empty());
}

TEST_F(KTAVDevicePropertiesUSBTest, AllowingAllDevicesListsEveryDeviceWithTheFirstEntry)
{
    // Loading replaces the entry from SetUp, otherwise "Product 118" would be the first one.
    // Neither entry names a vendor or product, so both devices fall back to the entry at the
    // front.
    Load(R"({"allowAllDevices": true, "deviceCapabilities": [{"name": "first"}, {"name": "second"}]})");
    IOUSBTestingPlug(Other(0x05E3, 0x0610, 0x01000000, "USB Hub"));
    IOUSBTestingPlug(Other(0x046D, 0xC31C, 0x01300000, "Keyboard"));
    const auto records = KTAVDevicePropertiesUSB::EnumerateDevices();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& record : records)
        EXPECT_EQ(record.mCapabilities->mName, "first");
    for (const auto& source : KTAVDevicePropertiesUSB::GetSourceDescriptors())
        EXPECT_EQ(source.mSourceType, 11);
}

TEST_F(KTAVDevicePropertiesUSBTest, DevicePathsAreDecimal)
{
    EXPECT_EQ(KTAVDevicePropertiesUSB::MakeDevicePath(1, 2, 0), "usb://1/2/0");
    // The largest 16-bit and 32-bit values: a location treated as signed would print -1 here.
    EXPECT_EQ(KTAVDevicePropertiesUSB::MakeDevicePath(65535, 65535, 4294967295u), "usb://65535/65535/4294967295");
}

TEST_F(KTAVDevicePropertiesUSBTest, TheUnitStoresItsStatesAndDeinitialisesOnDestruction)
{
    auto unit = std::make_shared<KTAVDevicePropertiesUSB>("usb", nullptr, nullptr);
    EXPECT_EQ(unit->Init().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStatePaused);
    unit->Deinit();
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateUninitialized);
    unit->Init();
    unit.reset();
}

// The whole road on the simulated bus: the subject hears the plug 100 ms
// later and the provider lists the device; unplugging is heard and the
// source goes; plugging again on the same port gives the same object ID.
TEST_F(KTAVDevicePropertiesUSBTest, PlugUnplugAndReplugReachTheSourceList)
{
    // Declared first and so destroyed last, after the observer and the subject that uses them.
    KTAVManualMainLoop loop;
    KTAVTestChangeObserver observer;
    auto subject = std::make_shared<KTAVDeviceObserverSubjectUSBDeviceManager>();
    subject->AddObserver(&observer, true);
    ASSERT_TRUE(subject->Init().Succeeded());
    // Nothing is plugged in yet, and starting the subject must not by itself announce a change.
    loop.AdvanceMilliseconds(150);
    ASSERT_EQ(observer.mHeard.size(), 0u);

    const uint64_t plugged = IOUSBTestingPlug(Product118(0x01100000));
    // Read before the loop advances, so it is the moment of plugging, converted from nanoseconds
    // to milliseconds.
    const uint64_t pluggedAt = CFPlatformClock::NowNanoseconds() / 1'000'000;
    // Runs well past the 100 ms delay to show that one plug gives one notification and no late
    // repeat.
    loop.AdvanceMilliseconds(300);
    ASSERT_EQ(observer.mHeard.size(), 1u);
    EXPECT_EQ(observer.mHeard[0].atMilliseconds, pluggedAt + 100);
    auto sources = KTAVDevicePropertiesUSB::GetSourceDescriptors();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].mSourceType, 11);
    const std::string id = sources[0].mID;

    IOUSBTestingUnplug(plugged);
    // Removal is not delayed like arrival: one millisecond is enough for it to be heard.
    loop.AdvanceMilliseconds(1);
    EXPECT_EQ(observer.mHeard.size(), 2u);
    EXPECT_TRUE(KTAVDevicePropertiesUSB::GetSourceDescriptors().empty());

    IOUSBTestingPlug(Product118(0x01100000));
    // Exactly the delay, so the notification is due at 100 ms and not after it.
    loop.AdvanceMilliseconds(100);
    EXPECT_EQ(observer.mHeard.size(), 3u);
    sources = KTAVDevicePropertiesUSB::GetSourceDescriptors();
    ASSERT_EQ(sources.size(), 1u);
    // The location is the same, hence the path and the ID; the registry entry behind the device
    // plays no part.
    EXPECT_EQ(sources[0].mID, id);

    subject->RemoveObserver(&observer, true);
    subject->Deinit();
}

} // namespace
