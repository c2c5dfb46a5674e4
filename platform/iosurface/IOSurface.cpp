/*
 * Turns a property dictionary into a surface object and answers later queries about it.
 * IOSurfaceCreate takes one of two paths: with a plane table, CreatePlanar has ReadPlaneTable
 * check the entries and takes the layout from them; without one, CreateSinglePlane derives or
 * checks one row size and one total size. Both paths end in IOSurfaceObject::Make, and the
 * creation flags are set on the result afterwards. The remaining functions forward to the object
 * and give zero, null or a bad-argument status for a null surface, while the per-plane ones go
 * through PlaneOf, which also checks the index.
 */
#include "platform/iosurface/IOSurface.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/iosurface/IOSurfaceObject.h"

const CFStringRef kIOSurfaceWidth = CFSTR("IOSurfaceWidth");
const CFStringRef kIOSurfaceHeight = CFSTR("IOSurfaceHeight");
const CFStringRef kIOSurfaceBytesPerRow = CFSTR("IOSurfaceBytesPerRow");
const CFStringRef kIOSurfaceBytesPerElement = CFSTR("IOSurfaceBytesPerElement");
const CFStringRef kIOSurfaceAllocSize = CFSTR("IOSurfaceAllocSize");
const CFStringRef kIOSurfacePixelFormat = CFSTR("IOSurfacePixelFormat");
const CFStringRef kIOSurfaceIsGlobal = CFSTR("IOSurfaceIsGlobal");
const CFStringRef kIOSurfacePixelSizeCastingAllowed = CFSTR("IOSurfacePixelSizeCastingAllowed");
const CFStringRef kIOSurfaceSubsampling = CFSTR("IOSurfaceSubsampling");
const CFStringRef kIOSurfacePlaneInfo = CFSTR("IOSurfacePlaneInfo");
// From here on the keys are looked up in the single entries of the plane table, not in the
// surface's own dictionary.
const CFStringRef kIOSurfacePlaneWidth = CFSTR("IOSurfacePlaneWidth");
const CFStringRef kIOSurfacePlaneHeight = CFSTR("IOSurfacePlaneHeight");
const CFStringRef kIOSurfacePlaneBytesPerRow = CFSTR("IOSurfacePlaneBytesPerRow");
const CFStringRef kIOSurfacePlaneOffset = CFSTR("IOSurfacePlaneOffset");
const CFStringRef kIOSurfacePlaneSize = CFSTR("IOSurfacePlaneSize");
const CFStringRef kIOSurfacePlaneBytesPerElement = CFSTR("IOSurfacePlaneBytesPerElement");

namespace {

// A non-negative integer property; -1 when missing or not a number.
int64_t IntegerProperty(CFDictionaryRef properties, CFStringRef key)
{
    const void* value = CFDictionaryGetValue(properties, key);
    int64_t number = -1;
    // The null test comes first because CFGetTypeID must not be given null. A negative number also
    // ends as -1, so callers treat it like a missing one: an allocation size of -5 gets the
    // default size.
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number) || number < 0)
        return -1;
    return number;
}

// Declared ahead because IOSurfaceCreate calls it before its definition, which sits in the second
// unnamed namespace block; both blocks are the same namespace within this source file.
IOSurfaceRef CreateSinglePlane(CFDictionaryRef properties);

constexpr int64_t kLimit32 = int64_t{0xFFFFFFFF};

// Compares by identity with the shared true object, so a missing key or a CFNumber of 1 counts as
// false.
bool BooleanProperty(CFDictionaryRef properties, CFStringRef key)
{
    return CFDictionaryGetValue(properties, key) == kCFBooleanTrue;
}

