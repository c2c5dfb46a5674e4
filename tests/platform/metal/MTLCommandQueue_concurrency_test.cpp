/*
 * Checks the order and the threads in which a command queue runs its buffers, and what becomes of
 * committed work when the queue goes away. Recorded makes a buffer whose command, drawable and
 * completion handler each write to a shared EventLog, and the tests compare that log. The shutdown
 * tests cover release with work pending, release from the queue's own handler, and commit after
 * release.
 */
#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLDrawable.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records the order of events from every thread.
class EventLog {
public:
    void Add(const std::string& event)
    {
        // Both vectors grow under one lock, so an event and its thread share an index.
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back(event);
        mThreads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Returns a copy, so the caller can read it while other threads go on adding.
        return mEvents;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreads;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mEvents;
    std::vector<std::thread::id> mThreads;
};

class LoggingDrawable : public MTLDrawable {
public:
    LoggingDrawable(EventLog& log, std::string name) : mLog(log), mName(std::move(name)) {}
    void present() override { mLog.Add("present " + mName); }

private:
    // Held by reference: the log must outlive the buffers that present this drawable.
    EventLog& mLog;
    std::string mName;
};

// A run of the buffer logs "run", "present" and "done" with its name, in that order.
std::shared_ptr<MTLCommandBuffer> Recorded(MTLCommandQueue& queue, EventLog& log, const std::string& name)
{
    auto buffer = queue.commandBuffer();
    buffer->AppendCommand([&log, name] { log.Add("run " + name); });
    buffer->presentDrawable(std::make_shared<LoggingDrawable>(log, name));
    buffer->addCompletedHandler([&log, name](const std::shared_ptr<MTLCommandBuffer>&) { log.Add("done " + name); });
    return buffer;
}

TEST(MTLCommandQueueTest, RunsBuffersInCommitOrderOnItsWorkerAndThenCallsTheirHandlers)
{
    auto device = std::make_shared<MTLDevice>("test", 1, false);
    auto queue = device->newCommandQueue();
    EventLog log;
    auto first = Recorded(*queue, log, "1");
    auto second = Recorded(*queue, log, "2");
    first->commit();
    second->commit();
    second->waitUntilCompleted();
    // The last event comes from a completion handler, so the test also waits for idle before it
    // reads the log.
    MTLSoftwareGPUTesting::WaitUntilIdle();
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"run 1", "present 1", "done 1", "run 2", "present 2", "done 2"}));
    for (const auto& id : log.Threads())
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(first->status(), MTLCommandBufferStatusCompleted);
}

TEST(MTLCommandQueueTest, DestroyingTheQueueFinishesWhatWasCommitted)
{
    auto device = std::make_shared<MTLDevice>("test", 1, false);
    const auto before = MTLCommandQueue::GetLiveStates();
    auto queue = device->newCommandQueue();
    std::shared_ptr<MTLCommandQueue::State> state;
    // The new queue's state is the one that was not live before. Other queues may still be alive,
    // so its position in the list says nothing.
    for (const auto& live : MTLCommandQueue::GetLiveStates())
        if (std::find(before.begin(), before.end(), live) == before.end())
            state = live;
    ASSERT_TRUE(state);

    // The first buffer runs until the queue is being destroyed; the second
    // is still waiting then.
    EventLog log;
    auto blocker = queue->commandBuffer();
    // Holds the worker until destruction sets stopping, so the second buffer is certain to be
    // still queued. The captured pointer keeps the state alive meanwhile.
    blocker->AppendCommand([state] {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->wake.wait(lock, [&] { return state->stopping; });
    });
    blocker->commit();
    Recorded(*queue, log, "later")->commit();
    // Returns after the pending work is done: the log is read next with no further wait.
    queue.reset();
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"run later", "present later", "done later"}));
}

TEST(MTLCommandQueueTest, AQueueReleasedInsideItsOwnHandlerDoesNotWaitForItself)
{
    auto device = std::make_shared<MTLDevice>("test", 1, false);
    auto queue = device->newCommandQueue();
    auto buffer = queue->commandBuffer();
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    // The handler holds the last reference to the queue.
    buffer->addCompletedHandler([held = queue, &mutex, &changed, &released](const std::shared_ptr<MTLCommandBuffer>&) mutable {
        // Destroys the queue on the thread that runs its handlers, where waiting for that thread
        // to end would hang.
        held.reset();
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        // Notifying under the lock keeps the test from waking and destroying the condition
        // variable during this call.
        changed.notify_all();
    });
    queue.reset();
    buffer->commit();
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a handler that finished before the wait began.
    changed.wait(lock, [&] { return released; });
    EXPECT_TRUE(released);
}

TEST(MTLCommandQueueTest, ABufferCommittedAfterItsQueueIsGoneRunsOnTheCaller)
{
    auto device = std::make_shared<MTLDevice>("test", 1, false);
    auto queue = device->newCommandQueue();
    EventLog log;
    auto buffer = Recorded(*queue, log, "late");
    // With no worker left, commit runs the buffer before it returns, so the status is checked
    // without waiting.
    queue.reset();
    buffer->commit();
    EXPECT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
    EXPECT_EQ(log.Threads().front(), std::this_thread::get_id());
}

} // namespace
