/*
 * Runs committed command buffers one at a time on a worker thread, or directly on the committing
 * thread in synchronous mode while not paused. Submit puts a buffer in the shared State, Work
 * takes it from the front, and WaitUntilIdle watches the same fields under the same mutex. The
 * worker and each buffer's submit closure hold State by shared_ptr, so a buffer can be committed
 * after its queue is gone.
 */
#include "platform/metal/MTLCommandQueue.h"

#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLValidation.h"

#include <algorithm>
#include <atomic>

namespace {

std::mutex& LiveMutex()
{
    // Never deleted, so queues that go away during program exit can still lock it.
    static std::mutex* const sMutex = new std::mutex();
    return *sMutex;
}

std::vector<std::weak_ptr<MTLCommandQueue::State>>& LiveStates()
{
    static auto* const sStates = new std::vector<std::weak_ptr<MTLCommandQueue::State>>();
    return *sStates;
}

std::atomic<bool> gPaused{false};

} // namespace

void MTLCommandQueue::SetPaused(bool paused)
{
    gPaused.store(paused);
    if (paused)
        return;
    for (const auto& state : GetLiveStates()) {
        // The flag changes outside this mutex, so locking here closes the gap between a worker's
        // test and its sleep, in which the wake would be lost.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->wake.notify_all();
    }
}

void MTLCommandQueue::State::Submit(std::shared_ptr<MTLCommandBuffer> buffer)
{
    if (MTLValidation::IsSynchronous() && !gPaused.load()) {
        buffer->Execute();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!exited) {
            pending.push_back(std::move(buffer));
            wake.notify_one();
            return;
        }
    }
    // Reached once the worker has exited; the lock is already released, so the handlers may commit
    // again.
    buffer->Execute();
}

void MTLCommandQueue::State::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return pending.empty() && !running; });
}

MTLCommandQueue::MTLCommandQueue(std::weak_ptr<MTLDevice> device)
    : mDevice(std::move(device)), mState(std::make_shared<State>())
{
    {
        std::lock_guard<std::mutex> lock(LiveMutex());
        auto& states = LiveStates();
        states.erase(std::remove_if(states.begin(), states.end(), [](const auto& s) { return s.expired(); }),
                     states.end());
        states.push_back(mState);
    }
    mWorker = std::thread(&MTLCommandQueue::Work, mState);
}

MTLCommandQueue::~MTLCommandQueue()
{
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->stopping = true;
        mState->wake.notify_all();
    }
    // The last reference can go inside a completion handler on the worker.
    if (mWorker.get_id() == std::this_thread::get_id())
        mWorker.detach();
    else
        mWorker.join();
}

std::shared_ptr<MTLCommandBuffer> MTLCommandQueue::commandBuffer()
{
    std::shared_ptr<State> state = mState;
    return std::shared_ptr<MTLCommandBuffer>(
        new MTLCommandBuffer([state](std::shared_ptr<MTLCommandBuffer> buffer) { state->Submit(std::move(buffer)); }));
}

std::vector<std::shared_ptr<MTLCommandQueue::State>> MTLCommandQueue::GetLiveStates()
{
    std::vector<std::shared_ptr<State>> live;
    std::lock_guard<std::mutex> lock(LiveMutex());
    for (const auto& weak : LiveStates()) {
        if (auto state = weak.lock())
            live.push_back(std::move(state));
    }
    return live;
}

void MTLCommandQueue::Work(std::shared_ptr<State> state)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        // Stopping overrides the pause, and the loop ends only once pending is empty, so a
        // destroyed queue still drains.
        state->wake.wait(lock, [&] { return (!state->pending.empty() && !gPaused.load()) || state->stopping; });
        if (state->pending.empty()) {
            state->exited = true;
            break;
        }
        std::shared_ptr<MTLCommandBuffer> buffer = std::move(state->pending.front());
        state->pending.pop_front();
        state->running = true;
        lock.unlock();
        buffer->Execute();
        // Dropped while running is still true, so WaitUntilIdle cannot return before this
        // reference is gone.
        buffer.reset();
        lock.lock();
        state->running = false;
        if (state->pending.empty())
            state->idle.notify_all();
    }
    state->idle.notify_all();
}
