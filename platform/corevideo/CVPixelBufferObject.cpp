#include "platform/corevideo/CVPixelBufferObject.h"

#include "platform/corevideo/CVPixelBuffer.h"

namespace {

size_t PaddedRow(size_t bytes)
{
    return (bytes + 63) / 64 * 64;
}

} // namespace

CVPixelBufferObject* CVPixelBufferObject::Make(size_t width, size_t height, OSType format)
{
    if (width == 0 || height == 0)
        return nullptr;
    auto addPlane = [](CVPixelBufferObject* b, size_t w, size_t h, size_t bytesPerPixel) {
        Plane plane;
        plane.width = w;
        plane.height = h;
        plane.bytesPerRow = PaddedRow(w * bytesPerPixel);
        plane.bytes.assign(plane.bytesPerRow * h, 0);
        b->mPlanes.push_back(std::move(plane));
    };
    CVPixelBufferObject* buffer = nullptr;
    switch (format) {
    case kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange:
    case kCVPixelFormatType_420YpCbCr8BiPlanarFullRange:
        buffer = new CVPixelBufferObject(width, height, format, true);
        addPlane(buffer, width, height, 1);
        addPlane(buffer, (width + 1) / 2, (height + 1) / 2, 2);
        break;
    case kCVPixelFormatType_32BGRA:
    case kCVPixelFormatType_32RGBA:
        buffer = new CVPixelBufferObject(width, height, format, false);
        addPlane(buffer, width, height, 4);
        break;
    case kCVPixelFormatType_422YpCbCr8:
    case kCVPixelFormatType_422YpCbCr8_yuvs:
        buffer = new CVPixelBufferObject(width, height, format, false);
        addPlane(buffer, width, height, 2);
        break;
    default:
        return nullptr;
    }
    return buffer;
}

CFTypeID CVPixelBufferObject::GetTypeID() const
{
    return CVPixelBufferGetTypeID();
}

bool CVPixelBufferObject::Unlock()
{
    int32_t locks = mLocks.load(std::memory_order_acquire);
    while (locks > 0) {
        if (mLocks.compare_exchange_weak(locks, locks - 1, std::memory_order_acq_rel))
            return true;
    }
    return false;
}
