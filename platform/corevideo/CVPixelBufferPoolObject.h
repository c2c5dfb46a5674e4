#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/corevideo/CVPixelBufferObject.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// What a pool's buffers share with it: the free blocks and the counts. It
// outlives the pool while buffers of the pool live.
struct CVPixelBufferPoolState {
    std::mutex guard;
    std::vector<IOSurfaceObject*> free;
    bool closed = false;
    int32_t live = 0;
    int32_t maximum = -1;
    int32_t allocations = 0;

    // Takes the surface back for reuse, or frees it once the pool is gone.
    void Return(IOSurfaceObject* surface);
    ~CVPixelBufferPoolState();
};

// A pixel-buffer pool: the attributes of its buffers and their shared state.
class CVPixelBufferPoolObject : public CFObject {
public:
    CVPixelBufferPoolObject(size_t width, size_t height, OSType format, const CVPixelBufferObject::Extended& extended,
                            bool surfaceBacked, const CVPixelBufferObject::Layout& layout);
    ~CVPixelBufferPoolObject() override;

    CFTypeID GetTypeID() const override;

    CVReturn CreatePixelBuffer(CVPixelBufferObject** out);
    // Buffers made from now on carry these attachments (retained; may be null).
    void SetPropagatedAttachments(CFDictionaryRef attachments);
    CFDictionaryRef GetPixelBufferAttributes() const { return mAttributes; }
    const std::shared_ptr<CVPixelBufferPoolState>& GetState() const { return mState; }

private:
    size_t mWidth;
    size_t mHeight;
    OSType mFormat;
    CVPixelBufferObject::Extended mExtended;
    bool mSurfaceBacked;
    CVPixelBufferObject::Layout mLayout;
    std::shared_ptr<CVPixelBufferPoolState> mState;
    CFMutableDictionaryRef mAttributes = nullptr;
    CFDictionaryRef mPropagated = nullptr;
};
