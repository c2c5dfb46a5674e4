#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The thread of a session on which its encoder or decoder works and its
// output handlers run, one job after another in submission order.
class VTSessionWorker {
public:
    VTSessionWorker();
    // Stops the thread (finishing the queued jobs first).
    ~VTSessionWorker();
    VTSessionWorker(const VTSessionWorker&) = delete;
    VTSessionWorker& operator=(const VTSessionWorker&) = delete;

    // False once stopped.
    bool Post(std::function<void()> job);
    // Returns when every job posted before the call has run. Called on the
    // worker itself it returns at once.
    void WaitIdle();
    // Runs the queued jobs, then ends the thread. Called on the worker
    // itself (a handler dropping the last reference) the thread ends after
    // the current job on its own.
    void Stop();
    bool IsWorkerThread() const { return std::this_thread::get_id() == mThread.get_id(); }

private:
    // Shared with the thread, so that a thread left to end on its own never
    // touches a worker that is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> jobs;
        uint64_t posted = 0;
        uint64_t done = 0;
        bool stopping = false;
    };
    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> mState;
    std::thread mThread;
};
