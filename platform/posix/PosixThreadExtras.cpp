/*
 * Wraps Linux thread calls: names, kernel ids, timed waits and real-time scheduling. The timed
 * wait builds an absolute monotonic deadline, so it needs a condition initialised here with the
 * same clock. Real-time requests are refused until a process-wide flag is set.
 */
#include "platform/posix/PosixThreadExtras.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <limits>

int PosixSetCurrentThreadName(const char* name)
{
    if (name == nullptr)
        return EINVAL;
    char kernelName[kPosixThreadNameMaxBytes + 1] = {};
    // A longer name is cut here because pthread_setname_np refuses it outright. The array's extra
    // byte stays zero, so the name is terminated even when cut.
    std::strncpy(kernelName, name, kPosixThreadNameMaxBytes);
    return pthread_setname_np(pthread_self(), kernelName);
}

int PosixGetCurrentThreadName(char* out, size_t size)
{
    if (out == nullptr || size == 0)
        return EINVAL;
    return pthread_getname_np(pthread_self(), out, size);
}

int PosixGetCurrentKernelThreadID()
{
    return static_cast<int>(gettid());
}

bool PosixIsThreadAlive(int kernelThreadID)
{
    if (kernelThreadID <= 0)
        return false;
    // Signal 0 delivers nothing and only checks that the thread exists. Naming the process as well
    // keeps a thread of another process with that id from counting.
    return syscall(SYS_tgkill, getpid(), kernelThreadID, 0) == 0;
}

int PosixInitMonotonicCondition(pthread_cond_t* condition)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    const int result = pthread_cond_init(condition, &attributes);
    pthread_condattr_destroy(&attributes);
    return result;
}

int PosixConditionWaitRelative(pthread_cond_t* condition, pthread_mutex_t* mutex, int64_t relativeNs)
{
    constexpr int64_t kNsPerSecond = 1000000000;
    if (relativeNs < 0)
        relativeNs = 0;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const int64_t addSeconds = relativeNs / kNsPerSecond;
    // The remainder may carry into the seconds: 700000000 on the clock plus a wait of 1500000000
    // gives 1200000000, so 200000000 and one more second besides addSeconds. A tv_nsec of a full
    // second or more would make the wait fail with EINVAL.
    int64_t nanoseconds = deadline.tv_nsec + relativeNs % kNsPerSecond;
    int64_t seconds = deadline.tv_sec;
    if (nanoseconds >= kNsPerSecond) {
        nanoseconds -= kNsPerSecond;
        ++seconds;
    }
    // Saturate far deadlines instead of wrapping into the past.
    constexpr int64_t kMaxSeconds = std::numeric_limits<time_t>::max() / 2;
    // Compared by subtraction, so the sum is formed only when it cannot overflow.
    seconds = (addSeconds > kMaxSeconds - seconds) ? kMaxSeconds : seconds + addSeconds;
    deadline.tv_sec = static_cast<time_t>(seconds);
    deadline.tv_nsec = static_cast<long>(nanoseconds);
    return pthread_cond_timedwait(condition, mutex, &deadline);
}

namespace {
std::atomic<bool> gRealTimeAllowed{false};
} // namespace

void PosixAllowRealTimeThreads(bool allow)
{
    gRealTimeAllowed.store(allow);
}

bool PosixRequestRealTimeScheduling(int priority)
{
    if (!gRealTimeAllowed.load() || priority <= 0)
        return false;
    int highest = sched_get_priority_max(SCHED_RR);
    struct rlimit limit {};
    // The limit does not bind root. A priority of 20 under a limit of 10 becomes 10; a limit of 0
    // falls below the lowest round-robin priority and is refused below.
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && geteuid() != 0)
        highest = std::min<int>(highest, static_cast<int>(limit.rlim_cur));
    const int granted = std::min(priority, highest);
    if (granted < sched_get_priority_min(SCHED_RR))
        return false;
    sched_param parameter {};
    parameter.sched_priority = granted;
    return pthread_setschedparam(pthread_self(), SCHED_RR, &parameter) == 0;
}
