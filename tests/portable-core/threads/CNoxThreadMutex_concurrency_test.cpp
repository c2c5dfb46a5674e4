#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxThreadFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Answers TryLock from another thread.
bool TryLockElsewhere(CNoxThreadMutex& mutex)
{
    return std::async(std::launch::async, [&mutex] {
               const bool taken = mutex.TryLock();
               if (taken)
                   mutex.Unlock();
               return taken;
           }).get();
}

} // namespace

TEST(CNoxThreadMutexConcurrency, OtherThreadsTryLockFailsUntilTheLastUnlock)
{
    CNoxThreadMutex mutex(true);
    mutex.Lock();
    mutex.Lock();
    EXPECT_FALSE(TryLockElsewhere(mutex));
    mutex.Unlock();
    EXPECT_FALSE(TryLockElsewhere(mutex));
    mutex.Unlock();
    EXPECT_TRUE(TryLockElsewhere(mutex));
}

TEST(CNoxThreadMutexConcurrency, TryLockOnAMutexHeldElsewhereReturnsWithoutWaiting)
{
    CNoxThreadMutex mutex(true);
    std::promise<void> held;
    std::atomic<bool> release{false};
    std::thread holder([&] {
        CNoxThreadMutexLocker locker(mutex);
        held.set_value();
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    held.get_future().wait();
    // The holder keeps it until released, so a waiting TryLock would never return.
    EXPECT_FALSE(mutex.TryLock());
    release = true;
    holder.join();
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}

TEST(CNoxThreadMutexConcurrency, LockersSerialiseACounter)
{
    CNoxThreadMutex mutex(true);
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CNoxThreadMutexLocker locker(mutex);
                CNoxThreadMutexLocker again(mutex);
                ++counter;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(LockTwoMutexesConcurrency, OppositeOrdersNeverDeadlock)
{
    CNoxThreadMutex first(false);
    CNoxThreadMutex second(false);
    long together = 0;
    auto run = [&](bool reversed) {
        for (int i = 0; i < 200; ++i) {
            CNoxThreadMutexLocker a(reversed ? second : first, false);
            CNoxThreadMutexLocker b(reversed ? first : second, false);
            LockTwoMutexes(a, b);
            ++together;
        }
    };
    std::thread one(run, false);
    std::thread two(run, true);
    one.join();
    two.join();
    EXPECT_EQ(together, 400);
}
