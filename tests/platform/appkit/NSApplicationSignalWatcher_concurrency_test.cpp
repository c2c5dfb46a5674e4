// The termination signals' watcher: what stays of the signal mask after it.

#include "platform/appkit/NSApplicationSignalWatcher.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace {

bool Blocked(int signal)
{
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

// main blocks the signals for every thread before the watcher starts: a
// signal after Stop, during the rest of the clean-up, must stay pending
// instead of ending the process.
TEST(NSApplicationSignalWatcherTest, SignalsBlockedBeforeStartStayBlockedAfterStop)
{
    NSApplicationSignalWatcher::BlockTerminationSignals();
    {
        NSApplicationSignalWatcher watcher;
        ASSERT_TRUE(watcher.Start());
        watcher.Stop();
    }
    ASSERT_TRUE(Blocked(SIGHUP));
    pthread_kill(pthread_self(), SIGHUP);
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    const timespec now {0, 0};
    EXPECT_EQ(sigtimedwait(&hup, nullptr, &now), SIGHUP);
    sigset_t all;
    sigemptyset(&all);
    sigaddset(&all, SIGINT);
    sigaddset(&all, SIGTERM);
    sigaddset(&all, SIGHUP);
    pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
}

} // namespace
