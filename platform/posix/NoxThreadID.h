#pragma once

#include <cstdint>

// The calling thread's id as a non-negative 32-bit value. On Linux this is the
// kernel thread id (the one /proc/self/task lists) masked to 31 bits; kernel
// thread ids stay below 2^22, so the mask leaves them whole.
int32_t NoxGetCurrentThreadID();
