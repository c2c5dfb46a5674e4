#pragma once

#include "portable-core/threads/CNoxSharedQueueBuffer.h"
#include "portable-core/threads/CNoxThreadCondition.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// A producer-consumer pool of fixed buffers: producers take free buffers, fill
// them and put them on the filled list; consumers take filled buffers and
// give them back as free. The queue owns every buffer added to it.
class CNoxSharedQueue {
public:
    using FilledBufferCallback = bool (*)(void* user, CNoxSharedQueueBuffer* buffer);

    CNoxSharedQueue();
    // Clear: every buffer is deleted, also those still handed out.
    virtual ~CNoxSharedQueue();

    CNoxSharedQueue(const CNoxSharedQueue&) = delete;
    CNoxSharedQueue& operator=(const CNoxSharedQueue&) = delete;

    virtual void AddBuffer(int size);
    // Takes ownership of the buffer and makes it free.
    virtual void AddBufferObject(CNoxSharedQueueBuffer* buffer);
    virtual void Clear();
    // The oldest free (filled) buffer; when there is none and *timeoutMs is
    // not 0, waits once (negative: without limit). Null when still none.
    virtual CNoxSharedQueueBuffer* GetFreeBuffer(const int64_t* timeoutMs);
    virtual void PutFreeBuffer(CNoxSharedQueueBuffer* buffer);
    virtual CNoxSharedQueueBuffer* GetFilledBuffer(const int64_t* timeoutMs);
    virtual void PutFilledBuffer(CNoxSharedQueueBuffer* buffer);
    virtual int GetBufferCount();
    virtual int GetFilledCount();
    virtual int GetFreeCount();
    // Walks the filled buffers from the oldest until the callback returns false.
    virtual void ForEachFilledBuffer(FilledBufferCallback callback, void* user);
    // Same time-out rule as CNoxThreadSafeObject::Wait.
    virtual bool WaitFilled(const int64_t& ms);
    virtual void SignalFilled();
    virtual bool WaitFree(const int64_t& ms);
    virtual void SignalFree();

private:
    CNoxSharedQueueBuffer* TakeFront(std::deque<CNoxSharedQueueBuffer*>& list, CNoxThreadCondition& condition,
                                     const int64_t* timeoutMs);

    std::vector<std::unique_ptr<CNoxSharedQueueBuffer>> mAll;
    std::deque<CNoxSharedQueueBuffer*> mFree;
    std::deque<CNoxSharedQueueBuffer*> mFilled;
    CNoxThreadMutex mMutex{true};
    CNoxThreadCondition mFilledCondition;
    CNoxThreadCondition mFreeCondition;
};
