#pragma once

#include <pthread.h>

// Initialises a POSIX mutex of the recursive type: the thread that holds it
// may lock it again.
void InitRecursiveMutex(pthread_mutex_t& mutex);
