#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

// Thread services beyond plain POSIX threads: kernel-visible names, kernel
// thread ids, a liveness probe and relative timed condition waits.

// Linux keeps at most this many bytes of a thread's name (the comm field).
inline constexpr size_t kPosixThreadNameMaxBytes = 15;

// Names the calling thread; the kernel gets the first 15 bytes of the name.
// Returns the system call's result (0 on success).
int PosixSetCurrentThreadName(const char* name);

// Reads the calling thread's kernel name into out (NUL-terminated).
int PosixGetCurrentThreadName(char* out, size_t size);

// The calling thread's kernel thread id.
int PosixGetCurrentKernelThreadID();

// Signal-0 probe of a thread of this process by its kernel thread id; safe to
// call for a thread that has already ended (the answer is then false).
bool PosixIsThreadAlive(int kernelThreadID);

// A condition variable whose timed waits measure time on the monotonic clock.
int PosixInitMonotonicCondition(pthread_cond_t* condition);

// Waits at most relativeNs nanoseconds (0 or less returns at once) on a
// condition made by PosixInitMonotonicCondition. Returns the system result.
int PosixConditionWaitRelative(pthread_cond_t* condition, pthread_mutex_t* mutex, int64_t relativeNs);

// Real-time scheduling for the threads that carry a live stream (the bus,
// parsing, the canvas clocks, the sender), as audio and video programs ask
// for it: off until the program allows it, so that tests and tools run as
// ordinary threads.
void PosixAllowRealTimeThreads(bool allow);
// The one priority all of a stream's threads ask for: they share it in turns.
inline constexpr int kPosixStreamThreadPriority = 20;
// Asks for round-robin real-time scheduling of the calling thread at
// priority (bounded by RLIMIT_RTPRIO and the system's range). False, and the
// thread left as it is, where it is not allowed or not granted.
bool PosixRequestRealTimeScheduling(int priority);
