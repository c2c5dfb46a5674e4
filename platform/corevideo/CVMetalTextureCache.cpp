/*
 * Makes Metal textures that use the memory of a pixel buffer's plane directly.
 * CVMetalTextureCacheCreateTextureFromImage checks the request against the plane, ties a reference
 * on the pixel buffer to the texture and wraps the result in a counted object, from which
 * CVMetalTextureGetTexture hands out the texture. The cache object holds a device but no textures,
 * so each successful call makes a new one. The testing functions set process-wide atomics that the
 * creation calls read, and read back what the last request recorded.
 */
#include "platform/corevideo/CVMetalTextureCache.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVMetalTextureCacheObject.h"
#include "platform/corevideo/CVMetalTextureObject.h"
#include "platform/corevideo/CVPixelBufferObject.h"
#include "platform/corevideo/testing/CVMetalTextureCacheTesting.h"
#include "platform/metal/MTLTexture.h"

#include <atomic>

namespace {

std::atomic<bool> sCacheCreationFails{false};
std::atomic<size_t> sFailingPlane{CVMetalTextureCacheTesting::kNoPlane};
std::atomic<MTLTextureUsage> sTextureUsage{CVMetalTextureCacheTesting::kDefaultTextureUsage};
// -1 means that no request has been recorded yet, or that the last one lacked a usable number.
std::atomic<int32_t> sLastExtendedRight{-1};
std::atomic<int32_t> sLastExtendedBottom{-1};

int32_t IntAttribute(CFDictionaryRef attributes, CFStringRef key)
{
    const void* value = attributes ? CFDictionaryGetValue(attributes, key) : nullptr;
    int32_t number = -1;
    // The fixed -1 keeps whatever a failed conversion left in number from getting out.
    if (!value || !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number))
        return -1;
    return number;
}

} // namespace

void CVMetalTextureCacheTesting::SetCacheCreationFails(bool fails)
{
    sCacheCreationFails.store(fails);
}

void CVMetalTextureCacheTesting::SetTextureCreationFailsForPlane(size_t plane)
{
    sFailingPlane.store(plane);
}

void CVMetalTextureCacheTesting::GetLastExtendedPixels(int32_t* right, int32_t* bottom)
{
    if (right)
        *right = sLastExtendedRight.load();
    if (bottom)
        *bottom = sLastExtendedBottom.load();
}

void CVMetalTextureCacheTesting::SetTextureUsage(MTLTextureUsage usage)
{
    sTextureUsage.store(usage);
}

CFTypeID CVMetalTextureCacheObject::GetTypeID() const
{
    // Asking the public function keeps the object's type ID and the published one equal.
    return CVMetalTextureCacheGetTypeID();
}

CFTypeID CVMetalTextureObject::GetTypeID() const
{
    return CVMetalTextureGetTypeID();
}

CFTypeID CVMetalTextureCacheGetTypeID()
{
    // Type IDs must differ from one another: pixel buffers use 100 and textures 102.
    return 101;
}

CFTypeID CVMetalTextureGetTypeID()
{
    return 102;
}

CVReturn CVMetalTextureCacheCreate(CFAllocatorRef, CFDictionaryRef, std::shared_ptr<MTLDevice> metalDevice,
                                   CFDictionaryRef, CVMetalTextureCacheRef* cacheOut)
{
    if (!metalDevice || !cacheOut)
        return kCVReturnInvalidArgument;
    // Tested after the arguments, so a call without device or output still reports an invalid
    // argument while failures are switched on.
    if (sCacheCreationFails.load())
        return kCVReturnAllocationFailed;
    *cacheOut = new CVMetalTextureCacheObject(std::move(metalDevice));
    return kCVReturnSuccess;
}

CVReturn CVMetalTextureCacheCreateTextureFromImage(CFAllocatorRef, CVMetalTextureCacheRef cache,
                                                   CVImageBufferRef sourceImage, CFDictionaryRef textureAttributes,
                                                   MTLPixelFormat pixelFormat, size_t width, size_t height,
                                                   size_t planeIndex, CVMetalTextureRef* textureOut)
{
    if (!cache || !sourceImage || !textureOut)
        return kCVReturnInvalidArgument;
    // Recorded before the format and plane are checked, so a request refused below still replaces
    // the earlier values.
    sLastExtendedRight.store(IntAttribute(textureAttributes, kCVPixelBufferExtendedPixelsRightKey));
    sLastExtendedBottom.store(IntAttribute(textureAttributes, kCVPixelBufferExtendedPixelsBottomKey));
    // Zero marks a format that cannot be held. It must be ruled out before the division below.
    const size_t bytesPerPixel = MTLPixelFormatBytesPerPixel(pixelFormat);
    if (bytesPerPixel == 0)
        return kCVReturnInvalidPixelFormat;
    // Dividing the row length avoids the overflow that width times bytesPerPixel could have. With
    // 64 bytes per row and 4 bytes per pixel, a width of 16 passes and 17 is refused.
    CVPixelBufferObject::Plane* plane = sourceImage->GetPlane(planeIndex);
    // The texture's rows must lie within the plane's rows: a texel wider
    // than the plane's element (RG16 over 5-6-5 pixels) makes them too long.
    if (!plane || planeIndex == sFailingPlane.load() || width == 0 || height == 0
        || width > plane->bytesPerRow / bytesPerPixel || height > plane->height)
        return kCVReturnInvalidArgument;
    // The texture keeps the pixel buffer, and so the plane's bytes, alive.
    CVPixelBufferRetain(sourceImage);
    // The deleter gives back the retain above once the last owner lets go, which also covers the
    // failure return below.
    std::shared_ptr<void> keepAlive(sourceImage, [](void* b) { CVPixelBufferRelease(static_cast<CVPixelBufferRef>(b)); });
    auto texture = MTLTexture::MakeAliasing(pixelFormat, width, height, plane->base, plane->bytesPerRow,
                                            std::move(keepAlive), sTextureUsage.load(),
                                            CVPixelBufferGetIOSurface(sourceImage));
    if (!texture)
        return kCVReturnInvalidArgument;
    *textureOut = new CVMetalTextureObject(std::move(texture));
    return kCVReturnSuccess;
}

std::shared_ptr<MTLTexture> CVMetalTextureGetTexture(CVMetalTextureRef texture)
{
    // The caller gets a share of its own, so the texture can outlive the object it came from.
    return texture ? texture->GetTexture() : nullptr;
}

// Nothing to drop, as the cache keeps no textures.
void CVMetalTextureCacheFlush(CVMetalTextureCacheRef, CVOptionFlags)
{
}
