/*
 * Computes how a pixel format's planes lie in memory and implements the buffer object that sits on
 * one surface. ComputeLayout runs before any buffer exists and works from the format table; the
 * constructor then takes its plane pointers from the surface itself, and the destructor hands that
 * surface to a pool or releases it. Size, format and planes are set at construction and read
 * without a lock, while extended pixels, display settings, attachments and lock counts are guarded
 * by mGuard. Row alignment and strict locking are process-wide atomics shared by all buffers.
 */
#include "platform/corevideo/CVPixelBufferObject.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/CVPixelBufferPoolObject.h"
#include "platform/corevideo/testing/CVPixelBufferTesting.h"
#include "platform/iosurface/testing/IOSurfaceTesting.h"

#include <atomic>

namespace {

// One plane of a format: bytes of one element, and log2 of the pixels an
// element covers across and the rows one row covers down.
struct PlaneFormat {
    size_t elementBytes;
    // A shift of 1 means one element spans two pixels; 0 means one element per pixel.
    int horizontalShift;
    int verticalShift;
};

struct FormatLayout {
    OSType code;
    bool planar;
    int planeCount;
    PlaneFormat planes[3];
};

// Interleaved chroma such as {2, 1, 1} is one 2-byte element for each 2x2 block of pixels. A
// packed 4:2:2 entry {4, 1, 0} is one 4-byte element for two neighbouring pixels, with every row
// present.
constexpr FormatLayout kFormats[] = {
    {kCVPixelFormatType_420YpCbCr8Planar, true, 3, {{1, 0, 0}, {1, 1, 1}, {1, 1, 1}}},
    {kCVPixelFormatType_420YpCbCr8PlanarFullRange, true, 3, {{1, 0, 0}, {1, 1, 1}, {1, 1, 1}}},
    {kCVPixelFormatTypePrivate_422YpCbCr8Planar, true, 3, {{1, 0, 0}, {1, 1, 0}, {1, 1, 0}}},
    {kCVPixelFormatTypePrivate_422YpCbCr8PlanarFullRange, true, 3, {{1, 0, 0}, {1, 1, 0}, {1, 1, 0}}},
    {kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, true, 2, {{1, 0, 0}, {2, 1, 1}}},
    {kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, true, 2, {{1, 0, 0}, {2, 1, 1}}},
    {kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarVideoRange, true, 2, {{1, 0, 0}, {2, 1, 1}}},
    {kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarFullRange, true, 2, {{1, 0, 0}, {2, 1, 1}}},
    {kCVPixelFormatType_420YpCbCr10BiPlanarVideoRange, true, 2, {{2, 0, 0}, {4, 1, 1}}},
    {kCVPixelFormatType_420YpCbCr10BiPlanarFullRange, true, 2, {{2, 0, 0}, {4, 1, 1}}},
    {kCVPixelFormatType_422YpCbCr8, false, 1, {{4, 1, 0}}},
    {kCVPixelFormatType_422YpCbCr8_yuvs, false, 1, {{4, 1, 0}}},
    {kCVPixelFormatType_422YpCbCr8FullRange, false, 1, {{4, 1, 0}}},
    {kCVPixelFormatType_444YpCbCr8, false, 1, {{3, 0, 0}}},
    {kCVPixelFormatType_24RGB, false, 1, {{3, 0, 0}}},
    {kCVPixelFormatType_32ARGB, false, 1, {{4, 0, 0}}},
    {kCVPixelFormatType_32BGRA, false, 1, {{4, 0, 0}}},
    {kCVPixelFormatType_32RGBA, false, 1, {{4, 0, 0}}},
    {kCVPixelFormatType_16BE565, false, 1, {{2, 0, 0}}},
    {kCVPixelFormatTypePrivate_64RGBA, false, 1, {{8, 0, 0}}},
    {kCVPixelFormatType_OneComponent8, false, 1, {{1, 0, 0}}},
};

const FormatLayout* FindFormat(OSType code)
{
    // Code 0 is refused before the search, so it cannot match a table entry.
    if (code == 0)
        return nullptr;
    for (const FormatLayout& format : kFormats) {
        if (format.code == code)
            return &format;
    }
    return nullptr;
}

std::atomic<size_t> sRowAlignment{CVPixelBufferTesting::kDefaultRowAlignment};
std::atomic<bool> sStrictLocking{false};

// Keeps sizes far from wrapping: no side beyond 2^24 pixels.
constexpr size_t kMaximumSide = size_t{1} << 24;

}  // namespace

