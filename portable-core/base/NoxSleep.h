#pragma once

#include <cstdint>

// Sleep the calling thread, rounded up to whole microseconds. A negative
// duration returns at once.
void SleepNanoseconds(int64_t ns);
void SleepMicroseconds(uint64_t us);
void SleepMilliseconds(int ms);
