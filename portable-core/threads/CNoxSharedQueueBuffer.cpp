/*
 * Owns one malloc block for its whole life and keeps the capacity and the used size beside it.
 */
#include "portable-core/threads/CNoxSharedQueueBuffer.h"

#include <cstdlib>

CNoxSharedQueueBuffer::CNoxSharedQueueBuffer(int32_t capacity)
{
    if (capacity > 0)
        mData = std::malloc(static_cast<size_t>(capacity));
    if (mData != nullptr)
        mCapacity = capacity;
}

CNoxSharedQueueBuffer::~CNoxSharedQueueBuffer()
{
    // free accepts null, so an object that got no block needs no check here.
    std::free(mData);
}

void CNoxSharedQueueBuffer::SetUsedSize(int32_t usedSize)
{
    mUsedSize = usedSize;
}

void* CNoxSharedQueueBuffer::GetData()
{
    return mData;
}

int32_t CNoxSharedQueueBuffer::GetCapacity() const
{
    return mCapacity;
}

int32_t CNoxSharedQueueBuffer::GetUsedSize() const
{
    return mUsedSize;
}
