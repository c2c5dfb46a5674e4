/*
 * Checks how the software GPU's device list is built, announced and published in the IO registry,
 * and what a single device makes: surface-backed textures, command queues and samplers. The list
 * is shared state, filled from PONTARO_SOFTWARE_GPUS by UseDefaultDevices or directly by
 * SetDevices, so a test configures first and copies the devices afterwards. The fixture puts the
 * default list back after each test. Registry checks go through PluginName, which turns a missing
 * entry or key into text that can be compared like a name.
 */
#include "platform/corefoundation/CFString.h"
#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/IORegistry.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/iosurface/IOSurface.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLSamplerState.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "tests/support/CTestSavedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class MTLDeviceTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the list is rebuilt with the variable unset and
    // mEnvironment's destructor comes after that.
    void TearDown() override
    {
        // Must precede UseDefaultDevices, which takes the count from this variable: a leftover "3"
        // would give the next test three devices.
        unsetenv("PONTARO_SOFTWARE_GPUS");
        MTLSoftwareGPUTesting::UseDefaultDevices();
    }

    static std::string PluginName(uint64_t registryID)
    {
        // The call consumes the matching dictionary, so there is nothing to release for it here.
        io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, IORegistryEntryIDMatching(registryID));
        if (service == IO_OBJECT_NULL)
            return "<no entry>";
        CFMutableDictionaryRef properties = nullptr;
        IORegistryEntryCreateCFProperties(service, &properties, kCFAllocatorDefault, 0);
        IOObjectRelease(service);
        // A borrowed reference that lives as long as properties, so the text is copied out before
        // the dictionary is released.
        const auto* value = static_cast<CFStringRef>(CFDictionaryGetValue(properties, CFSTR("MetalPluginName")));
        char text[128] = "<none>";
        if (value)
            CFStringGetCString(value, text, sizeof(text), kCFStringEncodingUTF8);
        CFRelease(properties);
        return text;
    }

    CTestSavedEnvironment mEnvironment{"PONTARO_SOFTWARE_GPUS"};
};

struct CountCase {
    const char* value;  // null: unset
    size_t devices;
};

// Takes WithParamInterface rather than TestWithParam because MTLDeviceTest already brings in the
// ::testing::Test base.
class MTLDeviceCountTest : public MTLDeviceTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(MTLDeviceCountTest, TheEnvironmentChoosesHowManyDevicesThereAre)
{
    if (GetParam().value)
        setenv("PONTARO_SOFTWARE_GPUS", GetParam().value, 1);
    else
        unsetenv("PONTARO_SOFTWARE_GPUS");
    // Comes after the variable is changed, so that the list is rebuilt from the new value.
    MTLSoftwareGPUTesting::UseDefaultDevices();
    const auto devices = MTLCopyAllDevices();
    ASSERT_EQ(devices.size(), GetParam().devices);
    for (const auto& device : devices) {
        EXPECT_FALSE(device->isRemovable());
        EXPECT_NE(PluginName(device->registryID()).find("Intel"), std::string::npos);
    }
    if (!devices.empty()) {
        EXPECT_EQ(devices.front()->name(), "Software GPU");
        // Compares pointers: the default device is the very object listed first, not an equal
        // copy.
        EXPECT_EQ(MTLCreateSystemDefaultDevice(), devices.front());
    } else {
        EXPECT_EQ(MTLCreateSystemDefaultDevice(), nullptr);
    }
}

// Text that is no usable count, such as "many" or "-2", gives one device, the same as an unset
// variable; "0" is a valid count and gives an empty list.
INSTANTIATE_TEST_SUITE_P(Counts, MTLDeviceCountTest,
                         ::testing::Values(CountCase{nullptr, 1}, CountCase{"0", 0}, CountCase{"3", 3},
                                           CountCase{"many", 1}, CountCase{"-2", 1}));

TEST_F(MTLDeviceTest, ConfiguredDevicesArePublishedInTheRegistry)
{
    // The values after the name are the registry ID, the removable flag, the plugin name and
    // whether the device is published. B has an empty plugin name and so an entry without the key;
    // C is unpublished yet still counts among the three devices.
    MTLSoftwareGPUTesting::SetDevices({{"A", 0x10, true, "AMDRadeonX", true}, {"B", 0x20, false, "", true},
                                       {"C", 0x30, false, "X", false}});
    const auto devices = MTLCopyAllDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_TRUE(devices[0]->isRemovable());
    EXPECT_EQ(PluginName(0x10), "AMDRadeonX");
    EXPECT_EQ(PluginName(0x20), "<none>");
    EXPECT_EQ(PluginName(0x30), "<no entry>");
    // A new configuration takes the old entries away.
    MTLSoftwareGPUTesting::SetDevices({});
    EXPECT_EQ(PluginName(0x10), "<no entry>");
}

