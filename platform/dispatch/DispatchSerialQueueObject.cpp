/*
 * Callers put blocks into a map sorted by due time and submission number, and a detached worker
 * takes them from its front. One mutex guards the map, the closing flag and the worker's id, and
 * is let go while a block runs.
 */
#include "platform/dispatch/DispatchSerialQueueObject.h"

#include "platform/corefoundation/CFPlatformClock.h"

#include <chrono>

DispatchSerialQueueObject::DispatchSerialQueueObject(std::string label) : mLabel(std::move(label))
{
    std::thread worker([this] { Run(); });
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWorkerId = worker.get_id();
    }
    worker.detach();
}

void DispatchSerialQueueObject::Submit(dispatch_time_t due, dispatch_block_t block)
{
    if (!block || due == DISPATCH_TIME_FOREVER)
        return;
    // Notified under the lock: the worker may end the queue as soon as it
    // can take the lock again.
    std::lock_guard<std::mutex> lock(mMutex);
    mBlocks.emplace(std::make_pair(due, mNextNumber++), std::move(block));
    mChanged.notify_one();
}

void DispatchSerialQueueObject::Retain()
{
    mReferences.fetch_add(1);
}

void DispatchSerialQueueObject::Release()
{
    // fetch_sub gives the count before the decrement, so 1 marks the last reference.
    if (mReferences.fetch_sub(1) != 1)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mClosing = true;
    mChanged.notify_one();
}

bool DispatchSerialQueueObject::IsCurrent() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return std::this_thread::get_id() == mWorkerId;
}

void DispatchSerialQueueObject::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        if (mBlocks.empty()) {
            // Closing is looked at only once the map is empty, so delayed blocks are still waited
            // for and run.
            if (mClosing)
                break;
            mChanged.wait(lock);
            continue;
        }
        const dispatch_time_t due = mBlocks.begin()->first.first;
        const uint64_t now = CFPlatformClock::NowNanoseconds();
        if (due > now) {
            // An earlier block or a closing request can end this wait, so the front is read again.
            mChanged.wait_for(lock, std::chrono::nanoseconds(due - now));
            continue;
        }
        dispatch_block_t block = std::move(mBlocks.begin()->second);
        mBlocks.erase(mBlocks.begin());
        lock.unlock();
        block();
        // Captures are destroyed before relocking, since their destructors may call Submit or
        // Release, which take the same mutex.
        block = nullptr;
        lock.lock();
    }
    lock.unlock();
    delete this;
}
