/*
 * Looks up registry entries by ID through IOKit's C calls, against one entry with a single known
 * property that the fixture adds. The fixture also notes the number of open handles before a test
 * and compares it afterwards, so a service left unreleased fails in TearDown. The cases cover
 * copied properties, who owns a matching dictionary, and a handle that outlives its entry.
 */
#include "platform/corefoundation/CFString.h"
#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/IORegistry.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kEntryID = 0x7E57000001;

class IOKitLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFMutableDictionaryRef properties = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                      &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(properties, CFSTR("MetalPluginName"), CFSTR("TestPlugin"));
        IORegistry::GetInstance().AddEntry(kEntryID, "IOAccelerator", properties);
        // The registry keeps the properties alive by itself from here on; the tests read them long
        // after this release.
        CFRelease(properties);
        mOpenBefore = IORegistry::GetInstance().GetOpenHandleCount();
    }
    void TearDown() override
    {
        IORegistry::GetInstance().RemoveEntry(kEntryID);
        EXPECT_EQ(IORegistry::GetInstance().GetOpenHandleCount(), mOpenBefore);
    }

    size_t mOpenBefore = 0;
};

TEST_F(IOKitLibTest, FindsTheEntryByRegistryIDAndCopiesItsProperties)
{
    io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, IORegistryEntryIDMatching(kEntryID));
    ASSERT_NE(service, IO_OBJECT_NULL);
    uint64_t id = 0;
    EXPECT_EQ(IORegistryEntryGetRegistryEntryID(service, &id), kIOReturnSuccess);
    EXPECT_EQ(id, kEntryID);
    CFMutableDictionaryRef properties = nullptr;
    ASSERT_EQ(IORegistryEntryCreateCFProperties(service, &properties, kCFAllocatorDefault, 0), kIOReturnSuccess);
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(properties, CFSTR("MetalPluginName")), CFSTR("TestPlugin")));
    CFRelease(properties);
    EXPECT_EQ(IOObjectRelease(service), kIOReturnSuccess);
    // The first release closed the handle, so its number is no longer valid and a second release
    // is refused.
    EXPECT_EQ(IOObjectRelease(service), kIOReturnBadArgument);
}

TEST_F(IOKitLibTest, UnknownIDMatchesNothingAndTheMatchingDictionaryIsConsumed)
{
    CFMutableDictionaryRef matching = IORegistryEntryIDMatching(kEntryID + 1);
    // The extra reference keeps the dictionary readable after the call: created with 1, retained
    // to 2, and back to 1 once the lookup has consumed its own.
    CFRetain(matching);
    EXPECT_EQ(IOServiceGetMatchingService(kIOMainPortDefault, matching), IO_OBJECT_NULL);
    EXPECT_EQ(CFGetRetainCount(matching), 1);
    CFRelease(matching);
}

TEST_F(IOKitLibTest, AHandleOutlivesTheRemovalOfItsEntry)
{
    io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, IORegistryEntryIDMatching(kEntryID));
    ASSERT_NE(service, IO_OBJECT_NULL);
    // TearDown removes the same ID again, so removing an entry that is already gone has to be
    // harmless.
    IORegistry::GetInstance().RemoveEntry(kEntryID);
    CFMutableDictionaryRef properties = nullptr;
    ASSERT_EQ(IORegistryEntryCreateCFProperties(service, &properties, kCFAllocatorDefault, 0), kIOReturnSuccess);
    EXPECT_EQ(CFDictionaryGetCount(properties), 1);
    CFRelease(properties);
    IOObjectRelease(service);
    EXPECT_EQ(IOServiceGetMatchingService(kIOMainPortDefault, IORegistryEntryIDMatching(kEntryID)), IO_OBJECT_NULL);
}

} // namespace