TEST_F(MTLDeviceTest, NotificationsReachObserversUntilTheyAreRemoved)
{
    // Declared before the observer and captured by reference, so it outlives the handler that
    // appends to it.
    std::vector<std::string> seen;
    std::shared_ptr<MTLDeviceObserver> observer;
    const auto devices = MTLCopyAllDevicesWithObserver(
        &observer, [&seen](const std::shared_ptr<MTLDevice>& device, const MTLDeviceNotificationName& name) {
            // The handler can be given a null device, so the name is read only after a check.
            seen.push_back(name + ":" + (device ? device->name() : "none"));
        });
    ASSERT_TRUE(observer);
    ASSERT_FALSE(devices.empty());
    EXPECT_GE(MTLSoftwareGPUTesting::PostDeviceNotification(0, MTLDeviceWasRemovedNotification), 1u);
    // Index 9 lies past the end of the list. The observer is still called, with a null device,
    // which is recorded as "none".
    MTLSoftwareGPUTesting::PostDeviceNotification(9, MTLDeviceWasAddedNotification);
    MTLRemoveDeviceObserver(observer);
    // Posted after the removal: a third entry in seen would mean the observer was still attached.
    MTLSoftwareGPUTesting::PostDeviceNotification(0, MTLDeviceWasRemovedNotification);
    EXPECT_EQ(seen, (std::vector<std::string>{"MTLDeviceWasRemovedNotification:Software GPU",
                                              "MTLDeviceWasAddedNotification:none"}));
}

} // namespace

namespace {

// A one-plane surface of 16 x 8 four-byte elements, rows of 128 bytes.
IOSurfaceRef MakeSurface()
{
    CFMutableDictionaryRef properties =
        CFDictionaryCreateMutable(nullptr, 4, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    auto set = [&](CFStringRef key, int64_t value) {
        // CFNumberCreate reads eight bytes through the pointer for this type, so value has to be
        // an int64_t.
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
        CFDictionarySetValue(properties, key, number);
        // The dictionary retained the number through its value callbacks; this gives up the
        // reference from the create call.
        CFRelease(number);
    };
    set(kIOSurfaceWidth, 16);
    set(kIOSurfaceHeight, 8);
    set(kIOSurfaceBytesPerElement, 4);
    set(kIOSurfaceBytesPerRow, 128);
    IOSurfaceRef surface = IOSurfaceCreate(properties);
    CFRelease(properties);
    // The caller owns the one reference and must CFRelease it.
    return surface;
}

MTLTextureDescriptor Descriptor(MTLPixelFormat format, NSUInteger width, NSUInteger height)
{
    MTLTextureDescriptor descriptor =
        MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, width, height, false);
    descriptor.usage = static_cast<MTLTextureUsage>(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    return descriptor;
}

TEST_F(MTLDeviceTest, SurfaceViewsFitTheirPlaneOrAreRefused)
{
    MTLDevice device("test", 1, false);
    IOSurfaceRef surface = MakeSurface();
    ASSERT_NE(surface, nullptr);
    // 32 texels of 4 bytes fill the 128-byte row exactly, although the surface is 16 elements
    // wide: the row length sets the limit, not the width.
    auto view = device.newTextureWithDescriptor(Descriptor(MTLPixelFormatBGRA8Unorm, 32, 8), surface, 0);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->iosurface(), surface);
    EXPECT_EQ(view->GetBytes(), IOSurfaceGetBaseAddress(surface));
    EXPECT_EQ(view->GetBytesPerRow(), 128u);
    EXPECT_EQ(view->usage(), MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    // One reference is the test's and one is held by the view; resetting the view below brings the
    // count back to 1.
    EXPECT_EQ(CFGetRetainCount(surface), 2);
    // Rows longer than the plane's, more rows than it has, another plane.
    EXPECT_FALSE(device.newTextureWithDescriptor(Descriptor(MTLPixelFormatBGRA8Unorm, 33, 8), surface, 0));
    // Wider texels reach the limit sooner: 17 x 8 = 136 bytes, where 16 x 8 = 128 would fit.
    EXPECT_FALSE(device.newTextureWithDescriptor(Descriptor(MTLPixelFormatRGBA16Unorm, 17, 1), surface, 0));
    // The 16-byte rows fit easily here, so it is the ninth row that gets this refused.
    EXPECT_FALSE(device.newTextureWithDescriptor(Descriptor(MTLPixelFormatR8Unorm, 16, 9), surface, 0));
    EXPECT_FALSE(device.newTextureWithDescriptor(Descriptor(MTLPixelFormatR8Unorm, 16, 8), surface, 1));
    EXPECT_FALSE(device.newTextureWithDescriptor(Descriptor(MTLPixelFormatR8Unorm, 16, 8), nullptr, 0));
    view.reset();
    EXPECT_EQ(CFGetRetainCount(surface), 1);
    CFRelease(surface);
}

TEST_F(MTLDeviceTest, DevicesMayLackARegistryIDAndQueuesCanBeMadeToFail)
{
    // The sixth value says whether the device answers for a registry ID; B does not.
    MTLSoftwareGPUTesting::SetDevices({{"A", 0x10, false, "", true, true}, {"B", 0x20, true, "", true, false}});
    const auto devices = MTLCopyAllDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(MTLCreateSystemDefaultDevice(), devices[0]);
    EXPECT_TRUE(devices[0]->respondsToRegistryID());
    EXPECT_FALSE(devices[1]->respondsToRegistryID());
    // Arms one failure for the device at index 1. A's queue is made without using it up, B's next
    // queue fails, and the one after that succeeds.
    MTLSoftwareGPUTesting::FailOperation(1, MTLSoftwareGPUOperation::NewCommandQueue);
    EXPECT_TRUE(devices[0]->newCommandQueue());
    EXPECT_FALSE(devices[1]->newCommandQueue());
    EXPECT_TRUE(devices[1]->newCommandQueue());
    MTLSamplerDescriptor sampler;
    sampler.minFilter = MTLSamplerMinMagFilterLinear;
    auto state = devices[0]->newSamplerStateWithDescriptor(sampler);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->GetDescriptor().minFilter, MTLSamplerMinMagFilterLinear);
}

}  // namespace
