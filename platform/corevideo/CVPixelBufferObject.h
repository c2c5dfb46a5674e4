#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/corevideo/CVReturn.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A pixel buffer: its format and planes. Plane memory lives as long as the
// buffer.
class CVPixelBufferObject : public CFObject {
public:
    struct Plane {
        size_t width = 0;
        size_t height = 0;
        size_t bytesPerRow = 0;
        std::vector<uint8_t> bytes;
    };

    // Null for an unknown format or a zero size.
    static CVPixelBufferObject* Make(size_t width, size_t height, OSType format);

    CFTypeID GetTypeID() const override;

    size_t GetWidth() const { return mWidth; }
    size_t GetHeight() const { return mHeight; }
    OSType GetFormat() const { return mFormat; }
    bool IsPlanar() const { return mPlanar; }
    size_t GetPlaneTotal() const { return mPlanes.size(); }
    Plane* GetPlane(size_t index) { return index < mPlanes.size() ? &mPlanes[index] : nullptr; }

    void Lock() { mLocks.fetch_add(1, std::memory_order_acq_rel); }
    // False when it was not locked.
    bool Unlock();

private:
    CVPixelBufferObject(size_t width, size_t height, OSType format, bool planar)
        : mWidth(width), mHeight(height), mFormat(format), mPlanar(planar)
    {
    }

    size_t mWidth;
    size_t mHeight;
    OSType mFormat;
    bool mPlanar;
    std::vector<Plane> mPlanes;
    std::atomic<int32_t> mLocks{0};
};
