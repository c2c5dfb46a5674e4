#include "platform/corevideo/CVPixelBuffer.h"

#include "platform/corevideo/CVPixelBufferObject.h"

CFTypeID CVPixelBufferGetTypeID()
{
    return 100;
}

CVReturn CVPixelBufferCreate(CFAllocatorRef, size_t width, size_t height, OSType pixelFormatType, CFDictionaryRef,
                             CVPixelBufferRef* pixelBufferOut)
{
    if (!pixelBufferOut || width == 0 || height == 0)
        return kCVReturnInvalidArgument;
    CVPixelBufferObject* buffer = CVPixelBufferObject::Make(width, height, pixelFormatType);
    if (!buffer)
        return kCVReturnInvalidPixelFormat;
    *pixelBufferOut = buffer;
    return kCVReturnSuccess;
}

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

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags)
{
    if (!buffer)
        return kCVReturnInvalidArgument;
    buffer->Lock();
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, CVOptionFlags)
{
    if (!buffer || !buffer->Unlock())
        return kCVReturnInvalidArgument;
    return kCVReturnSuccess;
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
    return buffer && buffer->IsPlanar() ? buffer->GetPlaneTotal() : 0;
}

void* CVPixelBufferGetBaseAddress(CVPixelBufferRef buffer)
{
    return CVPixelBufferGetBaseAddressOfPlane(buffer, 0);
}

size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef buffer)
{
    return CVPixelBufferGetBytesPerRowOfPlane(buffer, 0);
}

size_t CVPixelBufferGetDataSize(CVPixelBufferRef buffer)
{
    size_t total = 0;
    if (buffer) {
        for (size_t i = 0; i < buffer->GetPlaneTotal(); ++i)
            total += buffer->GetPlane(i)->bytes.size();
    }
    return total;
}

void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef buffer, size_t plane)
{
    auto* p = buffer ? buffer->GetPlane(plane) : nullptr;
    return p ? p->bytes.data() : nullptr;
}

size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef buffer, size_t plane)
{
    auto* p = buffer ? buffer->GetPlane(plane) : nullptr;
    return p ? p->bytesPerRow : 0;
}

size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef buffer, size_t plane)
{
    auto* p = buffer ? buffer->GetPlane(plane) : nullptr;
    return p ? p->width : 0;
}

size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef buffer, size_t plane)
{
    auto* p = buffer ? buffer->GetPlane(plane) : nullptr;
    return p ? p->height : 0;
}