void CVPixelBufferTesting::SetRowAlignment(size_t bytes)
{
    // Zero becomes 1, which means rows without padding, because ComputeLayout refuses an alignment
    // of 0. Values above 4096 are stored as given, and ComputeLayout then answers
    // kCVReturnInvalidSize.
    sRowAlignment.store(bytes == 0 ? 1 : bytes);
}

size_t CVPixelBufferTesting::GetRowAlignment()
{
    return sRowAlignment.load();
}

void CVPixelBufferTesting::SetStrictLocking(bool strict)
{
    sStrictLocking.store(strict);
}

int32_t CVPixelBufferTesting::GetLockCount(CVPixelBufferRef buffer)
{
    return buffer ? buffer->GetLockCount() : 0;
}

int32_t CVPixelBufferTesting::GetLockCount(CVPixelBufferRef buffer, CVOptionFlags options)
{
    return buffer ? buffer->GetLockCount(options) : 0;
}

void CVPixelBufferTesting::SetAllocationLimit(size_t bytes)
{
    // The limit is held by the surface code; ComputeLayout reads it back from there, so one
    // setting governs both.
    IOSurfaceTesting::SetAllocationLimit(bytes);
}

void CVPixelBufferTesting::SetExtendedPixels(CVPixelBufferRef buffer, size_t left, size_t right, size_t top,
                                             size_t bottom)
{
    if (buffer)
        buffer->SetExtended({left, right, top, bottom});
}

void CVPixelBufferTesting::SetDisplaySize(CVPixelBufferRef buffer, double width, double height)
{
    if (buffer)
        buffer->SetDisplaySize(CGSizeMake(width, height));
}

void CVPixelBufferTesting::SetCleanRect(CVPixelBufferRef buffer, double x, double y, double width, double height)
{
    if (buffer)
        buffer->SetCleanRect(CGRectMake(x, y, width, height));
}

void CVPixelBufferTesting::SetFlipped(CVPixelBufferRef buffer, bool flipped)
{
    if (buffer)
        buffer->SetFlipped(flipped);
}

// Places the planes one after another, each row padded to the alignment. For a 5x3 bi-planar 4:2:0
// buffer at alignment 64, plane 0 has 5 elements by 3 rows of 64 bytes, 192 in all. Plane 1 has 3
// elements by 2 rows, its 6 bytes padded to 64, so it starts at 192 and takes 128. The allocation
// is 320 bytes.
CVReturn CVPixelBufferObject::ComputeLayout(size_t width, size_t height, OSType format, const Extended& extended,
                                            size_t rowAlignment, Layout& layout)
{
    const FormatLayout* info = FindFormat(format);
    // The format is checked first, so an unknown code with a zero width reports the format, not
    // the size.
    if (!info)
        return kCVReturnInvalidPixelFormat;
    if (width == 0 || height == 0)
        return kCVReturnInvalidArgument;
    if (width > kMaximumSide || height > kMaximumSide || extended.left > kMaximumSide ||
        extended.right > kMaximumSide || extended.top > kMaximumSide || extended.bottom > kMaximumSide ||
        rowAlignment == 0 || rowAlignment > 4096)
        return kCVReturnInvalidSize;
    // Every figure stays below 2^26 x 2^3 x 2^26, so nothing here can wrap.
    const size_t allocWidth = width + extended.left + extended.right;
    const size_t allocHeight = height + extended.top + extended.bottom;
    layout = Layout{};
    layout.planar = info->planar;
    size_t offset = 0;
    for (int i = 0; i < info->planeCount; ++i) {
        const PlaneFormat& plane = info->planes[i];
        // Rounding up keeps an element for the odd last column: 5 pixels at shift 1 give (5 + 1)
        // >> 1 = 3 elements, where plain shifting would lose one.
        const size_t elements = (allocWidth + (size_t{1} << plane.horizontalShift) - 1) >> plane.horizontalShift;
        const size_t rows = (allocHeight + (size_t{1} << plane.verticalShift) - 1) >> plane.verticalShift;
        // Rounding by division rather than by masking lets the alignment be any number from 1 to
        // 4096, not just a power of two: 10 bytes at alignment 12 become 12.
        const size_t rowBytes = (elements * plane.elementBytes + rowAlignment - 1) / rowAlignment * rowAlignment;
        IOSurfaceObject::Plane out;
        out.offset = offset;
        // Planar planes report their width in elements, packed ones in pixels. A packed 4:2:2 row
        // 6 pixels wide holds 3 elements but reports width 6.
        out.width = info->planar ? elements : allocWidth;
        out.height = rows;
        out.bytesPerRow = rowBytes;
        out.bytesPerElement = plane.elementBytes;
        layout.planes.push_back(out);
        offset += rowBytes * rows;
        // The running total is tested after each plane, so a failure can leave layout partly
        // filled; callers use it only on success.
        if (offset > IOSurfaceTesting::GetAllocationLimit())
            return kCVReturnInvalidSize;
        // Planes start on the row alignment, as the platform places them.
        offset = (offset + rowAlignment - 1) / rowAlignment * rowAlignment;
    }
    // Each table entry has at least one plane, so back() is valid here.
    layout.allocSize = layout.planes.back().offset + layout.planes.back().bytesPerRow * layout.planes.back().height;
    return kCVReturnSuccess;
}

