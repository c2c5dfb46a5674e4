/*
 * Wraps a pthread condition: the constructor sets it up for the monotonic clock, and Wait picks
 * the unlimited or the relative timed call by the sign of the time-out.
 */
#include "portable-core/threads/CNoxThreadCondition.h"

#include "platform/posix/PosixThreadExtras.h"
#include "portable-core/time/NoxWallClock.h"

CNoxThreadCondition::CNoxThreadCondition()
{
    PosixInitMonotonicCondition(&mCondition);
}

CNoxThreadCondition::~CNoxThreadCondition()
{
    pthread_cond_destroy(&mCondition);
}

bool CNoxThreadCondition::Wait(pthread_mutex_t* mutex, const int64_t& timeoutNs)
{
    if (timeoutNs < 0)
        return pthread_cond_wait(&mCondition, mutex) == 0;
    const timespec relative = NanosecondsToTimespec(timeoutNs);
    // Widened before multiplying: 3 seconds are 3000000000 ns, more than 32 bits hold when signed.
    const int64_t ns = int64_t(relative.tv_sec) * 1000000000 + relative.tv_nsec;
    return PosixConditionWaitRelative(&mCondition, mutex, ns) == 0;
}

void CNoxThreadCondition::Signal()
{
    pthread_cond_signal(&mCondition);
}

void CNoxThreadCondition::Broadcast()
{
    pthread_cond_broadcast(&mCondition);
}
