/*
 * Keeps a shared count of live heaps, raised in the constructor and lowered in the destructor, and
 * makes buffers no longer than the heap's size.
 */
#include "platform/metal/MTLHeap.h"

#include "platform/metal/MTLBuffer.h"

MTLHeap::MTLHeap(NSUInteger size, std::shared_ptr<std::atomic<int64_t>> liveCount)
    : mSize(size), mLiveCount(std::move(liveCount))
{
    if (mLiveCount)
        mLiveCount->fetch_add(1, std::memory_order_relaxed);
}

MTLHeap::~MTLHeap()
{
    if (mLiveCount)
        mLiveCount->fetch_sub(1, std::memory_order_relaxed);
}

std::shared_ptr<MTLBuffer> MTLHeap::newBufferWithLength(NSUInteger length, MTLResourceOptions)
{
    if (length > mSize)
        return nullptr;
    return std::make_shared<MTLBuffer>(nullptr, length);
}