// The planes of a plane table, in table order; false for a bad entry, an
// overlap or a value or end past 32 bits. end is the end of the last plane.
bool ReadPlaneTable(CFArrayRef table, std::vector<IOSurfaceObject::Plane>& planes, int64_t& end)
{
    end = 0;
    const CFIndex count = CFArrayGetCount(table);
    // An empty table is refused, so after success planes[0] exists; CreatePlanar relies on that.
    if (count < 1 || count > 4)
        return false;
    for (CFIndex i = 0; i < count; ++i) {
        const void* value = CFArrayGetValueAtIndex(table, i);
        if (!value || CFGetTypeID(value) != CFDictionaryGetTypeID())
            return false;
        const auto entry = static_cast<CFDictionaryRef>(value);
        const int64_t width = IntegerProperty(entry, kIOSurfacePlaneWidth);
        const int64_t height = IntegerProperty(entry, kIOSurfacePlaneHeight);
        const int64_t rowBytes = IntegerProperty(entry, kIOSurfacePlaneBytesPerRow);
        const int64_t offset = IntegerProperty(entry, kIOSurfacePlaneOffset);
        const int64_t size = IntegerProperty(entry, kIOSurfacePlaneSize);
        const int64_t element = IntegerProperty(entry, kIOSurfacePlaneBytesPerElement);
        // A missing value arrives as -1 and fails here, so every plane key is required. Only the
        // offset may be 0.
        if (width <= 0 || height <= 0 || rowBytes <= 0 || offset < 0 || size <= 0 || element <= 0 || element > 64)
            return false;
        // Each value is limited before the sum is judged; two values within 32 bits cannot
        // overflow the 64-bit addition.
        if (width > kLimit32 || height > kLimit32 || rowBytes > kLimit32 || offset > kLimit32 || size > kLimit32 ||
            offset + size > kLimit32)
            return false;
        if (rowBytes < width * element || rowBytes * height > size)
            return false;
        // Ranges are half open, so planes may touch: with one at 0 of size 4096, a second at
        // offset 4096 passes and one at 4095 is refused. Comparing with the planes accepted so far
        // covers each pair once.
        for (const IOSurfaceObject::Plane& other : planes) {
            const int64_t otherStart = static_cast<int64_t>(other.offset);
            const int64_t otherEnd = otherStart + static_cast<int64_t>(other.size);
            if (offset < otherEnd && otherStart < offset + size)
                return false;
        }
        IOSurfaceObject::Plane plane;
        plane.offset = static_cast<size_t>(offset);
        plane.width = static_cast<size_t>(width);
        plane.height = static_cast<size_t>(height);
        plane.bytesPerRow = static_cast<size_t>(rowBytes);
        plane.bytesPerElement = static_cast<size_t>(element);
        plane.size = static_cast<size_t>(size);
        planes.push_back(plane);
        // Table order need not follow memory order, so the largest end is kept. Entries at 4096
        // with size 1024 and then at 0 with size 4096 leave end at 5120.
        if (offset + size > end)
            end = offset + size;
    }
    return true;
}

IOSurfaceRef CreatePlanar(CFDictionaryRef properties, CFArrayRef table)
{
    const int64_t width = IntegerProperty(properties, kIOSurfaceWidth);
    const int64_t height = IntegerProperty(properties, kIOSurfaceHeight);
    const int64_t format = IntegerProperty(properties, kIOSurfacePixelFormat);
    int64_t size = IntegerProperty(properties, kIOSurfaceAllocSize);
    // Only the range of the overall width and height is checked; they are not compared with the
    // sizes of the planes.
    if (width <= 0 || height <= 0 || width > kLimit32 || height > kLimit32)
        return nullptr;
    std::vector<IOSurfaceObject::Plane> planes;
    int64_t end = 0;
    if (!ReadPlaneTable(table, planes, end))
        return nullptr;
    // Without an allocation size the surface ends where its furthest plane ends. An explicit size
    // may be larger but not smaller, so an explicit 0 is refused.
    if (size < 0)
        size = end;
    if (size < end || size > kLimit32)
        return nullptr;
    // The surface's overall row size is that of the first table entry; a top-level
    // kIOSurfaceBytesPerRow is not read here. It is copied out before the planes are moved into
    // Make.
    const size_t rowBytes = planes[0].bytesPerRow;
    return IOSurfaceObject::Make(static_cast<size_t>(size), static_cast<size_t>(width), static_cast<size_t>(height),
                                 static_cast<uint32_t>(format < 0 ? 0 : format), rowBytes, std::move(planes));
}

