#pragma once

#include <cstdint>

// A relative time-out in signed 64-bit nanoseconds: negative waits without
// limit, 0 does not wait, a positive value bounds the wait.
using NoxRelativeTimeout = int64_t;
