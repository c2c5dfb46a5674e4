#pragma once

#include <sys/time.h>
#include <time.h>

#include <cstdint>

// The wall clock (time of day since 1970-01-01 UTC) in signed 64-bit
// nanoseconds, with microsecond resolution.
int64_t GetTimeOfDayNs();
int64_t KTAVGetWallClockNs();

// The wall clock's whole seconds, in 64 bits: 32 of them run out in 2038.
int64_t GetTimeOfDaySeconds();

// Splits a nanosecond count into the C library's records; a count of 0 or
// less gives zeros. The timeval form rounds up to the next whole microsecond.
timeval NanosecondsToTimeval(const int64_t& ns);
timespec NanosecondsToTimespec(const int64_t& ns);
