#include "portable-core/threads/CNoxSharedQueue.h"

#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxTimeouts.h"

CNoxSharedQueue::CNoxSharedQueue() = default;

CNoxSharedQueue::~CNoxSharedQueue()
{
    Clear();
}

void CNoxSharedQueue::AddBuffer(int size)
{
    AddBufferObject(new CNoxSharedQueueBuffer(size));
}

void CNoxSharedQueue::AddBufferObject(CNoxSharedQueueBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    CNoxThreadMutexLocker locker(mMutex);
    mAll.emplace_back(buffer);
    mFree.push_back(buffer);
    mFreeCondition.Signal();
}

void CNoxSharedQueue::Clear()
{
    CNoxThreadMutexLocker locker(mMutex);
    mFree.clear();
    mFilled.clear();
    mAll.clear();
}

CNoxSharedQueueBuffer* CNoxSharedQueue::TakeFront(std::deque<CNoxSharedQueueBuffer*>& list,
                                                  CNoxThreadCondition& condition, const int64_t* timeoutMs)
{
    // Called with the mutex held exactly once, so the wait releases it fully.
    if (list.empty() && timeoutMs != nullptr && *timeoutMs != 0)
        condition.Wait(&mMutex.mMutex, NoxMillisecondsToWaitNs(*timeoutMs));
    if (list.empty())
        return nullptr;
    CNoxSharedQueueBuffer* buffer = list.front();
    list.pop_front();
    return buffer;
}

CNoxSharedQueueBuffer* CNoxSharedQueue::GetFreeBuffer(const int64_t* timeoutMs)
{
    CNoxThreadMutexLocker locker(mMutex);
    return TakeFront(mFree, mFreeCondition, timeoutMs);
}

CNoxSharedQueueBuffer* CNoxSharedQueue::GetFilledBuffer(const int64_t* timeoutMs)
{
    CNoxThreadMutexLocker locker(mMutex);
    return TakeFront(mFilled, mFilledCondition, timeoutMs);
}

void CNoxSharedQueue::PutFreeBuffer(CNoxSharedQueueBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    CNoxThreadMutexLocker locker(mMutex);
    mFree.push_back(buffer);
    mFreeCondition.Signal();
}

void CNoxSharedQueue::PutFilledBuffer(CNoxSharedQueueBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    CNoxThreadMutexLocker locker(mMutex);
    mFilled.push_back(buffer);
    mFilledCondition.Signal();
}

int CNoxSharedQueue::GetBufferCount()
{
    CNoxThreadMutexLocker locker(mMutex);
    return static_cast<int>(mAll.size());
}

int CNoxSharedQueue::GetFilledCount()
{
    CNoxThreadMutexLocker locker(mMutex);
    return static_cast<int>(mFilled.size());
}

int CNoxSharedQueue::GetFreeCount()
{
    CNoxThreadMutexLocker locker(mMutex);
    return static_cast<int>(mFree.size());
}

void CNoxSharedQueue::ForEachFilledBuffer(FilledBufferCallback callback, void* user)
{
    if (callback == nullptr)
        return;
    CNoxThreadMutexLocker locker(mMutex);
    // A copy, so that a callback that takes or puts buffers does not break the walk.
    const std::deque<CNoxSharedQueueBuffer*> filled = mFilled;
    for (CNoxSharedQueueBuffer* buffer : filled) {
        if (!callback(user, buffer))
            break;
    }
}

bool CNoxSharedQueue::WaitFilled(const int64_t& ms)
{
    CNoxThreadMutexLocker locker(mMutex);
    return mFilledCondition.Wait(&mMutex.mMutex, NoxMillisecondsToWaitNs(ms));
}

void CNoxSharedQueue::SignalFilled()
{
    mFilledCondition.Signal();
}

bool CNoxSharedQueue::WaitFree(const int64_t& ms)
{
    CNoxThreadMutexLocker locker(mMutex);
    return mFreeCondition.Wait(&mMutex.mMutex, NoxMillisecondsToWaitNs(ms));
}

void CNoxSharedQueue::SignalFree()
{
    mFreeCondition.Signal();
}
