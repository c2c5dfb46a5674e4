#pragma once

#include <signal.h>

// The signals that end the application cleanly: Ctrl-C (SIGINT), a stop
// request (SIGTERM) and the close of its terminal (SIGHUP). Every thread
// blocks them so that only the application's watcher takes them.
inline sigset_t PosixTerminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Blocks the termination signals in the calling thread (and the threads it makes later).
inline void PosixBlockTerminationSignals()
{
    const sigset_t set = PosixTerminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
