/*
 * Runs the USB helpers against a simulated bus: a test plugs in device profiles, finds their
 * services, opens device and interface objects on them and reads strings, speed and identity.
 * Failures are injected per device and per call, and injecting kIOReturnSuccess lifts one again.
 * Two kinds of handle must be given back: services by IOObjectRelease, and interface objects by
 * Release when they came unopened or by the matching Close helper when they were opened. The
 * fixture compares the registry's open handle count at the end of each test.
 */
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/devices/IOKitUSBHelpers.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/iokit/IORegistry.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/support/KTAVSimulatedUSBDevices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using KTAVSimulatedUSBDevices::Other;
using KTAVSimulatedUSBDevices::Product118;

// Every test starts on an empty bus and must give back every handle it took.
class IOKitUSBHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IOUSBTestingReset();
        mHandles = IORegistry::GetInstance().GetOpenHandleCount();
    }
    void TearDown() override
    {
        IOUSBTestingReset();
        EXPECT_EQ(IORegistry::GetInstance().GetOpenHandleCount(), mHandles);
    }

    static uint32_t LocationOf(io_service_t service)
    {
        // Asks for the interface without opening it, so it works while another client holds the
        // device, and ends with Release since there is nothing to close. Zero comes back when no
        // interface could be had.
        IOUSBDeviceInterface* device = IOKit::OpenUSBDevice(service, false);
        UInt32 location = 0;
        if (device != nullptr) {
            device->GetLocationID(&location);
            device->Release();
        }
        return location;
    }

    size_t mHandles = 0;
};

TEST_F(IOKitUSBHelpersTest, FindUSBDeviceTakesTheFirstOrTheOneAtTheLocation)
{
    IOUSBTestingPlug(Other(0x05E3, 0x0610, 0x01000000, "USB Hub"));
    IOUSBTestingPlug(Product118(0x01100000));
    IOUSBTestingPlug(Product118(0x01200000));

    // Location 0 means any location: the hub is passed over for its vendor and product, and the
    // matching device plugged in first is taken. Another value must match exactly, so the lookup
    // at 0x01300000 finds nothing.
    io_service_t first = IOKit::FindUSBDevice(kKTAVMakerUSBVendorID, 0x0076, 0);
    ASSERT_NE(first, IO_OBJECT_NULL);
    EXPECT_EQ(LocationOf(first), 0x01100000u);
    IOObjectRelease(first);
    io_service_t second = IOKit::FindUSBDevice(kKTAVMakerUSBVendorID, 0x0076, 0x01200000);
    ASSERT_NE(second, IO_OBJECT_NULL);
    EXPECT_EQ(LocationOf(second), 0x01200000u);
    IOObjectRelease(second);
    EXPECT_EQ(IOKit::FindUSBDevice(kKTAVMakerUSBVendorID, 0x0076, 0x01300000), IO_OBJECT_NULL);
    EXPECT_EQ(IOKit::FindUSBDevice(kKTAVMakerUSBVendorID, 0x0074, 0), IO_OBJECT_NULL);
}

TEST_F(IOKitUSBHelpersTest, OpenUSBDeviceOpensAndConfiguresOrGivesNull)
{
    const uint64_t id = IOUSBTestingPlug(Product118(0x01100000));
    io_service_t service = IOKit::FindUSBDevice(kKTAVMakerUSBVendorID, 0x0076, 0);
    EXPECT_EQ(IOKit::OpenUSBDevice(IO_OBJECT_NULL, true), nullptr);

    IOUSBDeviceInterface* device = IOKit::OpenUSBDevice(service, true);
    ASSERT_NE(device, nullptr);
    uint8_t speed = 0;
    EXPECT_EQ(IOKit::GetUSBDeviceSpeed(device, speed), kIOReturnSuccess);
    EXPECT_EQ(speed, 3);
    // Opened once: a second client is refused until the first closes.
    EXPECT_EQ(IOKit::OpenUSBDevice(service, true), nullptr);
    IOKit::CloseUSBDevice(device);

    // Held by another program: the interface still comes unopened, not opened.
    IOUSBTestingHoldByOtherClient(id, true);
    IOUSBDeviceInterface* unopened = IOKit::OpenUSBDevice(service, false);
    ASSERT_NE(unopened, nullptr);
    unopened->Release();
    EXPECT_EQ(IOKit::OpenUSBDevice(service, true), nullptr);
    IOUSBTestingHoldByOtherClient(id, false);

    // Each failing step of the open gives null and leaves the device free.
    for (IOUSBSimulatedCall call : {IOUSBSimulatedCall::CreateDevicePlugIn, IOUSBSimulatedCall::QueryDeviceInterface,
                                    IOUSBSimulatedCall::GetNumberOfConfigurations,
                                    IOUSBSimulatedCall::GetConfigurationDescriptor,
                                    IOUSBSimulatedCall::SetConfiguration}) {
        IOUSBTestingSetFailure(id, call, kIOReturnNoResources);
        EXPECT_EQ(IOKit::OpenUSBDevice(service, true), nullptr) << static_cast<int>(call);
        // Lifted before the next round, so each round has one failing call and a null result can
        // be blamed on it.
        IOUSBTestingSetFailure(id, call, kIOReturnSuccess);
    }
    // Succeeds only if none of the failed rounds left the device open, as an open device refuses a
    // second open.
    device = IOKit::OpenUSBDevice(service, true);
    EXPECT_NE(device, nullptr);
    IOKit::CloseUSBDevice(device);
    IOObjectRelease(service);
}

