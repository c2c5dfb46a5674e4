#pragma once

#include <cstdint>

// A fixed block of bytes from the C heap with a used size, handed between a
// producer and a consumer through CNoxSharedQueue.
class CNoxSharedQueueBuffer {
public:
    // A failed allocation (or a size of 0 or less) gives no block and capacity 0.
    explicit CNoxSharedQueueBuffer(int32_t capacity);
    virtual ~CNoxSharedQueueBuffer();

    CNoxSharedQueueBuffer(const CNoxSharedQueueBuffer&) = delete;
    CNoxSharedQueueBuffer& operator=(const CNoxSharedQueueBuffer&) = delete;

    virtual void SetUsedSize(int32_t usedSize);
    virtual void* GetData();
    virtual int32_t GetCapacity() const;
    virtual int32_t GetUsedSize() const;

private:
    void* mData = nullptr;
    int32_t mCapacity = 0;
    int32_t mUsedSize = 0;
};
