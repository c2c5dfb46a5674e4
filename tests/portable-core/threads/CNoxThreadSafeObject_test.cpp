#include "portable-core/threads/CNoxThreadCondition.h"
#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxThreadSafeObject.h"

#include <gtest/gtest.h>

#include <chrono>

TEST(CNoxThreadSafeObject, ZeroWaitWithoutSignalReturnsAtOnce)
{
    CNoxThreadSafeObject object;
    object.Lock();
    EXPECT_FALSE(object.Wait(0));
    object.Unlock();
}

TEST(CNoxThreadSafeObject, PositiveWaitTimesOutWithTheLockHeldAgain)
{
    CNoxThreadSafeObject object;
    object.Lock();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(object.Wait(30));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
    object.Unlock();
}

TEST(CNoxThreadCondition, NonPositiveTimeoutsOfAConditionReturnAtOnce)
{
    CNoxThreadMutex mutex(false);
    CNoxThreadCondition condition;
    mutex.Lock();
    EXPECT_FALSE(condition.Wait(&mutex.mMutex, 0));
    EXPECT_FALSE(condition.Wait(&mutex.mMutex, 1));
    mutex.Unlock();
}
