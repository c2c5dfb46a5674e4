#include "platform/posix/PosixAbsoluteTime.h"

#include <time.h>

uint64_t PosixAbsoluteTime()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

void PosixAbsoluteTimebase(uint32_t& numerator, uint32_t& denominator)
{
    // The monotonic clock already counts nanoseconds.
    numerator = 1;
    denominator = 1;
}
