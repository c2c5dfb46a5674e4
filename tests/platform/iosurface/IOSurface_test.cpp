/*
 * Checks the life of a surface without planes: creation from a property dictionary, the pairing of
 * lock and unlock, and refusal of bad sizes. The failures of locking and allocation are brought
 * about through IOSurfaceTesting, whose settings are not tied to one surface, so the test puts
 * each back after use.
 */
#include "platform/iosurface/IOSurface.h"

#include <gtest/gtest.h>

#include "platform/corefoundation/CFNumber.h"
#include "platform/iosurface/testing/IOSurfaceTesting.h"

namespace {

// A negative rowBytes leaves the key out, so the surface has to work out its own row length. The
// caller releases the dictionary.
CFMutableDictionaryRef Properties(int64_t width, int64_t height, int64_t element, int64_t rowBytes = -1)
{
    CFMutableDictionaryRef properties =
        CFDictionaryCreateMutable(nullptr, 4, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    auto set = [&](CFStringRef key, int64_t value) {
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
        CFDictionarySetValue(properties, key, number);
        CFRelease(number);
    };
    set(kIOSurfaceWidth, width);
    set(kIOSurfaceHeight, height);
    set(kIOSurfaceBytesPerElement, element);
    if (rowBytes >= 0)
        set(kIOSurfaceBytesPerRow, rowBytes);
    return properties;
}

TEST(IOSurfaceStandIn, CreatesLocksAndRefuses)
{
    CFMutableDictionaryRef properties = Properties(100, 10, 4, 512);
    IOSurfaceRef surface = IOSurfaceCreate(properties);
    CFRelease(properties);
    ASSERT_NE(surface, nullptr);
    // The given row length counts, not the 400 bytes of pixels: 512 * 10 = 5120.
    EXPECT_EQ(IOSurfaceGetAllocSize(surface), 5120u);
    EXPECT_EQ(IOSurfaceGetBytesPerRow(surface), 512u);
    EXPECT_EQ(IOSurfaceLock(surface, kIOSurfaceLockReadOnly | kIOSurfaceLockAvoidSync, nullptr), kIOReturnSuccess);
    EXPECT_EQ(IOSurfaceTesting::GetLockCount(surface), 1);
    // The options must match those of the lock. This refusal leaves the lock held, which is why
    // the next unlock succeeds.
    EXPECT_EQ(IOSurfaceUnlock(surface, 0, nullptr), kIOReturnNotLocked);
    EXPECT_EQ(IOSurfaceUnlock(surface, kIOSurfaceLockReadOnly | kIOSurfaceLockAvoidSync, nullptr), kIOReturnSuccess);
    IOSurfaceTesting::SetLockResult(kIOReturnError);
    EXPECT_EQ(IOSurfaceLock(surface, 0, nullptr), kIOReturnError);
    // A failed lock must not be counted, or it would call for an unlock.
    EXPECT_EQ(IOSurfaceTesting::GetLockCount(surface), 0);
    IOSurfaceTesting::SetLockResult(kIOReturnSuccess);
    CFRelease(surface);

    // In the second case a row of 100 * 4 = 400 bytes is one more than the 399 given.
    const struct {
        int64_t width, height, element, rowBytes;
    } refused[] = {{0, 10, 4, -1}, {100, 10, 4, 399}, {1 << 25, 1, 1, -1}, {100, 100, 0, -1}};
    for (const auto& c : refused) {
        CFMutableDictionaryRef bad = Properties(c.width, c.height, c.element, c.rowBytes);
        EXPECT_EQ(IOSurfaceCreate(bad), nullptr);
        CFRelease(bad);
    }
    IOSurfaceTesting::SetAllocationLimit(1000);
    // The pixels need 100 * 10 * 4 = 4000 bytes, above the limit of 1000.
    CFMutableDictionaryRef tooBig = Properties(100, 10, 4);
    EXPECT_EQ(IOSurfaceCreate(tooBig), nullptr);
    CFRelease(tooBig);
    IOSurfaceTesting::SetAllocationLimit(IOSurfaceTesting::kDefaultAllocationLimit);
}

}  // namespace
