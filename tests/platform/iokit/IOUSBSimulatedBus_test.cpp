/*
 * Drives the simulated USB bus through the same IOKit calls a client would use: matching, plug-in
 * and device interfaces, and notifications. Devices are plugged, held, made to fail and unplugged
 * through the testing functions, and the results are read back as registry entry IDs in order.
 * Notification callbacks run only when the test steps its run loop, which lets a case look at the
 * state before and after delivery. The fixture resets the bus around each test and compares open
 * handle counts, so every service, iterator and notification has to be released.
 */
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/CFString.h"
#include "platform/iokit/IOCFPlugIn.h"
#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/IORegistry.h"
#include "platform/iokit/IOUSBDeviceInterface.h"
#include "platform/iokit/IOUSBLib.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/support/KTAVManualMainLoop.h"
#include "tests/support/KTAVSimulatedUSBDevices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Entry IDs of the services an iterator gives, releasing each.
std::vector<uint64_t> Drain(io_iterator_t iterator)
{
    std::vector<uint64_t> ids;
    // The loop ends at the null object, which is 0. Running an iterator dry also arms it when it
    // belongs to a matching notification, so the tests use this function for that too.
    while (io_service_t service = IOIteratorNext(iterator)) {
        uint64_t id = 0;
        IORegistryEntryGetRegistryEntryID(service, &id);
        ids.push_back(id);
        IOObjectRelease(service);
    }
    return ids;
}

class IOUSBSimulatedBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IOUSBTestingReset();
        mHandles = IORegistry::GetInstance().GetOpenHandleCount();
    }
    void TearDown() override
    {
        // Both counts are taken right after a reset, so a difference is a handle the test left
        // open and not one held for a plugged device.
        IOUSBTestingReset();
        EXPECT_EQ(IORegistry::GetInstance().GetOpenHandleCount(), mHandles);
    }

    size_t mHandles = 0;
};

TEST_F(IOUSBSimulatedBusTest, MatchingListsDevicesInPlugOrderAndFiltersByVendorAndProduct)
{
    const uint64_t hub = IOUSBTestingPlug(KTAVSimulatedUSBDevices::Other(0x05E3, 0x0610, 0x01000000, "USB Hub"));
    const uint64_t a = IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01100000));
    const uint64_t b = IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01200000));

    io_iterator_t iterator = IO_OBJECT_NULL;
    ASSERT_EQ(IOServiceGetMatchingServices(kIOMainPortDefault, IOServiceMatching("IOUSBDevice"), &iterator),
              kIOReturnSuccess);
    EXPECT_EQ(Drain(iterator), (std::vector<uint64_t>{hub, a, b}));
    IOObjectRelease(iterator);

    CFMutableDictionaryRef matching = IOServiceMatching("IOUSBDevice");
    const int32_t vendor = KTAVSimulatedUSBDevices::Product118(0).vendorID;
    // 0x0076 is 118 in decimal. The hub has another product ID and drops out of the second list.
    const int32_t product = 0x0076;
    CFNumberRef v = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &vendor);
    CFNumberRef p = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &product);
    CFDictionarySetValue(matching, CFSTR("idVendor"), v);
    CFDictionarySetValue(matching, CFSTR("idProduct"), p);
    // The dictionary retains the numbers it holds, so the test gives up its own references here.
    CFRelease(v);
    CFRelease(p);
    // The call consumes the matching dictionary, so it is not released afterwards, whether or not
    // the call succeeds.
    ASSERT_EQ(IOServiceGetMatchingServices(kIOMainPortDefault, matching, &iterator), kIOReturnSuccess);
    EXPECT_EQ(Drain(iterator), (std::vector<uint64_t>{a, b}));
    IOObjectRelease(iterator);

    // Nothing is released after the failing call; an iterator handed out in spite of the error
    // would show in the handle count of TearDown.
    IOUSBTestingFailMatchingServices(kIOReturnNoResources);
    EXPECT_EQ(IOServiceGetMatchingServices(kIOMainPortDefault, IOServiceMatching("IOUSBDevice"), &iterator),
              kIOReturnNoResources);
}

