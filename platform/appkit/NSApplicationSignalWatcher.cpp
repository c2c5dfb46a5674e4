/*
 * Turns termination signals into one queued "terminate:" and watches that the main thread gets to
 * it. Start blocks the signals and opens two descriptors; the Watch thread polls them, one for
 * signals and one for Stop's wake-up. A shared flag, set by the queued block, tells Watch that
 * termination has begun and the deadline no longer matters.
 */
#include "platform/appkit/NSApplicationSignalWatcher.h"

#include "platform/appkit/NSApplication.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixTerminationSignals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a termination signal";
    }
}

} // namespace

// An empty handler is replaced by _exit with the shell's convention, 128 + signal: SIGTERM (15)
// exits with 143. _exit runs no atexit handlers or static destructors, which could hang on the
// stuck main thread.
NSApplicationSignalWatcher::NSApplicationSignalWatcher(std::chrono::milliseconds terminationGrace,
                                                       StuckHandler stuckHandler)
    : mTerminationGrace(terminationGrace)
    , mStuckHandler(stuckHandler ? std::move(stuckHandler) : StuckHandler([](int signal) { _exit(128 + signal); }))
{
}

void NSApplicationSignalWatcher::BlockTerminationSignals()
{
    PosixBlockTerminationSignals();
}

bool NSApplicationSignalWatcher::Start()
{
    if (mThread.joinable())
        return true;
    const sigset_t set = PosixTerminationSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, &mFormerMask) != 0)
        return false;
    mMasked = true;
    // Non-blocking, because Stop reads until nothing is left and would otherwise hang on the last
    // read.
    mSignalFD = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    mWakeFD = eventfd(0, EFD_CLOEXEC);
    if (mSignalFD < 0 || mWakeFD < 0) {
        // Closes whichever descriptor did open and restores the mask.
        Stop();
        return false;
    }
    // Shared with the queued blocks, which may run after this watcher is gone.
    mTerminateBegun = std::make_shared<std::atomic<bool>>(false);
    mThread = std::thread([this] { Watch(); });
    return true;
}

void NSApplicationSignalWatcher::Stop()
{
    if (mThread.joinable()) {
        const uint64_t one = 1;
        if (write(mWakeFD, &one, sizeof(one)) < 0) {
            // The watcher also wakes on the next signal; nothing else to do.
        }
        // Joined before the descriptors are closed, since Watch still polls them until it returns.
        mThread.join();
    }
    if (mSignalFD >= 0) {
        // A signal still pending (of the process or of this thread) would
        // take its default action, the end of the process, once unblocked.
        signalfd_siginfo info {};
        while (read(mSignalFD, &info, sizeof(info)) == sizeof(info)) {
        }
        close(mSignalFD);
    }
    if (mWakeFD >= 0)
        close(mWakeFD);
    mSignalFD = mWakeFD = -1;
    if (mMasked) {
        // Only what Start blocked: signals blocked before (by main, for
        // every thread) stay blocked through the rest of the clean-up.
        sigset_t unblock = PosixTerminationSignals();
        // If SIGHUP was blocked before Start, it leaves the set here, and only SIGINT and SIGTERM
        // are unblocked.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            if (sigismember(&mFormerMask, signal) == 1)
                sigdelset(&unblock, signal);
        }
        pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
        mMasked = false;
    }
}

void NSApplicationSignalWatcher::Watch()
{
    using Clock = std::chrono::steady_clock;
    // Armed by the first signal; gone once the main thread has begun terminating.
    bool armed = false;
    Clock::time_point deadline;
    int firstSignal = 0;
    for (;;) {
        int timeout = -1;
        if (armed) {
            // Rounded up: 0.4 ms left waits 1 ms, where rounding down would poll with 0 and spin
            // until the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        pollfd fds[2] = {{mSignalFD, POLLIN, 0}, {mWakeFD, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0)
            continue;
        // Looked at first, so a Stop wins over an expired deadline or a waiting signal.
        if (fds[1].revents != 0)
            return;
        if (armed && mTerminateBegun->load()) {
            armed = false;
        } else if (armed && Clock::now() >= deadline) {
            // Disarmed before the handler, which may return; the loop then goes on without calling
            // it again for this deadline.
            armed = false;
            NSLog("%s: the main thread has not begun terminating within %lld ms; the process ends without its "
                  "clean-up",
                  SignalName(firstSignal), static_cast<long long>(mTerminationGrace.count()));
            mStuckHandler(firstSignal);
        }
        if (fds[0].revents != 0) {
            signalfd_siginfo info {};
            if (read(mSignalFD, &info, sizeof(info)) != sizeof(info))
                continue;
            // Only the first signal sets the deadline, so repeated signals cannot push it back.
            if (!armed && !mTerminateBegun->load()) {
                armed = true;
                deadline = Clock::now() + mTerminationGrace;
                firstSignal = static_cast<int>(info.ssi_signo);
            }
            // One "terminate:" only: a signal during the clean-up changes nothing.
            dispatch_async(dispatch_get_main_queue(), [begun = mTerminateBegun] {
                // Several signals may queue several blocks; exchange lets just the first one
                // through.
                if (begun->exchange(true))
                    return;
                NSApplication::sharedApplication()->sendAction("terminate:", nullptr, nullptr);
            });
        }
    }
}
