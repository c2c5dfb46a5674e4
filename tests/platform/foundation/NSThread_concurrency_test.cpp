/*
 * Checks that a thread keeps getting the same NSThread object, and that a worker's object is not
 * the main one.
 */
#include "platform/foundation/NSThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(NSThread, EachThreadHasItsOwnObjectThatEndsWithIt)
{
    auto main = NSThread::currentThread();
    EXPECT_EQ(NSThread::currentThread(), main);
    EXPECT_TRUE(main->isMain());
    EXPECT_TRUE(NSThread::isMainThread());

    // Weak, so the test does not itself keep the object alive past the join.
    std::weak_ptr<NSThread> worker;
    bool workerIsMain = true;
    std::thread thread([&] {
        worker = NSThread::currentThread();
        workerIsMain = NSThread::isMainThread() || worker.lock()->isMain();
    });
    thread.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_TRUE(worker.expired());
}

} // namespace
