/*
 * Checks the thread helpers on the calling thread: the liveness probe, the two forms of its id,
 * waits with a relative timeout, and the refusal of null names.
 */
#include "platform/posix/NoxThreadID.h"
#include "platform/posix/PosixThreadExtras.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

TEST(PosixThreadExtras, AliveProbeFindsLiveThreadsOnly)
{
    EXPECT_TRUE(PosixIsThreadAlive(PosixGetCurrentKernelThreadID()));
    EXPECT_FALSE(PosixIsThreadAlive(0));
    EXPECT_FALSE(PosixIsThreadAlive(-1));

}

TEST(PosixThreadExtras, ThreadIdIsTheKernelIdMasked)
{
    // The mask clears the top bit, so the id is never negative as an int32_t.
    EXPECT_EQ(NoxGetCurrentThreadID(), static_cast<int32_t>(gettid() & 0x7FFFFFFF));
    EXPECT_EQ(PosixGetCurrentKernelThreadID(), static_cast<int>(gettid()));
}

TEST(PosixThreadExtras, RelativeWaitsTimeOut)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t condition;
    ASSERT_EQ(PosixInitMonotonicCondition(&condition), 0);
    // A condition wait needs its mutex locked by the caller, and it is locked again on return, so
    // one lock serves the whole loop.
    pthread_mutex_lock(&mutex);
    // Nothing signals the condition, so a negative or zero wait must time out just as one of 2 ms
    // does.
    for (int64_t ns : {int64_t(-5), int64_t(0), int64_t(1000), int64_t(2000000)})
        EXPECT_EQ(PosixConditionWaitRelative(&condition, &mutex, ns), ETIMEDOUT) << ns;
    pthread_mutex_unlock(&mutex);
    pthread_cond_destroy(&condition);
}

TEST(PosixThreadExtras, NameRefusesNull)
{
    EXPECT_NE(PosixSetCurrentThreadName(nullptr), 0);
    EXPECT_NE(PosixGetCurrentThreadName(nullptr, 16), 0);
}
