#pragma once

#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/CVPixelBufferPool.h"

#include <cstddef>
#include <cstdint>

// Test controls of the pixel buffers and pools.
class CVPixelBufferTesting {
public:
    // Rows of new buffers are rounded up to this many bytes (1: exact).
    static void SetRowAlignment(size_t bytes);
    static size_t GetRowAlignment();
    static constexpr size_t kDefaultRowAlignment = 64;
    // Base addresses only while locked.
    static void SetStrictLocking(bool strict);
    // Locks held with any options, or with exactly these options.
    static int32_t GetLockCount(CVPixelBufferRef buffer);
    static int32_t GetLockCount(CVPixelBufferRef buffer, CVOptionFlags options);
    // Buffers (and surfaces) larger than this are refused.
    static void SetAllocationLimit(size_t bytes);

    // What a buffer reports, whatever it was made with.
    static void SetExtendedPixels(CVPixelBufferRef buffer, size_t left, size_t right, size_t top, size_t bottom);
    static void SetDisplaySize(CVPixelBufferRef buffer, double width, double height);
    static void SetCleanRect(CVPixelBufferRef buffer, double x, double y, double width, double height);
    static void SetFlipped(CVPixelBufferRef buffer, bool flipped);

    // At most this many buffers of the pool live at once (negative: no limit).
    static void SetPoolMaximumCount(CVPixelBufferPoolRef pool, int32_t count);
    // Blocks made by the pool so far; reused blocks are not counted again.
    static int32_t GetPoolAllocationCount(CVPixelBufferPoolRef pool);
    static int32_t GetPoolLiveCount(CVPixelBufferPoolRef pool);
};