// The surface must not be null, and it is not retained here: the caller's reference becomes the
// buffer's. The planes point straight into the surface's bytes, so they are valid only as long as
// that reference is held.
CVPixelBufferObject::CVPixelBufferObject(size_t width, size_t height, OSType format, const Extended& extended,
                                         bool planar, IOSurfaceObject* surface, bool exposeSurface,
                                         std::shared_ptr<CVPixelBufferPoolState> pool)
    : mWidth(width), mHeight(height), mFormat(format), mPlanar(planar), mSurface(surface),
      mExposeSurface(exposeSurface), mPool(std::move(pool)), mExtended(extended)
{
    const std::vector<IOSurfaceObject::Plane>& planes = surface->GetPlanes();
    // A surface without a plane table is treated as one plane covering the whole surface; the loop
    // below then has nothing to visit.
    if (planes.empty()) {
        mPlanes[0] = Plane{surface->GetBytes(), surface->GetWidth(), surface->GetHeight(), surface->GetBytesPerRow()};
        mPlaneTotal = 1;
    }
    for (const IOSurfaceObject::Plane& plane : planes) {
        // mPlanes has three slots, so stopping here keeps the index in bounds for surfaces with
        // more planes.
        if (mPlaneTotal == 3)
            break;
        mPlanes[mPlaneTotal++] = Plane{surface->GetBytes() + plane.offset, plane.width, plane.height, plane.bytesPerRow};
    }
}

CVPixelBufferObject::~CVPixelBufferObject()
{
    if (mAttachments)
        CFRelease(mAttachments);
    if (mAttachmentModes)
        CFRelease(mAttachmentModes);
    // Once returned, the surface may be handed to another buffer at once, so nothing may touch the
    // planes after this. mPool keeps the pool state alive for the call even if the pool object is
    // already gone.
    if (mPool)
        mPool->Return(mSurface);
    else
        mSurface->Release();
}

CFTypeID CVPixelBufferObject::GetTypeID() const
{
    return CVPixelBufferGetTypeID();
}

CVPixelBufferObject::Extended CVPixelBufferObject::GetExtended() const
{
    // The copy is made under the guard, so the four values belong to the same SetExtended call.
    std::lock_guard<std::mutex> hold(mGuard);
    return mExtended;
}

void CVPixelBufferObject::SetExtended(const Extended& extended)
{
    std::lock_guard<std::mutex> hold(mGuard);
    mExtended = extended;
}

CGSize CVPixelBufferObject::GetDisplaySize() const
{
    std::lock_guard<std::mutex> hold(mGuard);
    // Until a size is set, the buffer's own width and height are given, without the extended
    // pixels.
    return mDisplaySize.value_or(CGSizeMake(static_cast<CGFloat>(mWidth), static_cast<CGFloat>(mHeight)));
}

void CVPixelBufferObject::SetDisplaySize(CGSize size)
{
    std::lock_guard<std::mutex> hold(mGuard);
    mDisplaySize = size;
}

