/*
 * Provides the C-style entry points of the pools over CVPixelBufferPoolObject. Creation checks the
 * attributes and computes the layout once, so later buffer requests reuse it without reading the
 * dictionary again. The remaining functions check for null and forward to the object.
 */
#include "platform/corevideo/CVPixelBufferPool.h"

#include "platform/corevideo/CVPixelBufferAttributes.h"
#include "platform/corevideo/CVPixelBufferPoolObject.h"
#include "platform/corevideo/testing/CVPixelBufferTesting.h"

CFTypeID CVPixelBufferPoolGetTypeID()
{
    return 103;
}

CVReturn CVPixelBufferPoolCreate(CFAllocatorRef, CFDictionaryRef, CFDictionaryRef pixelBufferAttributes,
                                 CVPixelBufferPoolRef* poolOut)
{
    if (!poolOut || !pixelBufferAttributes)
        return kCVReturnInvalidArgument;
    const int64_t format = CVAttributeInteger(pixelBufferAttributes, kCVPixelBufferPixelFormatTypeKey);
    const int64_t width = CVAttributeInteger(pixelBufferAttributes, kCVPixelBufferWidthKey);
    const int64_t height = CVAttributeInteger(pixelBufferAttributes, kCVPixelBufferHeightKey);
    // A missing or malformed number arrives as -1. Zero passes this test and is left to
    // ComputeLayout, which refuses a zero size with kCVReturnInvalidArgument and format 0 with
    // kCVReturnInvalidPixelFormat.
    if (format < 0 || width < 0 || height < 0)
        return kCVReturnInvalidArgument;
    CVPixelBufferObject::Extended extended;
    if (!CVReadExtendedPixels(pixelBufferAttributes, extended))
        return kCVReturnInvalidSize;
    CVPixelBufferObject::Layout layout;
    // The row alignment is read here and fixed in the layout, so changing it later does not affect
    // buffers of an existing pool. On failure poolOut is left unwritten.
    const CVReturn result =
        CVPixelBufferObject::ComputeLayout(static_cast<size_t>(width), static_cast<size_t>(height),
                                           static_cast<OSType>(format), extended,
                                           CVPixelBufferTesting::GetRowAlignment(), layout);
    if (result != kCVReturnSuccess)
        return result;
    *poolOut = new CVPixelBufferPoolObject(static_cast<size_t>(width), static_cast<size_t>(height),
                                           static_cast<OSType>(format), extended,
                                           CVAttributesAskForSurface(pixelBufferAttributes), layout);
    const void* propagated = CFDictionaryGetValue(pixelBufferAttributes, kCVBufferPropagatedAttachmentsKey);
    // A value of another type is ignored and the pool is still created; the type check must
    // precede the cast.
    if (propagated != nullptr && CFGetTypeID(propagated) == CFDictionaryGetTypeID())
        (*poolOut)->SetPropagatedAttachments(static_cast<CFDictionaryRef>(propagated));
    return kCVReturnSuccess;
}

CVPixelBufferPoolRef CVPixelBufferPoolRetain(CVPixelBufferPoolRef pool)
{
    if (pool)
        pool->Retain();
    // The same pointer comes back, null included, so the call can be used inside an assignment.
    return pool;
}

void CVPixelBufferPoolRelease(CVPixelBufferPoolRef pool)
{
    if (pool)
        pool->Release();
}

CFDictionaryRef CVPixelBufferPoolGetPixelBufferAttributes(CVPixelBufferPoolRef pool)
{
    return pool != nullptr ? pool->GetPixelBufferAttributes() : nullptr;
}

CVReturn CVPixelBufferPoolCreatePixelBuffer(CFAllocatorRef, CVPixelBufferPoolRef pool, CVPixelBufferRef* pixelBufferOut)
{
    // Nothing is written to the output when either pointer is null.
    if (!pool || !pixelBufferOut)
        return kCVReturnInvalidArgument;
    return pool->CreatePixelBuffer(pixelBufferOut);
}
