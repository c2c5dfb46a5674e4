/*
 * Runs timers against a one-worker queue that counts what is posted to it. A timer's own thread
 * posts a task at each interval and the queue's worker runs the handler, so the number of posts
 * and the number of handler calls are checked separately. Draining the queue before a final check
 * makes sure that a task posted earlier has had its chance to run.
 */
#include "portable-core/threads/NoxDispatchQueue.h"
#include "portable-core/threads/NoxDispatchTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "tests/support/TestWaitUntil.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kGenerous = 60s;

// A one-worker queue that counts the posts it receives.
class CountingQueue : public NoxDispatching {
public:
    CountingQueue() : mQueue("timer-test", 1) {}
    void dispatch_async(const std::function<void()>& task) override
    {
        // Counted before the task is passed on, so a handler that runs always finds its own post
        // already included.
        ++posts;
        mQueue.dispatch_async(task);
    }
    void dispatch_async(std::function<void()>&& task) override
    {
        ++posts;
        mQueue.dispatch_async(std::move(task));
    }
    // Posts straight to the inner queue, so the marker task is not counted in posts. With a single
    // worker running tasks in order, the marker's completion means that everything posted earlier
    // has finished.
    void Drain()
    {
        std::promise<void> done;
        std::future<void> future = done.get_future();
        mQueue.dispatch_async([&done] { done.set_value(); });
        ASSERT_EQ(future.wait_for(kGenerous), std::future_status::ready);
    }
    std::atomic<int> posts{0};

private:
    NoxDispatchQueue mQueue;
};

} // namespace

TEST(NoxDispatchTimerConcurrency, OneShotTimerPostsOnceAndEndsItsThread)
{
    auto queue = std::make_shared<CountingQueue>();
    std::atomic<int> calls{0};
    // The two flags are repeat and start at once; the interval is in seconds. Here the timer fires
    // once, after 50 ms.
    NoxDispatchTimer timer(queue, [&calls] { ++calls; }, false, true, 0.05f);
    ASSERT_TRUE(TestWaitUntil([&] { return calls.load() == 1; }));
    ASSERT_TRUE(TestWaitUntil([&] { return !timer.IsRunning(); }));
    // Three intervals long, so that a timer that wrongly repeated would have posted again by now.
    std::this_thread::sleep_for(150ms);
    queue->Drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(queue->posts, 1);
}

TEST(NoxDispatchTimerConcurrency, NotStartedTimerPostsNothing)
{
    auto queue = std::make_shared<CountingQueue>();
    {
        NoxDispatchTimer timer(queue, [] {}, true, false, 0.001f);
        // Fifty intervals of 1 ms: a timer that had started would have posted in this time.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(timer.IsRunning());
    }
    EXPECT_EQ(queue->posts, 0);
}

TEST(NoxDispatchTimerConcurrency, SlowHandlerDoesNotDelayThePostsAndRunsBackToBack)
{
    auto queue = std::make_shared<CountingQueue>();
    std::atomic<int> calls{0};
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> postsStalled{false};
    std::atomic<bool> stopping{false};
    // The handler blocks the only worker until two more posts have come in, which can happen only
    // if the timer's thread doesn't wait for handlers. The waiting posts then run one after
    // another, and inFlight shows whether two ever overlap.
    NoxDispatchTimer timer(
        queue,
        [&] {
            if (inFlight.fetch_add(1) != 0)
                overlapped = true;
            // Posts go on every interval while a handler runs: two more
            // arrive before this one ends.
            const int seen = queue->posts.load();
            // Once the timer is stopped no further posts arrive, so stopping has to release a
            // handler that is still waiting; otherwise it would sit out the whole wait and be
            // taken for a stall.
            if (!TestWaitUntil([&] { return queue->posts.load() >= seen + 2 || stopping.load(); }))
                postsStalled = true;
            ++calls;
            inFlight.fetch_sub(1);
        },
        true, true, 0.02f);
    ASSERT_TRUE(TestWaitUntil([&] { return calls.load() >= 3; }));
    EXPECT_FALSE(postsStalled);
    const int finished = calls.load();
    // The n-th handler starts with at least n posts made and ends after two more. With three
    // finished, that makes at least 3 + 2 = 5 posts.
    EXPECT_GE(queue->posts.load(), finished + 2);
    // Set before Stop() and Drain(), because Drain() can't finish while a handler occupies the
    // worker.
    stopping = true;
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    queue->Drain();
    EXPECT_FALSE(overlapped);
}

