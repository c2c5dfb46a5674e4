/*
 * Splits a job's items between the calling thread and detached workers. RunJob queues a pointer to
 * its job, wakes helpers and takes items itself, while Work joins the front job. The mutex guards
 * the queue and helper counts; items are claimed through an atomic.
 */
#include "platform/metal/MTLWorkerPool.h"

#include <algorithm>

MTLWorkerPool& MTLWorkerPool::GetInstance()
{
    // Never destroyed: its workers wait for work until the process ends.
    static MTLWorkerPool* const sPool = new MTLWorkerPool();
    return *sPool;
}

MTLWorkerPool::MTLWorkerPool()
{
    const unsigned hardware = std::thread::hardware_concurrency();
    // Starts at 1 because the caller works too: 8 hardware threads give 7 workers, and an unknown
    // count, reported as 0, gives none.
    for (unsigned i = 1; i < hardware; ++i)
        mThreads.emplace_back([this] { Work(); });
    for (std::thread& thread : mThreads)
        thread.detach();
}

void MTLWorkerPool::RunItems(Job& job)
{
    for (size_t item = job.next.fetch_add(1); item < job.count; item = job.next.fetch_add(1))
        job.call(job.context, item);
}

void MTLWorkerPool::RunJob(size_t count, void (*call)(void*, size_t), void* context)
{
    if (count == 0)
        return;
    Job job;
    job.call = call;
    job.context = context;
    job.count = count;
    if (count > 1 && !mThreads.empty()) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mJobs.push_back(&job);
        }
        if (count - 1 >= mThreads.size())
            mWake.notify_all();
        else
            for (size_t i = 0; i + 1 < count; ++i)
                mWake.notify_one();
    }
    RunItems(job);
    // Every item is taken; wait for the workers still running theirs.
    std::unique_lock<std::mutex> lock(mMutex);
    // The job lives on this stack, so it must leave the queue and lose its helpers before the
    // return; a worker may have popped it already.
    const auto it = std::find(mJobs.begin(), mJobs.end(), &job);
    if (it != mJobs.end())
        mJobs.erase(it);
    mLeft.wait(lock, [&job] { return job.helpers == 0; });
}

void MTLWorkerPool::Work()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return !mJobs.empty(); });
        Job& job = *mJobs.front();
        if (job.next.load() >= job.count) {
            // Nothing left to take: its owner finishes it.
            mJobs.pop_front();
            continue;
        }
        // Counted before unlocking, or the owner could see 0 and return while this worker still
        // uses the job.
        ++job.helpers;
        lock.unlock();
        RunItems(job);
        lock.lock();
        if (--job.helpers == 0)
            mLeft.notify_all();
    }
}
