#pragma once

#include "portable-core/threads/CNoxSharedQueueBuffer.h"
#include "portable-core/threads/CNoxThreadCondition.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// A producer-consumer pool of fixed buffers: producers take free buffers, fill
// them and put them on the filled list; consumers take filled buffers and
// give them back as free. The queue owns every buffer added to it.
//
// Each list has its own mutex and condition, so a producer and a consumer
// meet only on the list they hand a buffer over; a put signals only when
// someone waits on that list, and a taker that finds its list empty spins a
// moment for a put before it waits.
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
    // Walks the filled buffers from the oldest until the callback returns
    // false; the callback sees a copy of the list and may use the queue.
    virtual void ForEachFilledBuffer(FilledBufferCallback callback, void* user);
    // Same time-out rule as CNoxThreadSafeObject::Wait, on the list's mutex.
    virtual bool WaitFilled(const int64_t& ms);
    virtual void SignalFilled();
    virtual bool WaitFree(const int64_t& ms);
    virtual void SignalFree();

private:
    // One list with its lock, its condition and the number of its waiters.
    struct List {
        std::deque<CNoxSharedQueueBuffer*> buffers;
        // buffers.size(), for takers spinning without the lock.
        std::atomic<size_t> count{0};
        CNoxThreadMutex mutex{false};
        CNoxThreadCondition condition;
        int waiters = 0;

        CNoxSharedQueueBuffer* TakeFront(const int64_t* timeoutMs);
        // Under mutex.
        CNoxSharedQueueBuffer* PopFront();
        void PutBack(CNoxSharedQueueBuffer* buffer);
        bool Wait(const int64_t& ms);
        int GetCount();
    };

    // Under mFree's mutex, which Clear takes before mFilled's.
    std::vector<std::unique_ptr<CNoxSharedQueueBuffer>> mAll;
    List mFree;
    List mFilled;
};
