/*
 * Backs a frame store with a CVPixelBufferPool. Two constructors build the pool from a frame
 * description; the third adopts the caller's pool and derives the description from a sample
 * buffer. After that, AttemptToMakeNewObject draws a buffer from mPool and wraps it in a new
 * CCoreVideoPixelBufferFrame, while PopFreeObject and PushFreeObject decline to cache frames, so
 * reuse of the memory rests with CoreVideo. mPool is set during construction and released in the
 * destructor. A failure to build the store throws, whereas a failed take answers null.
 */
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferPoolStore.h"

#include <utility>

#include "platform/corefoundation/CFNumber.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/corevideo/CoreVideoDescriptions.h"
#include "portable-core/frames/corevideo/CoreVideoPixelBuffers.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredDynCast<CCoreVideoPixelBufferPoolStore> sDynCast;

constexpr const char kDefaultName[] = "CCoreVideoPixelBufferPoolStore";

void SetInt32(CFMutableDictionaryRef attributes, CFStringRef key, int32_t value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(attributes, key, number);
    // The dictionary must retain its values, as MakePool's callbacks do, because the reference
    // made here is given up once the number is stored.
    CFRelease(number);
}

// A pool of buffers for the device and frame description; throws the code on failure.
CVPixelBufferPoolRef MakePool(CCoreVideoFrameDevice* device, const CAbstractFrameSpec& spec)
{
    CFMutableDictionaryRef attributes = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 16, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    OSType format = 0;
    int32_t width = 0;
    int32_t height = 0;
    AFResult result = UCVGetPixelBufferAttributes(device, spec, attributes, format, width, height);
    CVPixelBufferPoolRef pool = nullptr;
    // Format, width and height are filled in by the attribute call, so they are entered, and the
    // pool created, only after it has answered 0.
    if (result == 0) {
        SetInt32(attributes, kCVPixelBufferPixelFormatTypeKey, static_cast<int32_t>(format));
        SetInt32(attributes, kCVPixelBufferWidthKey, width);
        SetInt32(attributes, kCVPixelBufferHeightKey, height);
        result = CVPixelBufferPoolCreate(kCFAllocatorDefault, nullptr, attributes, &pool);
    }
    // Released before the check, since a throw would skip the release and leak the dictionary.
    CFRelease(attributes);
    NoxThrowIfFailed(result);
    return pool;
}

// The frame description of the pool's buffers, read from one of them; throws the code.
CAbstractFrameSpec SpecOfPool(const CCountedPtr<CCoreVideoFrameDevice>& device, CVPixelBufferPoolRef pool,
                              const CColorSpec& colorSpec)
{
    CVPixelBufferRef buffer = nullptr;
    AFResult result = pool ? CVPixelBufferPoolCreatePixelBuffer(kCFAllocatorDefault, pool, &buffer)
                           : kNoxResultGenericFailure;
    // CoreVideo signals success with 0 alone, so a positive code is a failure too and is replaced
    // by the generic one.
    if (result > 0)
        result = kNoxResultGenericFailure;
    NoxThrowIfFailed(result);
    const CCountedPtr<CCoreVideoAdapterID> adapter =
        device ? CrossModuleCast<CCoreVideoAdapterID>(device->GetAdapterID()) : nullptr;
    CAbstractFrameSpec spec;
    // Passing kFrameSubtypeAny lets the buffer decide the subtype: CVIOSurface when an IOSurface
    // lies behind it, Default otherwise.
    UCVGetSpecForPixelBuffer(spec, buffer, kFrameSubtypeAny, adapter, kFrameMapModeReadWrite, CDeinterlaceMode(),
                             colorSpec);
    CVPixelBufferRelease(buffer);
    return spec;
}

}  // namespace

CCoreVideoPixelBufferPoolStore::CCoreVideoPixelBufferPoolStore(const CCountedPtr<CCoreVideoFrameDevice>& device,
                                                               const CAbstractFrameSpec& spec, const char* name)
    : CAbstractFrameStore(CCountedPtr<CAbstractFrameDevice>(device), spec, name ? name : kDefaultName)
{
    // A throw from here leaves mPool null, and the destructor does not run for a store whose
    // constructor threw, so there is no pool to release.
    mPool = MakePool(device.get(), GetSpec());
}

CCoreVideoPixelBufferPoolStore::CCoreVideoPixelBufferPoolStore(const CAbstractFrameSpec& spec,
                                                               const CCountedPtr<CAbstractFrameDeviceSet>& deviceSet,
                                                               const char* name)
    : CAbstractFrameStore(spec, deviceSet, name ? name : kDefaultName)
{
    const CCountedPtr<CCoreVideoFrameDevice> device = CrossModuleCast<CCoreVideoFrameDevice>(GetDevice());
    mPool = MakePool(device.get(), GetSpec());
}

// The base is initialised before mPool, so a throw from SpecOfPool comes before the caller's pool
// is retained and leaves its reference count as it was.
CCoreVideoPixelBufferPoolStore::CCoreVideoPixelBufferPoolStore(const CCountedPtr<CCoreVideoFrameDevice>& device,
                                                               CVPixelBufferPoolRef pool, const char* name,
                                                               const CColorSpec& colorSpec)
    : CAbstractFrameStore(CCountedPtr<CAbstractFrameDevice>(device), SpecOfPool(device, pool, colorSpec),
                          name ? name : kDefaultName),
      mPool(CVPixelBufferPoolRetain(pool))
{
}

CCoreVideoPixelBufferPoolStore::~CCoreVideoPixelBufferPoolStore()
{
    CVPixelBufferPoolRelease(mPool);
}

CRecycledCountedObjectPtr CCoreVideoPixelBufferPoolStore::AttemptToMakeNewObject()
{
    CVPixelBufferRef buffer = nullptr;
    AFResult code = mPool ? CVPixelBufferPoolCreatePixelBuffer(kCFAllocatorDefault, mPool, &buffer)
                          : kNoxResultGenericFailure;
    // Success without a buffer counts as a failure, so the frame constructor below is not handed
    // null.
    if (code == 0 && !buffer)
        code = kNoxResultGenericFailure;
    if (code != 0) {
        RelayLoggerPrintf(GetLogger(), "virtual CRecycledCountedObjectPtr CCoreVideoPixelBufferPoolStore::AttemptToMakeNewObject()", 5,
                          "Error %08X (%s) attempting to obtain pixel buffer from pool.", static_cast<uint32_t>(code),
                          NoxGetResultName(code));
        return nullptr;
    }
    CCountedPtr<CCoreVideoPixelBufferFrame> frame;
    // The frame takes a reference of its own, so the pool's is dropped
    // whether or not the frame could be made.
    const int32_t made = SafeNew(frame, this, buffer);
    CVPixelBufferRelease(buffer);
    return made == 0 ? CRecycledCountedObjectPtr(std::move(frame)) : nullptr;
}

CRecycledCountedObject* CCoreVideoPixelBufferPoolStore::PopFreeObject()
{
    return nullptr;
}

// The frame is refused because holding it would also hold its reference to the pixel buffer, and
// the pool could not reuse that buffer.
bool CCoreVideoPixelBufferPoolStore::PushFreeObject(CRecycledCountedObject*)
{
    return false;
}
