#pragma once

#include <cstddef>
#include <cstdint>

// The calling thread's stack as [low, low + size). False, with both set to 0,
// when the system cannot tell.
bool PosixGetCurrentThreadStack(uintptr_t& low, size_t& size);
