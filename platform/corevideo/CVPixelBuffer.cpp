/*
 * Creates pixel buffers and answers questions about them through free functions that accept a null
 * buffer. Both ways of creating one end in a CVPixelBufferObject over an IOSurface:
 * CVPixelBufferCreate computes a layout and makes the surface, while
 * CVPixelBufferCreateWithIOSurface takes over the shape of an existing one. The other calls
 * forward to that object. Base addresses pass through VisiblePlane, which asks the buffer whether
 * its planes may be exposed; sizes and row lengths do not.
 */
#include "platform/corevideo/CVPixelBuffer.h"

#include "platform/corefoundation/CFString.h"
#include "platform/corevideo/CVPixelBufferAttributes.h"
#include "platform/corevideo/CVPixelBufferObject.h"
#include "platform/corevideo/testing/CVPixelBufferTesting.h"

const CFStringRef kCVPixelBufferPixelFormatTypeKey = CFSTR("PixelFormatType");
const CFStringRef kCVPixelBufferWidthKey = CFSTR("Width");
const CFStringRef kCVPixelBufferHeightKey = CFSTR("Height");
const CFStringRef kCVPixelBufferExtendedPixelsLeftKey = CFSTR("ExtendedPixelsLeft");
const CFStringRef kCVPixelBufferExtendedPixelsTopKey = CFSTR("ExtendedPixelsTop");
const CFStringRef kCVPixelBufferExtendedPixelsRightKey = CFSTR("ExtendedPixelsRight");
const CFStringRef kCVPixelBufferExtendedPixelsBottomKey = CFSTR("ExtendedPixelsBottom");
const CFStringRef kCVPixelBufferIOSurfacePropertiesKey = CFSTR("IOSurfaceProperties");
const CFStringRef kCVPixelBufferMetalCompatibilityKey = CFSTR("MetalCompatibility");
const CFStringRef kCVPixelBufferCGImageCompatibilityKey = CFSTR("CGImageCompatibility");
const CFStringRef kCVPixelBufferCGBitmapContextCompatibilityKey = CFSTR("CGBitmapContextCompatibility");

namespace {

CVPixelBufferObject::Plane* VisiblePlane(CVPixelBufferRef buffer, size_t plane)
{
    // Null here has three causes: no buffer, planes that may not be exposed now, or no such plane.
    return buffer && buffer->MayExposePlanes() ? buffer->GetPlane(plane) : nullptr;
}

}  // namespace

CFTypeID CVPixelBufferGetTypeID()
{
    // Must differ from the IDs of the texture cache and the texture, 101 and 102.
    return 100;
}

// On failure pixelBufferOut is left as it was, since it is written after the last check.
CVReturn CVPixelBufferCreate(CFAllocatorRef, size_t width, size_t height, OSType pixelFormatType,
                             CFDictionaryRef attributes, CVPixelBufferRef* pixelBufferOut)
{
    if (!pixelBufferOut)
        return kCVReturnInvalidArgument;
    CVPixelBufferObject::Extended extended;
    // The extended pixels have to be known first, because the layout is computed with them.
    if (!CVReadExtendedPixels(attributes, extended))
        return kCVReturnInvalidSize;
    CVPixelBufferObject::Layout layout;
    // The row alignment comes from the testing settings, so bytesPerRow can change without a
    // change of width or format. Callers should ask for the row length instead of deriving it.
    const CVReturn result = CVPixelBufferObject::ComputeLayout(width, height, pixelFormatType, extended,
                                                               CVPixelBufferTesting::GetRowAlignment(), layout);
    if (result != kCVReturnSuccess)
        return result;
    // The surface gets the requested width and height, while the memory size and planes come from
    // the layout. planes[0] is read for packed formats too, so a successful layout must hold at
    // least one plane.
    IOSurfaceObject* surface = IOSurfaceObject::Make(layout.allocSize, width, height, pixelFormatType,
                                                     layout.planes[0].bytesPerRow, layout.planes);
    if (!surface)
        return kCVReturnInvalidSize;
    *pixelBufferOut = new CVPixelBufferObject(width, height, pixelFormatType, extended, layout.planar, surface,
                                              CVAttributesAskForSurface(attributes), nullptr);
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferCreateWithIOSurface(CFAllocatorRef, IOSurfaceRef surface, CFDictionaryRef,
                                          CVPixelBufferRef* pixelBufferOut)
{
    if (!surface || !pixelBufferOut)
        return kCVReturnInvalidArgument;
    // The new buffer needs a reference of its own, as the caller keeps its one.
    // CVPixelBufferCreate has no such step because it hands on the surface it has just made. The
    // attributes are not read here, and the extended pixels are left at their defaults.
    surface->Retain();
    *pixelBufferOut = new CVPixelBufferObject(surface->GetWidth(), surface->GetHeight(), surface->GetPixelFormat(),
                                              {}, surface->GetPlanes().size() > 1, surface, true, nullptr);
    return kCVReturnSuccess;
}

// Returns the same pointer, so a call can retain and assign in one expression; null passes
// through.
CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer)
{
    if (buffer)
        buffer->Retain();
    return buffer;
}