// Null for a null surface or an index past the last plane, which lets the per-plane getters share
// one check. CreateSinglePlane passes Make an empty plane list.
const IOSurfaceObject::Plane* PlaneOf(IOSurfaceRef surface, size_t plane)
{
    return surface && plane < surface->GetPlanes().size() ? &surface->GetPlanes()[plane] : nullptr;
}

}  // namespace

CFTypeID IOSurfaceGetTypeID()
{
    return 110;
}

IOSurfaceRef IOSurfaceCreate(CFDictionaryRef properties)
{
    if (!properties)
        return nullptr;
    const int64_t subsampling = IntegerProperty(properties, kIOSurfaceSubsampling);
    const bool casting = BooleanProperty(properties, kIOSurfacePixelSizeCastingAllowed);
    const bool global = BooleanProperty(properties, kIOSurfaceIsGlobal);
    const void* table = CFDictionaryGetValue(properties, kIOSurfacePlaneInfo);
    IOSurfaceRef surface = nullptr;
    if (table) {
        // A plane table of the wrong type fails the creation instead of falling back to a single
        // plane.
        if (CFGetTypeID(table) != CFArrayGetTypeID())
            return nullptr;
        surface = CreatePlanar(properties, static_cast<CFArrayRef>(table));
    } else {
        surface = CreateSinglePlane(properties);
    }
    // Flags are set here once for both kinds of surface, and only if creation succeeded. A missing
    // subsampling is stored as 0.
    if (surface)
        surface->SetCreationFlags(static_cast<uint32_t>(subsampling < 0 ? 0 : subsampling), casting, global);
    return surface;
}

namespace {

IOSurfaceRef CreateSinglePlane(CFDictionaryRef properties)
{
    const int64_t width = IntegerProperty(properties, kIOSurfaceWidth);
    const int64_t height = IntegerProperty(properties, kIOSurfaceHeight);
    const int64_t element = IntegerProperty(properties, kIOSurfaceBytesPerElement);
    int64_t rowBytes = IntegerProperty(properties, kIOSurfaceBytesPerRow);
    int64_t size = IntegerProperty(properties, kIOSurfaceAllocSize);
    int64_t format = IntegerProperty(properties, kIOSurfacePixelFormat);
    if (width <= 0 || height <= 0 || element <= 0 || width > (int64_t{1} << 24) || height > (int64_t{1} << 24) ||
        element > 64)
        return nullptr;
    // The default counts one element per pixel, even for packed 4:2:2, where it exceeds the
    // minimum checked below.
    if (rowBytes < 0)
        rowBytes = width * element;
    if (size < 0)
        size = rowBytes * height;
    // A packed 4:2:2 element holds two pixels.
    const int64_t pixelsPerElement = IntegerProperty(properties, kIOSurfaceSubsampling) == kIOSurfaceSubsample422 ? 2 : 1;
    // Rounds up so that an odd last pixel still gets a whole element. Width 5 with 4-byte elements
    // needs (5 + 1) / 2 * 4 = 12 bytes in 4:2:2, and 5 * 4 = 20 otherwise.
    const int64_t minimumRow = (width + pixelsPerElement - 1) / pixelsPerElement * element;
    // Dividing the size asks whether all rows fit without multiplying: size 100 and height 3 give
    // 33, so rows of 33 bytes pass and rows of 34 fail.
    if (rowBytes < minimumRow || rowBytes > (int64_t{1} << 32) || size / height < rowBytes)
        return nullptr;
    return IOSurfaceObject::Make(static_cast<size_t>(size), static_cast<size_t>(width), static_cast<size_t>(height),
                                 static_cast<uint32_t>(format < 0 ? 0 : format), static_cast<size_t>(rowBytes), {});
}

}  // namespace

