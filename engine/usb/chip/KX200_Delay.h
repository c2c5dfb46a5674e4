#pragma once

#include <cstdint>

// Every wait of the chip code goes through these, so tests can replace the
// sleeping with a recorder (testing/KX200_DelayTesting.h).

// Waits ms milliseconds: above 100 ms with the microsecond sleep, otherwise
// with the nanosecond sleep.
void KX200_DelayMs(int ms);
// The two sleeps underneath.
void KX200_DelayUs(int64_t microseconds);
void KX200_DelayNs(int64_t nanoseconds);
