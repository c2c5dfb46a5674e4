#include "platform/videotoolbox/VTPicturePool.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVBuffer.h"
#include "platform/corevideo/CVImageBuffer.h"

namespace {

CFStringRef PrimariesValue(const std::string& text)
{
    if (text == "SMPTE_C")
        return kCVImageBufferColorPrimaries_SMPTE_C;
    if (text == "ITU_R_709_2")
        return kCVImageBufferColorPrimaries_ITU_R_709_2;
    if (text == "ITU_R_2020")
        return kCVImageBufferColorPrimaries_ITU_R_2020;
    if (text == "EBU_3213")
        return kCVImageBufferColorPrimaries_EBU_3213;
    return nullptr;
}

} // namespace

VTPicturePool::~VTPicturePool()
{
    if (mPool != nullptr)
        CVPixelBufferPoolRelease(mPool);
}

CVPixelBufferRef VTPicturePool::Make(int32_t width, int32_t height, const std::string& colorPrimaries)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    if (mPool == nullptr || width != mWidth || height != mHeight) {
        if (mPool != nullptr)
            CVPixelBufferPoolRelease(mPool);
        mPool = nullptr;
        CFMutableDictionaryRef attributes = CFDictionaryCreateMutable(
            kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        for (auto [key, value] : {std::pair<CFStringRef, int64_t>{kCVPixelBufferWidthKey, width},
                                  {kCVPixelBufferHeightKey, height},
                                  {kCVPixelBufferPixelFormatTypeKey, mPixelFormat}}) {
            CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
            CFDictionarySetValue(attributes, key, number);
            CFRelease(number);
        }
        CFMutableDictionaryRef surface = CFDictionaryCreateMutable(
            kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(attributes, kCVPixelBufferIOSurfacePropertiesKey, surface);
        CFRelease(surface);
        CVPixelBufferPoolCreate(kCFAllocatorDefault, nullptr, attributes, &mPool);
        CFRelease(attributes);
        mWidth = width;
        mHeight = height;
    }
    CVPixelBufferRef buffer = nullptr;
    if (mPool == nullptr || CVPixelBufferPoolCreatePixelBuffer(kCFAllocatorDefault, mPool, &buffer) != kCVReturnSuccess)
        return nullptr;
    if (CFStringRef primaries = PrimariesValue(colorPrimaries))
        CVBufferSetAttachment(buffer, kCVImageBufferColorPrimariesKey, primaries, kCVAttachmentMode_ShouldPropagate);
    return buffer;
}
