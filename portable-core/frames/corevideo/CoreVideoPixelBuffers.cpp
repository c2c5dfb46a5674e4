/*
 * Turns a frame description into CoreVideo attributes and then into a pixel buffer. Both creation
 * functions go through MakeAttributes, which builds the dictionary and lets
 * UCVGetPixelBufferAttributes check the description and fill it, and both end in Created, which
 * turns a failed creation into a thrown code. The attribute function itself reports by return
 * value, so it can also be used without exceptions.
 */
#include "portable-core/frames/corevideo/CoreVideoPixelBuffers.h"

#include "platform/corefoundation/CFNumber.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/imageconversion/PixelFormatCoreVideo.h"

namespace {

void SetInt32(CFMutableDictionaryRef attributes, CFStringRef key, int32_t value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(attributes, key, number);
    // The dictionary's value callbacks retain the number, so the local reference is dropped here.
    CFRelease(number);
}

// The attributes of the frame description in a new dictionary; throws the code on failure.
CFMutableDictionaryRef MakeAttributes(CCoreVideoFrameDevice* device, const CAbstractFrameSpec& spec,
                                      OSType& pixelFormat, int32_t& width, int32_t& height)
{
    CFMutableDictionaryRef attributes = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 16, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const AFResult result = UCVGetPixelBufferAttributes(device, spec, attributes, pixelFormat, width, height);
    if (result != 0) {
        // Nothing else owns the dictionary yet, so it must be released before the throw.
        CFRelease(attributes);
        NoxThrowResult(result);
    }
    return attributes;
}

CVPixelBufferRef Created(CVReturn result, CVPixelBufferRef buffer)
{
    // CoreVideo's own negative codes are thrown unchanged. A positive code, or success without a
    // buffer, has no usable code of its own and becomes the generic failure.
    if (result < 0)
        NoxThrowResult(result);
    if (result != 0 || !buffer)
        NoxThrowResult(kNoxResultGenericFailure);
    return buffer;
}

}  // namespace

AFResult UCVGetPixelBufferAttributes(CCoreVideoFrameDevice* device, const CAbstractFrameSpec& spec,
                                     CFMutableDictionaryRef attributes, OSType& pixelFormat, int32_t& width,
                                     int32_t& height)
{
    // Every check comes before the first write, so a refused description leaves the dictionary and
    // the three outputs as they were.
    if (!device || !attributes || !spec.HasTraits() || spec.GetType() != kFrameTypeCoreVideo ||
        (spec.GetSubtype() != kFrameSubtypeDefault && spec.GetSubtype() != kFrameSubtypeCVIOSurface))
        return kNoxResultGenericFailure;
    const CImageTraits& traits = spec.GetTraits();
    // CoreVideo has separate codes for the full-range and video-range forms of some layouts, so
    // the colour range is needed besides the format.
    pixelFormat = GetCVPixelFormatForPixelFormat(traits.mFormat, true, traits.mGeometry.mColorSpec.mFullRange != 0);
    // The picture size by the alignment, overscan and geometry rules; the
    // allocation the traits ask for beyond it becomes extended pixels.
    width = traits.GetEffectiveWidth();
    height = traits.GetEffectiveHeight();
    const int32_t allocWidth = traits.GetPlaneAllocWidth(0);
    const int32_t allocHeight = traits.GetPlaneAllocHeight(0);
    // Only the excess is passed on: a width of 1920 with an allocation of 2048 gives 128 extended
    // pixels on the right. An allocation no larger than the picture adds no key.
    if (allocWidth > width)
        SetInt32(attributes, kCVPixelBufferExtendedPixelsRightKey, allocWidth - width);
    if (allocHeight > height)
        SetInt32(attributes, kCVPixelBufferExtendedPixelsBottomKey, allocHeight - height);
    if (spec.GetSubtype() == kFrameSubtypeCVIOSurface) {
        CFMutableDictionaryRef surface = CFDictionaryCreateMutable(
            kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        // An empty property dictionary is enough to ask CoreVideo for surface backing with default
        // properties.
        CFDictionarySetValue(attributes, kCVPixelBufferIOSurfacePropertiesKey, surface);
        CFRelease(surface);
    }
    CFDictionarySetValue(attributes, kCVPixelBufferMetalCompatibilityKey, kCFBooleanTrue);
    return 0;
}

CVPixelBufferRef UCVCreatePixelBuffer(CCoreVideoFrameDevice* device, const CAbstractFrameSpec& spec)
{
    OSType pixelFormat = 0;
    int32_t width = 0;
    int32_t height = 0;
    CFMutableDictionaryRef attributes = MakeAttributes(device, spec, pixelFormat, width, height);
    CVPixelBufferRef buffer = nullptr;
    // A negative size is no size; CoreVideo refuses it.
    const CVReturn result =
        CVPixelBufferCreate(kCFAllocatorDefault, width > 0 ? static_cast<size_t>(width) : 0,
                            height > 0 ? static_cast<size_t>(height) : 0, pixelFormat, attributes, &buffer);
    // Released before Created, which may throw and would otherwise leak the dictionary.
    CFRelease(attributes);
    return Created(result, buffer);
}

CVPixelBufferRef UCVCreatePixelBufferWithSurface(CCoreVideoFrameDevice* device, const CAbstractFrameSpec& spec,
                                                 IOSurfaceRef surface)
{
    if (!surface)
        return UCVCreatePixelBuffer(device, spec);
    OSType pixelFormat = 0;
    int32_t width = 0;
    int32_t height = 0;
    CFMutableDictionaryRef attributes = MakeAttributes(device, spec, pixelFormat, width, height);
    CVPixelBufferRef buffer = nullptr;
    // Size and format come from the surface, so the values filled in above are not passed on; the
    // description is still checked on the way.
    const CVReturn result = CVPixelBufferCreateWithIOSurface(kCFAllocatorDefault, surface, attributes, &buffer);
    CFRelease(attributes);
    return Created(result, buffer);
}