CGRect CVPixelBufferObject::GetCleanRect() const
{
    std::lock_guard<std::mutex> hold(mGuard);
    // The default covers the whole image from the origin, again without the extended pixels.
    return mCleanRect.value_or(CGRectMake(0, 0, static_cast<CGFloat>(mWidth), static_cast<CGFloat>(mHeight)));
}

void CVPixelBufferObject::SetCleanRect(CGRect rect)
{
    std::lock_guard<std::mutex> hold(mGuard);
    mCleanRect = rect;
}

bool CVPixelBufferObject::IsFlipped() const
{
    std::lock_guard<std::mutex> hold(mGuard);
    return mFlipped;
}

void CVPixelBufferObject::SetFlipped(bool flipped)
{
    std::lock_guard<std::mutex> hold(mGuard);
    mFlipped = flipped;
}

// The value is returned without an extra retain, so a caller that keeps it beyond the next change
// of this key must retain it. A missing key gives null and mode 0.
CFTypeRef CVPixelBufferObject::GetAttachment(CFStringRef key, uint32_t* mode) const
{
    std::lock_guard<std::mutex> hold(mGuard);
    if (!mAttachments) {
        if (mode)
            *mode = 0;
        return nullptr;
    }
    const void* value = CFDictionaryGetValue(mAttachments, key);
    if (mode) {
        int32_t stored = 0;
        // Both dictionaries are created together, so the modes exist whenever mAttachments does.
        const void* number = CFDictionaryGetValue(mAttachmentModes, key);
        if (number)
            CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &stored);
        *mode = static_cast<uint32_t>(stored);
    }
    return value;
}

// A null value removes the key. Values and modes live in two dictionaries with the same keys, and
// each change must touch both under one hold of the guard.
void CVPixelBufferObject::SetAttachment(CFStringRef key, CFTypeRef value, uint32_t mode)
{
    if (!key)
        return;
    std::lock_guard<std::mutex> hold(mGuard);
    if (!mAttachments) {
        // Removing from a buffer that never had attachments creates no dictionaries.
        if (!value)
            return;
        mAttachments = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                 &kCFTypeDictionaryValueCallBacks);
        mAttachmentModes = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                     &kCFTypeDictionaryValueCallBacks);
    }
    if (!value) {
        CFDictionaryRemoveValue(mAttachments, key);
        CFDictionaryRemoveValue(mAttachmentModes, key);
        return;
    }
    CFDictionarySetValue(mAttachments, key, value);
    const int32_t stored = static_cast<int32_t>(mode);
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &stored);
    CFDictionarySetValue(mAttachmentModes, key, number);
    // The dictionary holds its own reference through the CFType callbacks, so the one from
    // creation is dropped.
    CFRelease(number);
}

CVReturn CVPixelBufferObject::Lock(uint64_t options)
{
    std::lock_guard<std::mutex> hold(mGuard);
    // Slot 0 counts read-only locks and slot 1 the others. The read-only bit alone picks the slot;
    // other option bits are ignored.
    ++mLocks[(options & kCVPixelBufferLock_ReadOnly) ? 0 : 1];
    return kCVReturnSuccess;
}

CVReturn CVPixelBufferObject::Unlock(uint64_t options)
{
    std::lock_guard<std::mutex> hold(mGuard);
    int32_t& locks = mLocks[(options & kCVPixelBufferLock_ReadOnly) ? 0 : 1];
    // Counts never go below zero. After one read-only lock, an unlock with options 0 finds slot 1
    // empty and fails, and the read-only lock stays held.
    if (locks == 0)
        return kCVReturnInvalidArgument;
    --locks;
    return kCVReturnSuccess;
}

int32_t CVPixelBufferObject::GetLockCount() const
{
    std::lock_guard<std::mutex> hold(mGuard);
    return mLocks[0] + mLocks[1];
}

int32_t CVPixelBufferObject::GetLockCount(uint64_t options) const
{
    std::lock_guard<std::mutex> hold(mGuard);
    return mLocks[(options & kCVPixelBufferLock_ReadOnly) ? 0 : 1];
}

bool CVPixelBufferObject::MayExposePlanes() const
{
    // GetLockCount takes mGuard, which is not recursive, so this must not be called with the guard
    // held.
    return !sStrictLocking.load() || GetLockCount() > 0;
}
