/*
 * Builds surface property dictionaries that carry a table of planes, passes them to
 * IOSurfaceCreate and checks the outcome. MakeSurface is the shared path: it turns PlaneEntry rows
 * into CF dictionaries, so a test states a layout as plain numbers. One test reads an accepted
 * two-plane layout back through the plane getters; the other changes one thing at a time and
 * expects null.
 */
#include "platform/iosurface/IOSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFNumber.h"

namespace {

struct PlaneEntry {
    int64_t width, height, rowBytes, offset, size, element;
};

void SetNumber(CFMutableDictionaryRef dictionary, CFStringRef key, int64_t value)
{
    // The number is created with a reference of its own and the dictionary retains it, so the
    // local reference is released straight after.
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
    CFDictionarySetValue(dictionary, key, number);
    CFRelease(number);
}

CFMutableDictionaryRef NewDictionary()
{
    return CFDictionaryCreateMutable(nullptr, 8, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// A 64 x 32 surface with the plane table; allocSize < 0 leaves it out.
IOSurfaceRef MakeSurface(const std::vector<PlaneEntry>& planes, int64_t allocSize = -1)
{
    CFMutableDictionaryRef properties = NewDictionary();
    SetNumber(properties, kIOSurfaceWidth, 64);
    SetNumber(properties, kIOSurfaceHeight, 32);
    SetNumber(properties, kIOSurfaceSubsampling, kIOSurfaceSubsample420);
    if (allocSize >= 0)
        SetNumber(properties, kIOSurfaceAllocSize, allocSize);
    CFMutableArrayRef table = CFArrayCreateMutable(nullptr, 4, &kCFTypeArrayCallBacks);
    for (const PlaneEntry& plane : planes) {
        CFMutableDictionaryRef entry = NewDictionary();
        SetNumber(entry, kIOSurfacePlaneWidth, plane.width);
        SetNumber(entry, kIOSurfacePlaneHeight, plane.height);
        SetNumber(entry, kIOSurfacePlaneBytesPerRow, plane.rowBytes);
        SetNumber(entry, kIOSurfacePlaneOffset, plane.offset);
        SetNumber(entry, kIOSurfacePlaneSize, plane.size);
        SetNumber(entry, kIOSurfacePlaneBytesPerElement, plane.element);
        CFArrayAppendValue(table, entry);
        CFRelease(entry);
    }
    CFDictionarySetValue(properties, kIOSurfacePlaneInfo, table);
    CFRelease(table);
    // Null here means the layout was refused; otherwise the caller owns the surface and releases
    // it.
    IOSurfaceRef surface = IOSurfaceCreate(properties);
    CFRelease(properties);
    return surface;
}

// Luma rows fill 64 * 32 = 2048 bytes of a 2176-byte plane, leaving two spare rows. Chroma starts
// exactly at 2176, its rows are 32 * 2 = 64 bytes, and it ends at 2176 + 1088 = 3264.
constexpr PlaneEntry kLuma{64, 32, 64, 0, 64 * 34, 1};
constexpr PlaneEntry kChroma{32, 16, 64, 64 * 34, 64 * 17, 2};

TEST(IOSurfacePlaneTable, PlanesLieWhereTheTableSays)
{
    IOSurfaceRef surface = MakeSurface({kLuma, kChroma});
    ASSERT_NE(surface, nullptr);
    // With no total given, the size is the end of the last plane: 64 * 34 + 64 * 17 = 64 * 51.
    EXPECT_EQ(IOSurfaceGetAllocSize(surface), size_t{64 * 51});
    EXPECT_EQ(IOSurfaceGetSubsampling(surface), kIOSurfaceSubsample420);
    ASSERT_EQ(IOSurfaceGetPlaneCount(surface), 2u);
    auto* base = static_cast<uint8_t*>(IOSurfaceGetBaseAddress(surface));
    EXPECT_EQ(IOSurfaceGetBaseAddressOfPlane(surface, 1), base + 64 * 34);
    EXPECT_EQ(IOSurfaceGetWidthOfPlane(surface, 1), 32u);
    EXPECT_EQ(IOSurfaceGetBytesPerElementOfPlane(surface, 1), 2u);
    EXPECT_EQ(IOSurfaceGetSizeOfPlane(surface, 1), size_t{64 * 17});
    // Valid indices are 0 and 1, so index 2 is one past the end and answers null.
    EXPECT_EQ(IOSurfaceGetBaseAddressOfPlane(surface, 2), nullptr);
    CFRelease(surface);
    // A given total may leave room after the planes.
    surface = MakeSurface({kLuma, kChroma}, 4096);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(IOSurfaceGetAllocSize(surface), 4096u);
    CFRelease(surface);
}

TEST(IOSurfacePlaneTable, BadLayoutsAreRefused)
{
    // The first value that does not fit in 32 bits. An offset of big - 64 still fits, but adding
    // the plane's 1088 bytes ends at big + 1024.
    const int64_t big = int64_t{1} << 32;
    struct Case {
        const char* what;
        std::vector<PlaneEntry> planes;
        int64_t allocSize;
    };
    // The overlap starts at 1920, before luma ends at 2176. The small total is 3200 against the
    // 3264 needed, and 32 rows of 64 bytes need 2048 where the plane size gives 1984.
    const Case cases[] = {
        {"overlapping planes", {kLuma, {32, 16, 64, 64 * 30, 64 * 17, 2}}, -1},
        {"same offset", {kLuma, {32, 16, 64, 0, 64 * 17, 2}}, -1},
        {"total too small", {kLuma, kChroma}, 64 * 50},
        {"rows past the plane size", {{64, 32, 64, 0, 64 * 31, 1}}, -1},
        {"row shorter than the plane", {{64, 32, 32, 0, 64 * 34, 1}}, -1},
        {"offset past 32 bits", {kLuma, {32, 16, 64, big, 64 * 17, 2}}, -1},
        {"end past 32 bits", {kLuma, {32, 16, 64, big - 64, 64 * 17, 2}}, -1},
        {"size past 32 bits", {{64, 32, 64, 0, big + 64, 1}}, -1},
        {"no planes", {}, -1},
        {"no element size", {{64, 32, 64, 0, 64 * 34, 0}}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeSurface(c.planes, c.allocSize), nullptr) << c.what;
}

}  // namespace
