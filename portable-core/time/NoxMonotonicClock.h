#pragma once

#include <cstdint>

// A clock that never goes back, in signed 64-bit nanoseconds from an
// arbitrary origin (about system start). Falls back to the wall clock when
// the system tick count reads 0.
int64_t GetMonotonicTimeNs();
