#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/iosurface/IOSurface.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// An IOSurface: one zeroed block of memory and the planes laid out in it.
class IOSurfaceObject : public CFObject {
public:
    struct Plane {
        size_t offset = 0;
        size_t width = 0;
        size_t height = 0;
        size_t bytesPerRow = 0;
        size_t bytesPerElement = 0;
        // The bytes the plane owns; 0 means its rows times its height.
        size_t size = 0;
    };

    // Null when a plane does not lie within the size or the size passes the
    // allocation limit. An empty plane list describes one plane of the whole
    // surface.
    static IOSurfaceObject* Make(size_t allocSize, size_t width, size_t height, uint32_t pixelFormat,
                                 size_t bytesPerRow, std::vector<Plane> planes);
    ~IOSurfaceObject() override;

    CFTypeID GetTypeID() const override;

    uint8_t* GetBytes() const { return mBytes; }
    size_t GetAllocSize() const { return mAllocSize; }
    size_t GetWidth() const { return mWidth; }
    size_t GetHeight() const { return mHeight; }
    size_t GetBytesPerRow() const { return mBytesPerRow; }
    uint32_t GetPixelFormat() const { return mPixelFormat; }
    const std::vector<Plane>& GetPlanes() const { return mPlanes; }
    uint32_t GetSubsampling() const { return mSubsampling; }
    bool IsPixelSizeCastingAllowed() const { return mPixelSizeCasting; }
    bool IsGlobal() const { return mGlobal; }
    void SetCreationFlags(uint32_t subsampling, bool pixelSizeCasting, bool global)
    {
        mSubsampling = subsampling;
        mPixelSizeCasting = pixelSizeCasting;
        mGlobal = global;
    }

    IOReturn Lock(IOSurfaceLockOptions options);
    IOReturn Unlock(IOSurfaceLockOptions options);
    int32_t GetLockCount() const;

private:
    IOSurfaceObject() = default;

    uint8_t* mBytes = nullptr;
    size_t mAllocSize = 0;
    size_t mWidth = 0;
    size_t mHeight = 0;
    size_t mBytesPerRow = 0;
    uint32_t mPixelFormat = 0;
    std::vector<Plane> mPlanes;
    uint32_t mSubsampling = 0;
    bool mPixelSizeCasting = false;
    bool mGlobal = false;
    mutable std::mutex mLockGuard;
    // Locks held, by their options (read-only and avoid-sync bits).
    int32_t mLocks[4] = {};
};
