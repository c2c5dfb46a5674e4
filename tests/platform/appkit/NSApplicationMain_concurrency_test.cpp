// The application's main entry: the class initialiser before the delegate,
// then the run, which SIGTERM, SIGINT and SIGHUP (a closed terminal) end
// through "terminate:".

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSApplicationMain.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>* sLog = nullptr;

class Delegate : public NSObject, public NSApplicationDelegate {
public:
    void applicationDidFinishLaunching(const NSNotification&) override
    {
        sLog->push_back("launched");
        // The signal goes to the process; the watcher thread takes it.
        dispatch_async(dispatch_get_main_queue(), [this] { kill(getpid(), mSignal); });
    }
    void applicationWillTerminate(const NSNotification&) override
    {
        sLog->push_back("terminating");
        if (mSignalWhileTerminating) {
            // One the watcher may take, and one only this thread can, still
            // pending when the watcher stops.
            kill(getpid(), SIGTERM);
            pthread_kill(pthread_self(), SIGHUP);
        }
    }
    int mSignal = SIGTERM;
    bool mSignalWhileTerminating = false;
};

TEST(NSApplicationMainTest, TerminationSignalsEndTheRunThroughTerminate)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        std::vector<std::string> log;
        sLog = &log;
        NSApplication::sharedApplication()->ResetForTesting();
        NSMainNib nib;
        nib.initializeDelegateClass = [&] { log.push_back("class initialised"); };
        nib.makeDelegate = [&] {
            log.push_back("delegate made");
            auto delegate = std::make_shared<Delegate>();
            delegate->mSignal = signal;
            return delegate;
        };
        char name[] = "pontaro";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(NSApplicationMain(1, argv, nib), 0);
        EXPECT_EQ(log, (std::vector<std::string>{"class initialised", "delegate made", "launched", "terminating"}));
        NSApplication::sharedApplication()->ResetForTesting();
        sLog = nullptr;
    }
}

// A second signal during the clean-up changes nothing: the run still ends
// once, and the process lives on to return.
TEST(NSApplicationMainTest, ASignalDuringTheCleanUpChangesNothing)
{
    std::vector<std::string> log;
    sLog = &log;
    NSApplication::sharedApplication()->ResetForTesting();
    NSMainNib nib;
    nib.makeDelegate = [&] {
        auto delegate = std::make_shared<Delegate>();
        delegate->mSignalWhileTerminating = true;
        return delegate;
    };
    char name[] = "pontaro";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(NSApplicationMain(1, argv, nib), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"launched", "terminating"}));
    // The "terminate:" the second signal may have queued goes before the next run.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    NSApplication::sharedApplication()->ResetForTesting();
    sLog = nullptr;
}

} // namespace