TEST_F(IOUSBSimulatedBusTest, PlugInsHandOutInterfacesOnlyForTheirOwnIdentifiers)
{
    const uint64_t id = IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01100000));
    io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, IORegistryEntryIDMatching(id));
    ASSERT_NE(service, IO_OBJECT_NULL);
    IOCFPlugInInterface* plugin = nullptr;
    SInt32 score = 0;
    EXPECT_EQ(IOCreatePlugInInterfaceForService(service, kIOUSBInterfaceUserClientTypeID, kIOCFPlugInInterfaceID,
                                                &plugin, &score),
              kIOReturnUnsupported);
    ASSERT_EQ(IOCreatePlugInInterfaceForService(service, kIOUSBDeviceUserClientTypeID, kIOCFPlugInInterfaceID,
                                                &plugin, &score),
              kIOReturnSuccess);
    void* object = nullptr;
    EXPECT_EQ(plugin->QueryInterface(CFUUIDGetUUIDBytes(kIOUSBInterfaceInterfaceID), &object), E_NOINTERFACE);
    ASSERT_EQ(plugin->QueryInterface(CFUUIDGetUUIDBytes(kIOUSBDeviceInterfaceID), &object), S_OK);
    // The device interface holds a reference of its own, so the plug-in can go before the device
    // is used.
    IODestroyPlugInInterface(plugin);
    auto* device = static_cast<IOUSBDeviceInterface*>(object);

    // One client at a time; another program's hold refuses us too.
    EXPECT_EQ(device->USBDeviceOpen(), kIOReturnSuccess);
    EXPECT_EQ(device->USBDeviceClose(), kIOReturnSuccess);
    IOUSBTestingHoldByOtherClient(id, true);
    EXPECT_EQ(device->USBDeviceOpen(), kIOReturnExclusiveAccess);
    IOUSBTestingSetFailure(id, IOUSBSimulatedCall::GetLocationID, kIOReturnNoResources);
    UInt32 location = 0;
    EXPECT_EQ(device->GetLocationID(&location), kIOReturnNoResources);
    // Unplugged, every call answers that the device is gone.
    IOUSBTestingUnplug(id);
    UInt16 vendor = 0;
    // No failure was set for this call, so its error comes from the unplugging alone.
    EXPECT_EQ(device->GetDeviceVendor(&vendor), kIOReturnNoDevice);
    device->Release();
    IOObjectRelease(service);
}

class IOKitNotificationTest : public IOUSBSimulatedBusTest {
protected:
    // The refcon is the fixture, passed as this at registration. Draining the iterator here arms
    // the notification again for the next arrival.
    static void Matched(void* refcon, io_iterator_t iterator)
    {
        auto* self = static_cast<IOKitNotificationTest*>(refcon);
        self->mBatches.push_back(Drain(iterator));
    }
    static void Interest(void* refcon, io_service_t, natural_t message, void*)
    {
        static_cast<IOKitNotificationTest*>(refcon)->mMessages.push_back(message);
    }

    // Callbacks wait until RunPending(), so the vectors below change only at points the test
    // chooses.
    KTAVManualMainLoop mLoop;
    std::vector<std::vector<uint64_t>> mBatches;
    std::vector<natural_t> mMessages;
};

TEST_F(IOKitNotificationTest, FirstMatchCallsBackOnceArmedAndInterestHearsTermination)
{
    const uint64_t present = IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01100000));
    IONotificationPortRef port = IONotificationPortCreate(kIOMasterPortDefault);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(port), kCFRunLoopDefaultMode);
    io_iterator_t iterator = IO_OBJECT_NULL;
    ASSERT_EQ(IOServiceAddMatchingNotification(port, kIOFirstMatchNotification, IOServiceMatching("IOUSBDevice"),
                                               &Matched, this, &iterator),
              kIOReturnSuccess);

    // Not armed yet: an arrival waits in the iterator without a callback.
    const uint64_t early = IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01200000));
    mLoop.RunPending();
    EXPECT_TRUE(mBatches.empty());
    // This drain does two things: it collects the device that was present and the one that arrived
    // since, and it arms the notification.
    EXPECT_EQ(Drain(iterator), (std::vector<uint64_t>{present, early}));

    // Armed: the next arrival calls back on the run loop.
    const uint64_t later = IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01300000));
    EXPECT_TRUE(mBatches.empty());
    mLoop.RunPending();
    ASSERT_EQ(mBatches.size(), 1u);
    EXPECT_EQ(mBatches[0], (std::vector<uint64_t>{later}));

    io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, IORegistryEntryIDMatching(later));
    io_object_t notification = IO_OBJECT_NULL;
    ASSERT_EQ(IOServiceAddInterestNotification(port, service, kIOGeneralInterest, &Interest, this, &notification),
              kIOReturnSuccess);
    // The interest outlives this handle to the service: the messages sent below still arrive.
    IOObjectRelease(service);
    IOUSBTestingSendMessage(later, kIOMessageServiceIsSuspended);
    IOUSBTestingUnplug(later);
    mLoop.RunPending();
    EXPECT_EQ(mMessages, (std::vector<natural_t>{kIOMessageServiceIsSuspended, kIOMessageServiceIsTerminated}));

    // A destroyed port delivers nothing, waiting or new.
    IOUSBTestingPlug(KTAVSimulatedUSBDevices::Product118(0x01400000));
    IONotificationPortDestroy(port);
    mLoop.RunPending();
    EXPECT_EQ(mBatches.size(), 1u);
    // Destroying the port does not close these two handles; they are released separately or the
    // handle count would not match.
    IOObjectRelease(notification);
    IOObjectRelease(iterator);
}

} // namespace
