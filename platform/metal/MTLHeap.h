#pragma once

#include "platform/metal/MTLTypes.h"

#include <atomic>
#include <memory>

class MTLBuffer;

// What a heap is made with.
struct MTLHeapDescriptor {
    NSUInteger size = 0;
};

// A block of device memory that buffers are carved from; the GPU object
// keeps one per set of copy resources as their staging memory. The device
// counts its live heaps.
class MTLHeap {
public:
    MTLHeap(NSUInteger size, std::shared_ptr<std::atomic<int64_t>> liveCount);
    ~MTLHeap();
    MTLHeap(const MTLHeap&) = delete;
    MTLHeap& operator=(const MTLHeap&) = delete;

    NSUInteger size() const { return mSize; }
    // Null when the request is larger than the heap.
    std::shared_ptr<MTLBuffer> newBufferWithLength(NSUInteger length, MTLResourceOptions options);

private:
    NSUInteger mSize;
    std::shared_ptr<std::atomic<int64_t>> mLiveCount;
};
