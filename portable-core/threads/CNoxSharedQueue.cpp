/*
 * Moves buffer pointers between two locked lists: a taker pops the oldest entry of the free or the
 * filled list, and a put appends one and wakes a waiter if there is one. Popping, spinning,
 * waiting and appending live in List, and most of the queue's methods forward to it. Ownership
 * stays in mAll throughout, so a buffer that is handed out is in neither list but still belongs to
 * the queue.
 */
#include "portable-core/threads/CNoxSharedQueue.h"

#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxSpinBriefly.h"
#include "portable-core/threads/NoxTimeouts.h"

CNoxSharedQueue::CNoxSharedQueue() = default;

CNoxSharedQueue::~CNoxSharedQueue()
{
    Clear();
}

CNoxSharedQueueBuffer* CNoxSharedQueue::List::PopFront()
{
    if (buffers.empty())
        return nullptr;
    CNoxSharedQueueBuffer* buffer = buffers.front();
    buffers.pop_front();
    // Relaxed order is enough: a spinning taker uses the count as a hint and looks at the list
    // again under the mutex.
    count.store(buffers.size(), std::memory_order_relaxed);
    return buffer;
}

CNoxSharedQueueBuffer* CNoxSharedQueue::List::TakeFront(const int64_t* timeoutMs)
{
    // A null time-out and one of 0 both mean a single look without waiting.
    const bool mayWait = timeoutMs != nullptr && *timeoutMs != 0;
    {
        CNoxThreadMutexLocker locker(mutex);
        if (CNoxSharedQueueBuffer* buffer = PopFront())
            return buffer;
        if (!mayWait)
            return nullptr;
    }
    // Spins with the mutex released, since a put needs it to add a buffer.
    NoxSpinBriefly([this] { return count.load(std::memory_order_relaxed) != 0; });
    CNoxThreadMutexLocker locker(mutex);
    // Another taker may have won the buffer seen while spinning. Checking and counting in under
    // one lock means that a put is either seen here or sees this waiter and signals.
    if (buffers.empty()) {
        ++waiters;
        condition.Wait(&mutex.mMutex, NoxMillisecondsToWaitNs(*timeoutMs));
        --waiters;
    }
    // The list decides, not the result of the wait: a buffer put just as the time ran out is still
    // taken.
    return PopFront();
}

void CNoxSharedQueue::List::PutBack(CNoxSharedQueueBuffer* buffer)
{
    bool wake = false;
    {
        CNoxThreadMutexLocker locker(mutex);
        buffers.push_back(buffer);
        count.store(buffers.size(), std::memory_order_relaxed);
        wake = waiters > 0;
    }
    // After the unlock, so that the woken taker does not find the lock held.
    // A waiter that gave up meanwhile finds the buffer itself; the signal then
    // goes to the next waiter or to none.
    if (wake)
        condition.Signal();
}

bool CNoxSharedQueue::List::Wait(const int64_t& ms)
{
    CNoxThreadMutexLocker locker(mutex);
    // Counted like a waiting taker, so that PutBack signals for this caller too.
    ++waiters;
    const bool signalled = condition.Wait(&mutex.mMutex, NoxMillisecondsToWaitNs(ms));
    --waiters;
    return signalled;
}

int CNoxSharedQueue::List::GetCount()
{
    CNoxThreadMutexLocker locker(mutex);
    return static_cast<int>(buffers.size());
}

void CNoxSharedQueue::AddBuffer(int size)
{
    AddBufferObject(new CNoxSharedQueueBuffer(size));
}

void CNoxSharedQueue::AddBufferObject(CNoxSharedQueueBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // This one lock covers mAll as well as the free list. PutBack cannot do the rest from here, as
    // it would lock the same non-recursive mutex again.
    CNoxThreadMutexLocker locker(mFree.mutex);
    mAll.emplace_back(buffer);
    mFree.buffers.push_back(buffer);
    mFree.count.store(mFree.buffers.size(), std::memory_order_relaxed);
    if (mFree.waiters > 0)
        mFree.condition.Signal();
}

void CNoxSharedQueue::Clear()
{
    CNoxThreadMutexLocker freeLocker(mFree.mutex);
    CNoxThreadMutexLocker filledLocker(mFilled.mutex);
    // The lists go before mAll deletes the buffers they point to, with both locks held so that no
    // taker pops a pointer in between.
    mFree.buffers.clear();
    mFilled.buffers.clear();
    mFree.count.store(0, std::memory_order_relaxed);
    mFilled.count.store(0, std::memory_order_relaxed);
    mAll.clear();
}

CNoxSharedQueueBuffer* CNoxSharedQueue::GetFreeBuffer(const int64_t* timeoutMs)
{
    return mFree.TakeFront(timeoutMs);
}

CNoxSharedQueueBuffer* CNoxSharedQueue::GetFilledBuffer(const int64_t* timeoutMs)
{
    return mFilled.TakeFront(timeoutMs);
}

void CNoxSharedQueue::PutFreeBuffer(CNoxSharedQueueBuffer* buffer)
{
    if (buffer != nullptr)
        mFree.PutBack(buffer);
}

void CNoxSharedQueue::PutFilledBuffer(CNoxSharedQueueBuffer* buffer)
{
    if (buffer != nullptr)
        mFilled.PutBack(buffer);
}

int CNoxSharedQueue::GetBufferCount()
{
    CNoxThreadMutexLocker locker(mFree.mutex);
    // Includes buffers handed out: with 4 added, 1 free and 2 filled, this still gives 4.
    return static_cast<int>(mAll.size());
}

int CNoxSharedQueue::GetFilledCount()
{
    return mFilled.GetCount();
}

int CNoxSharedQueue::GetFreeCount()
{
    return mFree.GetCount();
}

void CNoxSharedQueue::ForEachFilledBuffer(FilledBufferCallback callback, void* user)
{
    if (callback == nullptr)
        return;
    std::deque<CNoxSharedQueueBuffer*> filled;
    {
        CNoxThreadMutexLocker locker(mFilled.mutex);
        // Copies the pointers, not the buffers. The callback runs unlocked because the mutex is
        // not recursive: a call such as GetFilledCount from it would otherwise deadlock.
        filled = mFilled.buffers;
    }
    for (CNoxSharedQueueBuffer* buffer : filled) {
        if (!callback(user, buffer))
            break;
    }
}

bool CNoxSharedQueue::WaitFilled(const int64_t& ms)
{
    return mFilled.Wait(ms);
}

void CNoxSharedQueue::SignalFilled()
{
    mFilled.condition.Signal();
}

bool CNoxSharedQueue::WaitFree(const int64_t& ms)
{
    return mFree.Wait(ms);
}

void CNoxSharedQueue::SignalFree()
{
    mFree.condition.Signal();
}
