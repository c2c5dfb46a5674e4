#include "portable-core/threads/NoxDispatchTimer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct NoxDispatchTimer::Impl {
    Impl(const std::shared_ptr<NoxDispatching>& q, std::function<void()> h, bool r, float seconds)
        : queue(q), handler(std::move(h)), repeat(r), interval(seconds)
    {
    }

    static void dispatch_thread_handler(const std::shared_ptr<Impl>& self);
    void WakeUp();
    bool WaitInterval(const float& seconds);

    std::shared_ptr<NoxDispatching> queue;
    std::function<void()> handler;
    bool repeat;
    float interval;
    std::unique_ptr<std::thread> thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::condition_variable wakeCondition;
    std::mutex wakeMutex;
    bool wakeUp = false;
};

void NoxDispatchTimer::Impl::WakeUp()
{
    {
        std::lock_guard<std::mutex> guard(wakeMutex);
        wakeUp = true;
    }
    wakeCondition.notify_all();
}

bool NoxDispatchTimer::Impl::WaitInterval(const float& seconds)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(wakeMutex);
    // The interval in single-precision nanoseconds, kept within a range that
    // converts safely (a negative or NaN interval waits not at all).
    float ns = seconds * 1e9f;
    if (!(ns > 0.0f))
        ns = 0.0f;
    if (ns > 1e17f)
        ns = 1e17f;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::ceil<Clock::duration>(std::chrono::duration<float, std::nano>(ns));
    while (!wakeUp) {
        if (Clock::now() < deadline)
            wakeCondition.wait_until(lock, deadline);
        if (Clock::now() >= deadline)
            break;
    }
    return !wakeUp;
}

void NoxDispatchTimer::Impl::dispatch_thread_handler(const std::shared_ptr<Impl>& self)
{
    self->running.store(true);
    while (!self->stop.load()) {
        self->WaitInterval(self->interval);
        self->queue->dispatch_async([state = self] {
            if (!state->stop.load())
                state->handler();
        });
        if (!self->repeat)
            break;
    }
    self->running.store(false);
}

NoxDispatchTimer::NoxDispatchTimer(const std::shared_ptr<NoxDispatching>& queue, std::function<void()> handler,
                                   bool repeat, bool start, float intervalSeconds)
    : mImpl(std::make_shared<Impl>(queue, std::move(handler), repeat, intervalSeconds))
{
    if (start)
        Start();
}

NoxDispatchTimer::~NoxDispatchTimer()
{
    Stop();
}

void NoxDispatchTimer::Start()
{
    if (mImpl->thread)
        Stop();
    mImpl->stop.store(false);
    mImpl->running.store(false);
    {
        std::lock_guard<std::mutex> guard(mImpl->wakeMutex);
        mImpl->wakeUp = false;
    }
    // The thread holds a reference of its own: a posted task may outlive us.
    mImpl->thread = std::make_unique<std::thread>([state = mImpl] { Impl::dispatch_thread_handler(state); });
}

void NoxDispatchTimer::Stop()
{
    if (!mImpl->thread)
        return;
    mImpl->stop.store(true);
    mImpl->WakeUp();
    mImpl->thread->join();
    mImpl->thread.reset();
}

bool NoxDispatchTimer::IsRunning() const
{
    return mImpl->running.load();
}
