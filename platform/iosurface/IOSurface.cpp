#include "platform/iosurface/IOSurface.h"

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

namespace {

// A non-negative integer property; -1 when missing or not a number.
int64_t IntegerProperty(CFDictionaryRef properties, CFStringRef key)
{
    const void* value = CFDictionaryGetValue(properties, key);
    int64_t number = -1;
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number) || number < 0)
        return -1;
    return number;
}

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
    const int64_t width = IntegerProperty(properties, kIOSurfaceWidth);
    const int64_t height = IntegerProperty(properties, kIOSurfaceHeight);
    const int64_t element = IntegerProperty(properties, kIOSurfaceBytesPerElement);
    int64_t rowBytes = IntegerProperty(properties, kIOSurfaceBytesPerRow);
    int64_t size = IntegerProperty(properties, kIOSurfaceAllocSize);
    int64_t format = IntegerProperty(properties, kIOSurfacePixelFormat);
    if (width <= 0 || height <= 0 || element <= 0 || width > (int64_t{1} << 24) || height > (int64_t{1} << 24) ||
        element > 64)
        return nullptr;
    if (rowBytes < 0)
        rowBytes = width * element;
    if (size < 0)
        size = rowBytes * height;
    if (rowBytes < width * element || rowBytes > (int64_t{1} << 32) || size / height < rowBytes)
        return nullptr;
    return IOSurfaceObject::Make(static_cast<size_t>(size), static_cast<size_t>(width), static_cast<size_t>(height),
                                 static_cast<uint32_t>(format < 0 ? 0 : format), static_cast<size_t>(rowBytes), {});
}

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
