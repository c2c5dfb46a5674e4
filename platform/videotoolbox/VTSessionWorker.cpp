/*
 * Runs a session's jobs one at a time on a dedicated thread. Post appends to a queue and Run takes
 * from its front, both under the mutex of a State that worker and thread share. The posted and
 * done counters let WaitIdle tell when the jobs ahead of it have finished.
 */
#include "platform/videotoolbox/VTSessionWorker.h"

#include "platform/videotoolbox/VTTestingState.h"

VTSessionWorker::VTSessionWorker() : mState(std::make_shared<State>())
{
    mThread = std::thread([state = mState] { Run(state); });
}

VTSessionWorker::~VTSessionWorker()
{
    Stop();
}

bool VTSessionWorker::Post(std::function<void()> job)
{
    std::lock_guard<std::mutex> lock(mState->mutex);
    if (mState->stopping)
        return false;
    mState->jobs.push_back(std::move(job));
    ++mState->posted;
    mState->changed.notify_all();
    return true;
}

void VTSessionWorker::WaitIdle()
{
    if (IsWorkerThread())
        return;
    std::unique_lock<std::mutex> lock(mState->mutex);
    // Jobs posted during the wait do not extend it: with 5 posted and 3 done, it ends at 5.
    const uint64_t target = mState->posted;
    mState->changed.wait(lock, [&] { return mState->done >= target; });
}

void VTSessionWorker::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->stopping = true;
        mState->changed.notify_all();
    }
    if (!mThread.joinable())
        return;
    if (IsWorkerThread()) {
        // The session goes from inside one of its own handlers: the jobs
        // still queued would find it gone, so they are dropped.
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->jobs.clear();
        mThread.detach();
    }
    else
        mThread.join();
}

void VTSessionWorker::Run(const std::shared_ptr<State>& state)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
        // Stopping alone does not end the loop; the queue must be empty too, so queued jobs still
        // run.
        if (state->jobs.empty())
            return;
        std::function<void()> job = std::move(state->jobs.front());
        state->jobs.pop_front();
        lock.unlock();
        VTTestingState::Get().WaitAtHandlerGate();
        job();
        // Whatever the job captured is destroyed before the job counts as done, and without the
        // mutex held.
        job = nullptr;
        lock.lock();
        ++state->done;
        state->changed.notify_all();
    }
}