TEST(NoxDispatchTimerConcurrency, StopCutsTheWaitShortAndTheLatePostDoesNothing)
{
    auto queue = std::make_shared<CountingQueue>();
    std::atomic<int> calls{0};
    NoxDispatchTimer timer(queue, [&calls] { ++calls; }, true, true, 3600.0f);
    // Makes sure that Stop() meets a live thread and not one that is yet to start.
    ASSERT_TRUE(TestWaitUntil([&] { return timer.IsRunning(); }));
    const auto before = std::chrono::steady_clock::now();
    timer.Stop();
    // Far below the hour-long interval: the wait was woken, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, kGenerous);
    EXPECT_FALSE(timer.IsRunning());
    // Either count is accepted: a stop may still lead to one post. What matters is that after the
    // drain the handler has not been called.
    EXPECT_LE(queue->posts, 1);
    queue->Drain();
    EXPECT_EQ(calls, 0);
}

TEST(NoxDispatchTimerConcurrency, PostedTaskOutlivesTheDestroyedTimerAndDoesNothing)
{
    auto queue = std::make_shared<CountingQueue>();
    std::atomic<bool> release{false};
    // Occupies the only worker, so the timer's task stays queued until release is set.
    queue->dispatch_async([&release] {
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    std::atomic<int> calls{0};
    {
        NoxDispatchTimer timer(queue, [&calls] { ++calls; }, false, true, 0.01f);
        // Two posts are the blocking task and the timer's own. Reaching two proves that the
        // timer's task is in the queue before the timer is destroyed at the end of this block.
        ASSERT_TRUE(TestWaitUntil([&] { return queue->posts.load() == 2; }));
        ASSERT_TRUE(TestWaitUntil([&] { return !timer.IsRunning(); }));
    }
    // The timer's task gets to run only now, with its timer gone, and must neither use it nor call
    // the handler.
    release = true;
    queue->Drain();
    EXPECT_EQ(calls, 0);
}

TEST(NoxDispatchTimerConcurrency, EmptyHandlerIsReportedAndTheQueueGoesOn)
{
    auto queue = std::make_shared<CountingQueue>();
    // Calling an empty std::function throws std::bad_function_call. That must not end the only
    // worker, or the task posted next would never run.
    NoxDispatchTimer timer(queue, std::function<void()>(), false, true, 0.01f);
    ASSERT_TRUE(TestWaitUntil([&] { return queue->posts.load() == 1; }));
    std::atomic<bool> after{false};
    queue->dispatch_async([&after] { after = true; });
    queue->Drain();
    EXPECT_TRUE(after);
}

TEST(NoxDispatchTimerConcurrency, StoppedTimerCanBeStartedAgain)
{
    auto queue = std::make_shared<CountingQueue>();
    std::atomic<int> calls{0};
    NoxDispatchTimer timer(queue, [&calls] { ++calls; }, false, true, 0.01f);
    // A single-shot timer can't push the count past 1, so polling for equality can't miss it. The
    // thread may still be finishing at this point; Stop() settles that before the new Start().
    ASSERT_TRUE(TestWaitUntil([&] { return calls.load() == 1; }));
    timer.Stop();
    timer.Start();
    EXPECT_TRUE(TestWaitUntil([&] { return calls.load() == 2; }));
}
