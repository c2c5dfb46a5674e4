#include "portable-core/threads/NoxDispatchQueue.h"

#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/NoxThreadFunctions.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct NoxDispatchQueue::Impl {
    explicit Impl(const std::string& queueName) : name(queueName) {}

    static void worker_thread_handler(std::shared_ptr<Impl> self);

    std::string name;
    std::mutex mutex;
    std::vector<std::thread> workers;
    std::deque<std::function<void()>> tasks;
    std::condition_variable condition;
    bool stop = false;
};

void NoxDispatchQueue::Impl::worker_thread_handler(std::shared_ptr<Impl> self)
{
    SetCurrentThreadName(self->name.c_str());
    std::unique_lock<std::mutex> lock(self->mutex);
    for (;;) {
        self->condition.wait(lock, [&] { return self->stop || !self->tasks.empty(); });
        // Stop is tested before every task: a stopping queue starts no further task.
        while (!self->stop && !self->tasks.empty()) {
            std::function<void()> task = std::move(self->tasks.front());
            self->tasks.pop_front();
            lock.unlock();
            try {
                task();
            } catch (...) {
                // A throwing task must not take the process down.
                KTAVAssertionFailed();
            }
            // Destroyed before relocking: its captures may post to this queue
            // or even release the queue itself.
            task = nullptr;
            lock.lock();
        }
        if (self->stop)
            return;
    }
}

NoxDispatchQueue::NoxDispatchQueue(const std::string& name, size_t threadCount)
    : mImpl(std::make_shared<Impl>(name))
{
    try {
        mImpl->workers.reserve(threadCount);
        for (size_t i = 0; i < threadCount; ++i)
            mImpl->workers.emplace_back(&Impl::worker_thread_handler, mImpl);
    } catch (...) {
        {
            std::lock_guard<std::mutex> guard(mImpl->mutex);
            mImpl->stop = true;
        }
        mImpl->condition.notify_all();
        for (std::thread& worker : mImpl->workers)
            worker.join();
        throw;
    }
}

NoxDispatchQueue::~NoxDispatchQueue()
{
    {
        std::lock_guard<std::mutex> guard(mImpl->mutex);
        mImpl->stop = true;
    }
    mImpl->condition.notify_all();
    const std::thread::id self = std::this_thread::get_id();
    for (std::thread& worker : mImpl->workers) {
        // Destroyed from one of its own tasks: that worker cannot join itself;
        // it leaves its loop on return and drops the last reference.
        if (worker.get_id() == self)
            worker.detach();
        else
            worker.join();
    }
}

// One task needs one worker: a post wakes one, and a worker drains the list
// before it waits again, so no task waits while a worker is idle.
void NoxDispatchQueue::dispatch_async(const std::function<void()>& task)
{
    {
        std::lock_guard<std::mutex> guard(mImpl->mutex);
        mImpl->tasks.push_back(task);
    }
    mImpl->condition.notify_one();
}

void NoxDispatchQueue::dispatch_async(std::function<void()>&& task)
{
    {
        std::lock_guard<std::mutex> guard(mImpl->mutex);
        mImpl->tasks.push_back(std::move(task));
    }
    mImpl->condition.notify_one();
}

const std::string& NoxDispatchQueue::GetName() const
{
    return mImpl->name;
}
