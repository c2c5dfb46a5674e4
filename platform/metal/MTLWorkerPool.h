#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The software GPU's workers: one thread fewer than the host has hardware
// threads, started once and kept. A job's items are taken one at a time by
// the thread that runs the job and by any worker free to help, so a loaded
// host slows a job down without stalling it on a worker that has no CPU;
// jobs from several threads at once share the workers.
class MTLWorkerPool {
public:
    static MTLWorkerPool& GetInstance();

    // Runs body(i) for every i < count, each once, on this thread and on
    // free workers; returns when all have run.
    template <class Body>
    void Run(size_t count, Body&& body)
    {
        auto call = [](void* context, size_t item) { (*static_cast<Body*>(context))(item); };
        RunJob(count, call, &body);
    }

    size_t GetWorkerCount() const { return mThreads.size(); }

private:
    struct Job {
        void (*call)(void* context, size_t item);
        void* context;
        size_t count;
        std::atomic<size_t> next{0};
        size_t helpers = 0;  // workers inside the job, under the pool's mutex
    };

    MTLWorkerPool();
    void RunJob(size_t count, void (*call)(void*, size_t), void* context);
    static void RunItems(Job& job);
    void Work();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mLeft;
    std::deque<Job*> mJobs;
    std::vector<std::thread> mThreads;
};
