#pragma once

#include <cstdint>

// The calling thread's id as a non-negative 32-bit value. On Linux this is the
// kernel thread id (the one /proc/self/task lists) masked to 31 bits.
int32_t NoxGetCurrentThreadID();
