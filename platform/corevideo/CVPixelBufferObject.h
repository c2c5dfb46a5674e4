#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFObject.h"
#include "platform/corevideo/CVReturn.h"
#include "platform/iosurface/IOSurfaceObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct CVPixelBufferPoolState;

// A pixel buffer: its format, size, extended pixels, planes within one
// surface's memory, attachments and locks.
class CVPixelBufferObject : public CFObject {
public:
    struct Plane {
        uint8_t* base = nullptr;
        size_t width = 0;
        size_t height = 0;
        size_t bytesPerRow = 0;
    };
    struct Extended {
        size_t left = 0;
        size_t right = 0;
        size_t top = 0;
        size_t bottom = 0;
    };
    // The layout of a new buffer: its planes' offsets and sizes.
    struct Layout {
        bool planar = false;
        size_t allocSize = 0;
        std::vector<IOSurfaceObject::Plane> planes;
    };

    // CVReturn codes for an unknown format, a zero size or one that passes
    // the allocation limit or does not fit 64 bits.
    static CVReturn ComputeLayout(size_t width, size_t height, OSType format, const Extended& extended,
                                  size_t rowAlignment, Layout& layout);

    // Takes over one reference to the surface. With a pool state the surface
    // goes back to that pool when the buffer is freed.
    CVPixelBufferObject(size_t width, size_t height, OSType format, const Extended& extended, bool planar,
                        IOSurfaceObject* surface, bool exposeSurface, std::shared_ptr<CVPixelBufferPoolState> pool);
    ~CVPixelBufferObject() override;

    CFTypeID GetTypeID() const override;

    size_t GetWidth() const { return mWidth; }
    size_t GetHeight() const { return mHeight; }
    OSType GetFormat() const { return mFormat; }
    bool IsPlanar() const { return mPlanar; }
    size_t GetPlaneTotal() const { return mPlaneTotal; }
    Plane* GetPlane(size_t index) { return index < mPlaneTotal ? &mPlanes[index] : nullptr; }
    size_t GetDataSize() const { return mSurface->GetAllocSize(); }
    IOSurfaceObject* GetSurface() const { return mExposeSurface ? mSurface : nullptr; }

    Extended GetExtended() const;
    void SetExtended(const Extended& extended);
    CGSize GetDisplaySize() const;
    void SetDisplaySize(CGSize size);
    CGRect GetCleanRect() const;
    void SetCleanRect(CGRect rect);
    bool IsFlipped() const;
    void SetFlipped(bool flipped);

    CFTypeRef GetAttachment(CFStringRef key, uint32_t* mode) const;
    void SetAttachment(CFStringRef key, CFTypeRef value, uint32_t mode);

    CVReturn Lock(uint64_t options);
    CVReturn Unlock(uint64_t options);
    int32_t GetLockCount() const;
    int32_t GetLockCount(uint64_t options) const;
    // Strict locking hides the planes while unlocked.
    bool MayExposePlanes() const;

private:
    size_t mWidth;
    size_t mHeight;
    OSType mFormat;
    bool mPlanar;
    IOSurfaceObject* mSurface;
    bool mExposeSurface;
    std::shared_ptr<CVPixelBufferPoolState> mPool;
    // At most three planes; surfaces with more keep their first three.
    Plane mPlanes[3] = {};
    size_t mPlaneTotal = 0;

    mutable std::mutex mGuard;
    Extended mExtended;
    std::optional<CGSize> mDisplaySize;
    std::optional<CGRect> mCleanRect;
    bool mFlipped = false;
    // Made with the first attachment.
    CFMutableDictionaryRef mAttachments = nullptr;
    CFMutableDictionaryRef mAttachmentModes = nullptr;
    // Locks held, read-only ones and the others.
    int32_t mLocks[2] = {};
};
