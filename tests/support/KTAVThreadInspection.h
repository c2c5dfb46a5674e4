#pragma once

#include <sys/types.h>

#include <string>

// What /proc says about this process's threads, for tests that wait until
// another thread is blocked or gone.

// The state letter of a thread ('R', 'S', ...); '?' when it cannot be read.
char KTAVThreadState(pid_t tid);
// Threads of this process whose system name (15 bytes at most) is name; -1
// when the list cannot be read.
int KTAVCountThreadsNamed(const std::string& name);