void CVPixelBufferRelease(CVPixelBufferRef buffer)
{
    if (buffer)
        buffer->Release();
}

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags lockFlags)
{
    // A null buffer is an error here, unlike in CVPixelBufferRelease, which ignores it.
    return buffer ? buffer->Lock(lockFlags) : kCVReturnInvalidArgument;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags unlockFlags)
{
    return buffer ? buffer->Unlock(unlockFlags) : kCVReturnInvalidArgument;
}

size_t CVPixelBufferGetWidth(CVPixelBufferRef buffer)
{
    return buffer ? buffer->GetWidth() : 0;
}

size_t CVPixelBufferGetHeight(CVPixelBufferRef buffer)
{
    return buffer ? buffer->GetHeight() : 0;
}

OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef buffer)
{
    return buffer ? buffer->GetFormat() : 0;
}

bool CVPixelBufferIsPlanar(CVPixelBufferRef buffer)
{
    return buffer && buffer->IsPlanar();
}

size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef buffer)
{
    // A packed buffer reports 0 planes, yet the functions ending in OfPlane still answer for its
    // plane 0. A loop over this count therefore skips packed buffers.
    return buffer && buffer->IsPlanar() ? buffer->GetPlaneTotal() : 0;
}

void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer)
{
    // For a planar buffer this is the first plane's address, not that of a header or of the whole
    // allocation.
    return CVPixelBufferGetBaseAddressOfPlane(buffer, 0);
}

size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer)
{
    return CVPixelBufferGetBytesPerRowOfPlane(buffer, 0);
}

size_t CVPixelBufferGetDataSize(CVPixelBufferRef buffer)
{
    return buffer ? buffer->GetDataSize() : 0;
}

void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t plane)
{
    CVPixelBufferObject::Plane* p = VisiblePlane(buffer, plane);
    return p ? p->base : nullptr;
}

size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t plane)
{
    // Read from the plane directly, so the row length is available even while the base address is
    // withheld.
    CVPixelBufferObject::Plane* p = buffer ? buffer->GetPlane(plane) : nullptr;
    return p ? p->bytesPerRow : 0;
}

size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t plane)
{
    // The plane's own width, which can differ from the buffer's, as in subsampled chroma planes.
    CVPixelBufferObject::Plane* p = buffer ? buffer->GetPlane(plane) : nullptr;
    return p ? p->width : 0;
}

size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t plane)
{
    CVPixelBufferObject::Plane* p = buffer ? buffer->GetPlane(plane) : nullptr;
    return p ? p->height : 0;
}

void CVPixelBufferGetExtendedPixels(CVPixelBufferRef buffer, size_t* extraColumnsOnLeft, size_t* extraColumnsOnRight,
                                    size_t* extraRowsOnTop, size_t* extraRowsOnBottom)
{
    // A null buffer reports the default margins. The outputs are written even then, and a caller
    // may pass null for those it does not need.
    const CVPixelBufferObject::Extended extended = buffer ? buffer->GetExtended() : CVPixelBufferObject::Extended{};
    if (extraColumnsOnLeft)
        *extraColumnsOnLeft = extended.left;
    if (extraColumnsOnRight)
        *extraColumnsOnRight = extended.right;
    if (extraRowsOnTop)
        *extraRowsOnTop = extended.top;
    if (extraRowsOnBottom)
        *extraRowsOnBottom = extended.bottom;
}

IOSurfaceRef CVPixelBufferGetIOSurface(CVPixelBufferRef buffer)
{
    // No reference is added here; a caller that keeps the surface beyond the buffer's life must
    // retain it.
    return buffer ? buffer->GetSurface() : nullptr;
}
