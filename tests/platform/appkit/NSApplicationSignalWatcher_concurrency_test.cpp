// The termination signals' watcher: what stays of the signal mask after it,
// and the end of a process whose main thread never takes the "terminate:"
// a signal queued.

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSApplicationSignalWatcher.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>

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

// The main thread never runs its queue here, as when it hangs: the watcher
// logs and calls the stuck handler once the grace has passed.
TEST(NSApplicationSignalWatcherTest, AMainThreadThatNeverBeginsTerminatingEndsTheProcessAfterTheGrace)
{
    NSLogTestingCapture log;
    std::atomic<int> stuckSignal{0};
    NSApplicationSignalWatcher watcher(std::chrono::milliseconds(20),
                                       [&](int signal) { stuckSignal.store(signal); });
    ASSERT_TRUE(watcher.Start());
    kill(getpid(), SIGTERM);
    ASSERT_TRUE(TestWaitUntil([&] { return stuckSignal.load() != 0; }));
    watcher.Stop();
    EXPECT_EQ(stuckSignal.load(), SIGTERM);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"SIGTERM: the main thread has not begun terminating within 20 "
                                                       "ms; the process ends without its clean-up"});
    // The "terminate:" still queued goes before the next test.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    NSApplication::sharedApplication()->ResetForTesting();
}

} // namespace
