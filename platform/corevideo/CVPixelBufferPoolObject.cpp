/*
 * Recycles surfaces between the buffers of one pool. The pool object and its buffers share a
 * CVPixelBufferPoolState, whose guard protects the free list, the counts and the closed flag.
 * CreatePixelBuffer takes a free surface or makes one, and a dying buffer gives its surface back
 * through Return. Since each buffer holds the state too, buffers may outlive the pool; their
 * surfaces are then released instead of kept.
 */
#include "platform/corevideo/CVPixelBufferPoolObject.h"

#include "platform/corevideo/CVPixelBufferPool.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFDictionaryObject.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVBuffer.h"
#include "platform/corevideo/testing/CVPixelBufferTesting.h"

void CVPixelBufferPoolState::Return(IOSurfaceObject* surface)
{
    {
        std::lock_guard<std::mutex> hold(guard);
        --live;
        // While the pool is open, the list takes over the buffer's reference. Afterwards nobody
        // would draw from the list, so the reference is dropped below, outside the guard.
        if (!closed) {
            free.push_back(surface);
            return;
        }
    }
    surface->Release();
}

CVPixelBufferPoolState::~CVPixelBufferPoolState()
{
    for (IOSurfaceObject* surface : free)
        surface->Release();
}

// The layout must come from a successful ComputeLayout, since CreatePixelBuffer reads its first
// plane without checking.
CVPixelBufferPoolObject::CVPixelBufferPoolObject(size_t width, size_t height, OSType format,
                                                 const CVPixelBufferObject::Extended& extended, bool surfaceBacked,
                                                 const CVPixelBufferObject::Layout& layout)
    : mWidth(width), mHeight(height), mFormat(format), mExtended(extended), mSurfaceBacked(surfaceBacked),
      mLayout(layout), mState(std::make_shared<CVPixelBufferPoolState>())
{
    mAttributes = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
    const auto setNumber = [this](CFStringRef key, int64_t value) {
        CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
        CFDictionarySetValue(mAttributes, key, number);
        // The dictionary retains the number, so the creation reference is released here.
        CFRelease(number);
    };
    setNumber(kCVPixelBufferWidthKey, static_cast<int64_t>(width));
    setNumber(kCVPixelBufferHeightKey, static_cast<int64_t>(height));
    const int64_t code = format;
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &code);
    const void* formats[] = {number};
    CFArrayRef array = CFArrayCreate(kCFAllocatorDefault, formats, 1, &kCFTypeArrayCallBacks);
    CFDictionarySetValue(mAttributes, kCVPixelBufferPixelFormatTypeKey, array);
    CFRelease(array);
    CFRelease(number);
}

void CVPixelBufferPoolObject::SetPropagatedAttachments(CFDictionaryRef attachments)
{
    // The new dictionary is retained before the old one is released, so setting the same one again
    // cannot free it in between.
    if (attachments != nullptr)
        CFRetain(attachments);
    if (mPropagated != nullptr)
        CFRelease(mPropagated);
    mPropagated = attachments;
}

CVPixelBufferPoolObject::~CVPixelBufferPoolObject()
{
    CFRelease(mAttributes);
    if (mPropagated != nullptr)
        CFRelease(mPropagated);
    std::vector<IOSurfaceObject*> free;
    {
        std::lock_guard<std::mutex> hold(mState->guard);
        // Closing and emptying the list happen under one hold of the guard. A Return before it
        // leaves its surface in the list taken here; one after it sees closed and releases the
        // surface itself, so none is stranded.
        mState->closed = true;
        free.swap(mState->free);
    }
    for (IOSurfaceObject* surface : free)
        surface->Release();
}

CFTypeID CVPixelBufferPoolObject::GetTypeID() const
{
    return CVPixelBufferPoolGetTypeID();
}

CVReturn CVPixelBufferPoolObject::CreatePixelBuffer(CVPixelBufferObject** out)
{
    IOSurfaceObject* surface = nullptr;
    {
        std::lock_guard<std::mutex> hold(mState->guard);
        // A negative maximum means no limit. The test counts buffers in use, not surfaces: with
        // maximum 2 and two live buffers the request fails, whatever the free list holds.
        if (mState->maximum >= 0 && mState->live >= mState->maximum)
            return kCVReturnWouldExceedAllocationThreshold;
        if (!mState->free.empty()) {
            // The surface returned last is reused first. Nothing here clears its bytes, so callers
            // should not expect blank pixels.
            surface = mState->free.back();
            mState->free.pop_back();
        }
        // The place is counted before the guard is dropped for the allocation, so that threads
        // creating at once cannot pass the maximum together. A failed allocation gives the place
        // back.
        ++mState->live;
    }
    if (!surface) {
        surface = IOSurfaceObject::Make(mLayout.allocSize, mWidth, mHeight, mFormat, mLayout.planes[0].bytesPerRow,
                                        mLayout.planes);
        std::lock_guard<std::mutex> hold(mState->guard);
        if (!surface) {
            --mState->live;
            return kCVReturnPoolAllocationFailed;
        }
        // Only new surfaces count: creating, freeing and creating again in turn leaves allocations
        // at 1 and live at 1.
        ++mState->allocations;
    }
    *out = new CVPixelBufferObject(mWidth, mHeight, mFormat, mExtended, mLayout.planar, surface, mSurfaceBacked,
                                   mState);
    // Attachments belong to the buffer object, not the surface, so they are set again even when
    // the memory is recycled.
    if (mPropagated != nullptr) {
        CVPixelBufferObject* buffer = *out;
        static_cast<const CFDictionaryObject*>(mPropagated)->ForEach([buffer](CFTypeRef key, CFTypeRef value) {
            CVBufferSetAttachment(buffer, static_cast<CFStringRef>(key), value, kCVAttachmentMode_ShouldPropagate);
        });
    }
    return kCVReturnSuccess;
}

void CVPixelBufferTesting::SetPoolMaximumCount(CVPixelBufferPoolRef pool, int32_t count)
{
    if (!pool)
        return;
    std::lock_guard<std::mutex> hold(pool->GetState()->guard);
    // Lowering the maximum below the live count leaves existing buffers alone; new requests fail
    // until enough of them are freed.
    pool->GetState()->maximum = count;
}

int32_t CVPixelBufferTesting::GetPoolAllocationCount(CVPixelBufferPoolRef pool)
{
    if (!pool)
        return 0;
    std::lock_guard<std::mutex> hold(pool->GetState()->guard);
    // This total does not fall when buffers are freed, so a steady value across requests shows
    // that surfaces are being reused.
    return pool->GetState()->allocations;
}

int32_t CVPixelBufferTesting::GetPoolLiveCount(CVPixelBufferPoolRef pool)
{
    if (!pool)
        return 0;
    std::lock_guard<std::mutex> hold(pool->GetState()->guard);
    // Surfaces waiting in the free list are not included.
    return pool->GetState()->live;
}