// The third argument is not written, so a caller's variable keeps its value; the same holds for
// IOSurfaceUnlock.
IOReturn IOSurfaceLock(IOSurfaceRef surface, IOSurfaceLockOptions options, uint32_t*)
{
    return surface ? surface->Lock(options) : kIOReturnBadArgument;
}

IOReturn IOSurfaceUnlock(IOSurfaceRef surface, IOSurfaceLockOptions options, uint32_t*)
{
    return surface ? surface->Unlock(options) : kIOReturnBadArgument;
}

void* IOSurfaceGetBaseAddress(IOSurfaceRef surface)
{
    return surface ? surface->GetBytes() : nullptr;
}

size_t IOSurfaceGetAllocSize(IOSurfaceRef surface)
{
    return surface ? surface->GetAllocSize() : 0;
}

size_t IOSurfaceGetWidth(IOSurfaceRef surface)
{
    return surface ? surface->GetWidth() : 0;
}

size_t IOSurfaceGetHeight(IOSurfaceRef surface)
{
    return surface ? surface->GetHeight() : 0;
}

size_t IOSurfaceGetBytesPerRow(IOSurfaceRef surface)
{
    return surface ? surface->GetBytesPerRow() : 0;
}

uint32_t IOSurfaceGetPixelFormat(IOSurfaceRef surface)
{
    return surface ? surface->GetPixelFormat() : 0;
}

size_t IOSurfaceGetPlaneCount(IOSurfaceRef surface)
{
    return surface ? surface->GetPlanes().size() : 0;
}

void* IOSurfaceGetBaseAddressOfPlane(IOSurfaceRef surface, size_t plane)
{
    const IOSurfaceObject::Plane* p = PlaneOf(surface, plane);
    // Plane offsets count from the start of the surface's bytes.
    return p ? surface->GetBytes() + p->offset : nullptr;
}

size_t IOSurfaceGetBytesPerRowOfPlane(IOSurfaceRef surface, size_t plane)
{
    const IOSurfaceObject::Plane* p = PlaneOf(surface, plane);
    return p ? p->bytesPerRow : 0;
}

size_t IOSurfaceGetWidthOfPlane(IOSurfaceRef surface, size_t plane)
{
    const IOSurfaceObject::Plane* p = PlaneOf(surface, plane);
    return p ? p->width : 0;
}

size_t IOSurfaceGetHeightOfPlane(IOSurfaceRef surface, size_t plane)
{
    const IOSurfaceObject::Plane* p = PlaneOf(surface, plane);
    return p ? p->height : 0;
}

size_t IOSurfaceGetBytesPerElementOfPlane(IOSurfaceRef surface, size_t plane)
{
    const IOSurfaceObject::Plane* p = PlaneOf(surface, plane);
    return p ? p->bytesPerElement : 0;
}

uint32_t IOSurfaceGetSubsampling(IOSurfaceRef surface)
{
    return surface ? surface->GetSubsampling() : 0;
}

size_t IOSurfaceGetOffsetOfPlane(IOSurfaceRef surface, size_t plane)
{
    const IOSurfaceObject::Plane* p = PlaneOf(surface, plane);
    return p ? p->offset : 0;
}

size_t IOSurfaceGetSizeOfPlane(IOSurfaceRef surface, size_t plane)
{
    const IOSurfaceObject::Plane* p = PlaneOf(surface, plane);
    if (!p)
        return 0;
    // ReadPlaneTable accepts only positive sizes, so the product serves a plane whose size was
    // left at 0: rows of 1920 bytes and height 1080 give 2073600.
    return p->size ? p->size : p->bytesPerRow * p->height;
}
