#include "portable-core/threads/CNoxThreadSafeObject.h"

#include <gtest/gtest.h>

#include <thread>

TEST(CNoxThreadSafeObjectConcurrency, SignalWakesAWaiterWithoutLimit)
{
    CNoxThreadSafeObject object;
    bool ready = false; // guarded by the object's mutex
    std::thread signaller([&] {
        object.Lock();
        ready = true;
        object.Signal();
        object.Unlock();
    });
    object.Lock();
    while (!ready)
        object.Wait(-1);
    object.Unlock();
    signaller.join();
    EXPECT_TRUE(ready);
}
