/*
 * Feeds a serial queue from several threads and checks that its blocks run one at a time in the
 * order they were submitted, then checks that a queue released by one of its own blocks still runs
 * what is behind it. The first test numbers its blocks under a mutex and puts a synchronous block
 * last before it reads the results. The second holds the queue at its first block until the rest
 * is queued.
 */
#include "platform/dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DispatchSerialQueueTest, RunsBlocksOneAtATimeInOrder)
{
    dispatch_queue_t queue = dispatch_queue_create("serial", DISPATCH_QUEUE_SERIAL);
    EXPECT_EQ(std::string(dispatch_queue_get_label(queue)), "serial");
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> submitters;
    std::mutex submitMutex;
    int next = 0;
    for (int t = 0; t < 4; ++t) {
        submitters.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // The lock spans both taking the number and submitting the block. With the submit
                // outside it, a thread holding 8 could queue before the one holding 7, and the
                // order check would fail.
                std::lock_guard<std::mutex> lock(submitMutex);
                const int number = next++;
                dispatch_async(queue, [&, number] {
                    // fetch_add returns the earlier value, so anything but 0 means that another
                    // block is still inside. The plain vector below has no lock and relies on the
                    // same guarantee.
                    overlapped = overlapped || inside.fetch_add(1) != 0;
                    order.push_back(number);
                    inside.fetch_sub(1);
                });
            }
        });
    }
    for (std::thread& thread : submitters)
        thread.join();
    dispatch_sync(queue, [] {});
    EXPECT_FALSE(overlapped.load());
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
    dispatch_release(queue);
}

// The last release may come from one of the queue's own blocks; what is
// queued still runs.
TEST(DispatchSerialQueueTest, ReleaseFromItsOwnBlockFinishesTheQueue)
{
    dispatch_queue_t queue = dispatch_queue_create("self-release", DISPATCH_QUEUE_SERIAL);
    std::mutex mutex;
    std::condition_variable done;
    int ran = 0;
    bool open = false;
    // Everything is queued before the first block lets the queue go on.
    dispatch_async(queue, [&] {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return open; });
    });
    dispatch_async(queue, [queue] { dispatch_release(queue); });
    for (int i = 0; i < 3; ++i) {
        dispatch_async(queue, [&] {
            std::lock_guard<std::mutex> lock(mutex);
            ++ran;
            done.notify_all();
        });
    }
    std::unique_lock<std::mutex> lock(mutex);
    open = true;
    done.notify_all();
    // Waiting gives up the mutex, which the first block needs before it can see open.
    done.wait(lock, [&] { return ran == 3; });
    EXPECT_EQ(ran, 3);
}

} // namespace
