#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class MTLCommandBuffer;
class MTLDevice;

// A queue of one device. Committed command buffers run in commit order on
// the queue's own worker thread, which also calls their completion
// handlers. Destroying the queue lets the worker finish what was committed.
class MTLCommandQueue {
public:
    explicit MTLCommandQueue(std::weak_ptr<MTLDevice> device);
    ~MTLCommandQueue();
    MTLCommandQueue(const MTLCommandQueue&) = delete;
    MTLCommandQueue& operator=(const MTLCommandQueue&) = delete;

    std::shared_ptr<MTLCommandBuffer> commandBuffer();
    std::shared_ptr<MTLDevice> device() const { return mDevice.lock(); }

    // What the worker and the command buffers share; it outlives the queue
    // object while either still needs it.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<std::shared_ptr<MTLCommandBuffer>> pending;
        bool running = false;
        bool stopping = false;
        bool exited = false;

        // Queues a committed buffer; runs it on the caller's thread when
        // the worker has gone.
        void Submit(std::shared_ptr<MTLCommandBuffer> buffer);
        // Blocks until nothing is pending or running.
        void WaitUntilIdle();
    };

    // Every queue's state that is still alive, for the idle wait of tests.
    static std::vector<std::shared_ptr<State>> GetLiveStates();
    // While paused, workers run nothing (a queue that goes away still
    // finishes its work); releasing wakes every live worker.
    static void SetPaused(bool paused);

private:
    static void Work(std::shared_ptr<State> state);

    std::weak_ptr<MTLDevice> mDevice;
    std::shared_ptr<State> mState;
    std::thread mWorker;
};
