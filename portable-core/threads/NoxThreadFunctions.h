#pragma once

#include <cstdint>

class CNoxThreadMutexLocker;

// Names the calling system thread. The kernel keeps the first 15 bytes; owners
// that need the full name keep it themselves. A null name does nothing.
void SetCurrentThreadName(const char* name);

// Clears out, then reads the calling thread's system name into it; returns the
// system call's result (0 on success).
int GetCurrentThreadName(char* out, int size);

// The calling thread's id (non-negative 32-bit).
int GetCurrentThreadID();

// Takes both lockers' mutexes without ever blocking on the second while the
// first is held (unless the caller already held one of them).
void LockTwoMutexes(CNoxThreadMutexLocker& a, CNoxThreadMutexLocker& b);