TEST_F(IOKitUSBHelpersTest, ADeviceWithoutConfigurationsCannotBeOpened)
{
    auto profile = Product118(0x01100000);
    // With the list empty there is no configuration to select, so only the opening path fails; the
    // unopened interface is still handed out.
    profile.configurations.clear();
    IOUSBTestingPlug(profile);
    io_service_t service = IOKit::FindUSBDevice(kKTAVMakerUSBVendorID, 0x0076, 0);
    IOUSBDeviceInterface* unopened = IOKit::OpenUSBDevice(service, false);
    ASSERT_NE(unopened, nullptr);
    unopened->Release();
    EXPECT_EQ(IOKit::OpenUSBDevice(service, true), nullptr);
    IOObjectRelease(service);
}

TEST_F(IOKitUSBHelpersTest, InterfacesAreFoundByNumberOpenedAndClosed)
{
    const uint64_t id = IOUSBTestingPlug(Product118(0x01100000));
    io_service_t service = IOKit::FindUSBDevice(kKTAVMakerUSBVendorID, 0x0076, 0);
    IOUSBDeviceInterface* device = IOKit::OpenUSBDevice(service, true);
    ASSERT_NE(device, nullptr);

    EXPECT_EQ(IOKit::FindUSBInterface(device, 7), IO_OBJECT_NULL);
    io_service_t zero = IOKit::FindUSBInterface(device, 0);
    io_service_t one = IOKit::FindUSBInterface(device, 1);
    ASSERT_NE(zero, IO_OBJECT_NULL);
    ASSERT_NE(one, IO_OBJECT_NULL);
    // The second argument is the alternate setting and the third says whether to open. Both
    // interfaces are open at once, each with its own claim.
    IOUSBInterfaceInterface* first = IOKit::OpenUSBInterface(zero, 0, true);
    IOUSBInterfaceInterface* second = IOKit::OpenUSBInterface(one, 0, true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Starts at a value neither interface has, so the later 1 must come from the call.
    UInt8 number = 9;
    EXPECT_EQ(second->GetInterfaceNumber(&number), kIOReturnSuccess);
    EXPECT_EQ(number, 1);
    // Open already: a second open fails.
    EXPECT_EQ(IOKit::OpenUSBInterface(zero, 0, true), nullptr);
    IOKit::CloseUSBInterface(second);
    IOKit::CloseUSBInterface(first);

    // The endpoint count is read after the interface was opened, so a failure here has an open to
    // undo.
    IOUSBTestingSetFailure(id, IOUSBSimulatedCall::GetNumEndpoints, kIOReturnNoResources);
    EXPECT_EQ(IOKit::OpenUSBInterface(zero, 0, true), nullptr);
    IOUSBTestingSetFailure(id, IOUSBSimulatedCall::GetNumEndpoints, kIOReturnSuccess);
    // The failed open closed what it opened.
    first = IOKit::OpenUSBInterface(zero, 0, true);
    EXPECT_NE(first, nullptr);
    IOKit::CloseUSBInterface(first);

    // An alternate setting that cannot be selected gives no interface,
    // rather than one that answers for setting 0.
    IOUSBTestingSetFailure(id, IOUSBSimulatedCall::SetAlternateInterface, kIOReturnNoResources);
    EXPECT_EQ(IOKit::OpenUSBInterface(zero, 1, false), nullptr);
    IOUSBTestingSetFailure(id, IOUSBSimulatedCall::SetAlternateInterface, kIOReturnSuccess);

    // The device interface stays usable after a miss.
    IOUSBTestingSetFailure(id, IOUSBSimulatedCall::CreateInterfaceIterator, kIOReturnNoResources);
    EXPECT_EQ(IOKit::FindUSBInterface(device, 0), IO_OBJECT_NULL);
    uint8_t speed = 0;
    EXPECT_EQ(IOKit::GetUSBDeviceSpeed(device, speed), kIOReturnSuccess);
    // The services outlive the interfaces opened from them and are counted on their own, so each
    // needs its release.
    IOObjectRelease(zero);
    IOObjectRelease(one);
    IOKit::CloseUSBDevice(device);
    IOObjectRelease(service);
}

// The string descriptor as a device sends it, and what the reader makes of it.
struct StringDescriptorCase {
    const char* what;
    std::vector<uint8_t> bytes;
    IOReturn result;
    std::string text;
};

// Builds the two-byte header, length and string type 3, and then the units low byte first. The
// length is written as given and not worked out from the text, so a case can claim more bytes than
// it sends. padTo fills up with zeros and never shortens.
std::vector<uint8_t> Descriptor(uint8_t length, const std::u16string& units, size_t padTo = 0)
{
    std::vector<uint8_t> bytes{length, 3};
    for (char16_t unit : units) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    if (bytes.size() < padTo)
        bytes.resize(padTo, 0);
    return bytes;
}

TEST_F(IOKitUSBHelpersTest, StringDescriptorsAreReadWithinTheirBytes)
{
    // 99 units, despite the name: with the two header bytes they make the 200-byte descriptor of
    // the case.
    const std::u16string hundred(99, u'A');
    // Each character takes three bytes in UTF-8, so 85 of them make exactly 255.
    std::string eastern85;
    for (int i = 0; i < 85; ++i)
        eastern85 += "\xe6\x9d\xb1";
    // The text covers the smaller of the length byte and the bytes sent, less the header, in whole
    // units. Length 200 with 6 bytes sent gives (6 - 2) / 2 = 2 units, and length 7 leaves 5
    // bytes, of which the last is dropped. Length 172 is 2 + 85 x 2 and just fits; 174 holds one
    // character more and is an error, not a shortened text.
    const StringDescriptorCase cases[] = {
        {"length byte 1", {1, 3}, kIOReturnError, ""},
        {"length byte 0", {0, 3, 'A', 0}, kIOReturnError, ""},
        {"length byte 2", {2, 3}, kIOReturnSuccess, ""},
        {"length 200, converted whole", Descriptor(200, hundred), kIOReturnSuccess, std::string(99, 'A')},
        {"length above the bytes sent", Descriptor(200, u"SN"), kIOReturnSuccess, "SN"},
        {"trailing odd byte ignored", Descriptor(7, u"SN", 7), kIOReturnSuccess, "SN"},
        {"non-Latin text", Descriptor(8, u"\u00e9\u6771\u4eac"), kIOReturnSuccess, "\xc3\xa9\xe6\x9d\xb1\xe4\xba\xac"},
        {"surrogate pair", Descriptor(6, u"\U0001F600"), kIOReturnSuccess, "\xf0\x9f\x98\x80"},
        {"lone surrogate", Descriptor(4, u"\xd800"), kIOReturnError, ""},
        // The text must fit 255 bytes of UTF-8.
        {"255 bytes of UTF-8", Descriptor(172, std::u16string(85, u'\u6771')), kIOReturnSuccess, eastern85},
        {"258 bytes of UTF-8", Descriptor(174, std::u16string(86, u'\u6771')), kIOReturnError, ""},
    };
    auto profile = Product118(0x01100000, "");
    // The profile points at string 3 but has no serial text, which is what makes the later request
    // fail.
    profile.serialNumberIndex = 3;
    const uint64_t id = IOUSBTestingPlug(profile);
    io_service_t service = IOKit::FindUSBDevice(kKTAVMakerUSBVendorID, 0x0076, 0);
    IOUSBDeviceInterface* device = IOKit::OpenUSBDevice(service, false);
    ASSERT_NE(device, nullptr);
    for (const auto& c : cases) {
        // Set anew for each case, so text left over from the one before cannot pass as a result.
        std::string text = "unchanged";
        EXPECT_EQ(IOKit::DecodeUSBStringDescriptor(c.bytes.data(), c.bytes.size(), text), c.result) << c.what;
        if (c.result == kIOReturnSuccess) {
            EXPECT_EQ(text, c.text) << c.what;
        }
    }
    // Through the device request: a device without the string stalls.
    std::string text;
    EXPECT_NE(IOKit::GetUSBStringDescriptor(device, 3, text), kIOReturnSuccess);
    IOUSBTestingSetFailure(id, IOUSBSimulatedCall::DeviceRequest, kIOReturnNoResources);
    EXPECT_EQ(IOKit::GetUSBStringDescriptor(device, 3, text), kIOReturnNoResources);
    device->Release();
    IOObjectRelease(service);

    profile = Product118(0x01200000, "SER-42");
    IOUSBTestingPlug(profile);
    service = IOKit::FindUSBDevice(kKTAVMakerUSBVendorID, 0x0076, 0x01200000);
    device = IOKit::OpenUSBDevice(service, false);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(IOKit::GetUSBStringDescriptor(device, profile.serialNumberIndex, text), kIOReturnSuccess);
    EXPECT_EQ(text, "SER-42");
    device->Release();
    IOObjectRelease(service);
}

TEST_F(IOKitUSBHelpersTest, TheWalkReadsEachDeviceAndStopsWhenAsked)
{
    IOUSBTestingPlug(Other(0x05E3, 0x0610, 0x01000000, "USB Hub"));
    auto profile = Product118(0x01100000, "SER-1");
    // Wider than 32 bits, so an id cut short on the way would not compare equal.
    profile.registryEntryID = 0x7700000000ull;
    IOUSBTestingPlug(profile);
    const uint64_t broken = IOUSBTestingPlug(Product118(0x01200000));
    // A device that fails while being read is left out and the walk goes on: four are plugged in,
    // three are seen, and the keyboard moves up to index 2.
    IOUSBTestingSetFailure(broken, IOUSBSimulatedCall::GetDeviceReleaseNumber, kIOReturnNoResources);
    IOUSBTestingPlug(Other(0x046D, 0xC31C, 0x01300000, "Keyboard"));

    std::vector<IOKit::Device> seen;
    // The callback's answer is whether to stop, so false lets the walk run to its end and true
    // ends it.
    EXPECT_EQ(IOKit::EnumerateUSBDevices([&](const IOKit::Device& d) {
                  seen.push_back(d);
                  return false;
              }),
              kIOReturnSuccess);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, "USB Hub");
    EXPECT_EQ(seen[1].vendorID, kKTAVMakerUSBVendorID);
    EXPECT_EQ(seen[1].productID, 0x0076);
    EXPECT_EQ(seen[1].releaseNumber, 0x0210);
    EXPECT_EQ(seen[1].locationID, 0x01100000u);
    EXPECT_EQ(seen[1].registryEntryID, 0x7700000000ull);
    EXPECT_EQ(seen[1].serialNumber, "SER-1");
    EXPECT_EQ(seen[0].serialNumber, "");
    EXPECT_EQ(seen[2].name, "Keyboard");

    // Stopped by the first device: one visit, still success.
    int visits = 0;
    EXPECT_EQ(IOKit::EnumerateUSBDevices([&](const IOKit::Device&) { return ++visits > 0; }), kIOReturnSuccess);
    EXPECT_EQ(visits, 1);

    // A vendor filter keeps that vendor's devices only.
    const uint64_t hub2 = IOUSBTestingPlug(Other(0x05E3, 0x0612, 0x01400000, "Hub 2"));
    // The failing hub is of another vendor than the filter asks for, so the walk still succeeds
    // with the keyboard alone.
    IOUSBTestingSetFailure(hub2, IOUSBSimulatedCall::GetLocationID, kIOReturnNoResources);
    seen.clear();
    EXPECT_EQ(IOKit::EnumerateUSBDevicesOfVendor(0x046D, [&](const IOKit::Device& d) {
                  seen.push_back(d);
                  return false;
              }),
              kIOReturnSuccess);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "Keyboard");

    IOUSBTestingFailMatchingServices(kIOReturnNoResources);
    EXPECT_EQ(IOKit::EnumerateUSBDevices([](const IOKit::Device&) { return false; }), kIOReturnNoResources);
    // A null callback is told apart from a failing bus by its own code.
    EXPECT_EQ(IOKit::EnumerateUSBDevices(nullptr), kIOReturnBadArgument);
}

TEST_F(IOKitUSBHelpersTest, MatchingDictionariesNameClassVendorAndProduct)
{
    CFMutableDictionaryRef matching = IOKit::CreateUSBDeviceMatching(0x1234, 0xABCD);
    ASSERT_NE(matching, nullptr);
    // A borrowed reference, which lives as long as the dictionary holds it and is not released
    // here.
    const auto* product = static_cast<CFNumberRef>(CFDictionaryGetValue(matching, CFSTR("idProduct")));
    int32_t value = 0;
    ASSERT_NE(product, nullptr);
    // Read as 32 bits because 0xABCD, 43981, is above the signed 16-bit maximum of 32767 and would
    // turn negative in it.
    CFNumberGetValue(product, kCFNumberSInt32Type, &value);
    EXPECT_EQ(value, 0xABCD);
    EXPECT_EQ(CFDictionaryGetCount(matching), 3);
    CFRelease(matching);
}

} // namespace
