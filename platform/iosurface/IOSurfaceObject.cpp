/*
 * Makes the memory block behind an IOSurface and counts the locks held on it. Make checks the
 * planes against the block before anything is allocated, then hands out a fully filled surface or
 * null, so other code never meets a half-built one. Locking is bookkeeping only: it neither blocks
 * nor guards the bytes. The allocation limit and the lock result are process-wide atomics that the
 * test controls set and that Make and Lock read on each call.
 */
#include "platform/iosurface/IOSurfaceObject.h"

#include "platform/iosurface/testing/IOSurfaceTesting.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<size_t> sAllocationLimit{IOSurfaceTesting::kDefaultAllocationLimit};
std::atomic<IOReturn> sLockResult{kIOReturnSuccess};

}  // namespace

void IOSurfaceTesting::SetLockResult(IOReturn result)
{
    sLockResult.store(result);
}

// A null surface counts as holding no locks.
int32_t IOSurfaceTesting::GetLockCount(IOSurfaceRef surface)
{
    return surface ? surface->GetLockCount() : 0;
}

void IOSurfaceTesting::SetAllocationLimit(size_t bytes)
{
    sAllocationLimit.store(bytes);
}

size_t IOSurfaceTesting::GetAllocationLimit()
{
    return sAllocationLimit.load();
}

IOSurfaceObject* IOSurfaceObject::Make(size_t allocSize, size_t width, size_t height, uint32_t pixelFormat,
                                       size_t bytesPerRow, std::vector<Plane> planes)
{
    // The limit is read at this moment, so lowering it later leaves existing surfaces alone.
    if (allocSize == 0 || allocSize > sAllocationLimit.load())
        return nullptr;
    // With allocSize 100, a plane at offset 40 of 6 rows of 10 bytes passes: 10 is at most 100 / 6
    // = 16, and 60 is at most 100 - 40. At offset 41 it is refused. Height 0 is refused first,
    // because the division needs it nonzero.
    for (const Plane& plane : planes) {
        // Each product and sum is checked against the size before it could wrap.
        if (plane.offset > allocSize || plane.height == 0 || plane.bytesPerRow > allocSize / plane.height ||
            plane.bytesPerRow * plane.height > allocSize - plane.offset)
            return nullptr;
    }
    auto* surface = new IOSurfaceObject();
    // 64-byte aligned like the platform's; the size is exact, so a read past
    // the last plane leaves the block.
    void* bytes = nullptr;
    // A failed call need not leave the pointer null, so it is reset for the check below.
    if (posix_memalign(&bytes, 64, allocSize) != 0)
        bytes = nullptr;
    surface->mBytes = static_cast<uint8_t*>(bytes);
    if (!surface->mBytes) {
        // The destructor frees a null block here, which does nothing.
        delete surface;
        return nullptr;
    }
    std::memset(surface->mBytes, 0, allocSize);
    surface->mAllocSize = allocSize;
    surface->mWidth = width;
    surface->mHeight = height;
    surface->mPixelFormat = pixelFormat;
    surface->mBytesPerRow = bytesPerRow;
    surface->mPlanes = std::move(planes);
    return surface;
}

IOSurfaceObject::~IOSurfaceObject()
{
    std::free(mBytes);
}

CFTypeID IOSurfaceObject::GetTypeID() const
{
    return IOSurfaceGetTypeID();
}

IOReturn IOSurfaceObject::Lock(IOSurfaceLockOptions options)
{
    // An injected failure returns before the count changes, so the caller owes no unlock for it.
    const IOReturn injected = sLockResult.load();
    if (injected != kIOReturnSuccess)
        return injected;
    std::lock_guard<std::mutex> hold(mLockGuard);
    // The mask keeps the index within the four counters: 0 for no option, 1 read-only, 2
    // avoid-sync, 3 both. Higher option bits are ignored.
    ++mLocks[options & 3];
    return kIOReturnSuccess;
}

IOReturn IOSurfaceObject::Unlock(IOSurfaceLockOptions options)
{
    std::lock_guard<std::mutex> hold(mLockGuard);
    // A lock taken with option 1 and released with option 0 ends here, as counter 0 is still
    // empty; the check also keeps the counters from going negative.
    if (mLocks[options & 3] == 0)
        return kIOReturnNotLocked;
    --mLocks[options & 3];
    return kIOReturnSuccess;
}

int32_t IOSurfaceObject::GetLockCount() const
{
    std::lock_guard<std::mutex> hold(mLockGuard);
    return mLocks[0] + mLocks[1] + mLocks[2] + mLocks[3];
}
