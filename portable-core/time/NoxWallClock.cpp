#include "portable-core/time/NoxWallClock.h"

#include "portable-core/base/NoxClockHook.h"

int64_t GetTimeOfDayNs()
{
    if (INoxClockHook* hook = NoxGetClockHook())
        return hook->Now();
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + static_cast<int64_t>(now.tv_usec) * 1000;
}

int64_t KTAVGetWallClockNs()
{
    return GetTimeOfDayNs();
}

int64_t GetTimeOfDaySeconds()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec);
}

timeval NanosecondsToTimeval(const int64_t& ns)
{
    timeval result{};
    if (ns <= 0)
        return result;
    // Unsigned, so that rounding the largest counts up cannot overflow.
    const uint64_t us = (static_cast<uint64_t>(ns) + 999) / 1000;
    // All of time_t: 32-bit seconds would wrap to a wrong, negative time
    // after January 2038.
    result.tv_sec = static_cast<time_t>(us / 1000000);
    result.tv_usec = static_cast<suseconds_t>(us % 1000000);
    return result;
}

timespec NanosecondsToTimespec(const int64_t& ns)
{
    timespec result{};
    if (ns <= 0)
        return result;
    result.tv_sec = static_cast<time_t>(ns / 1000000000);
    result.tv_nsec = static_cast<long>(ns % 1000000000);
    return result;
}
