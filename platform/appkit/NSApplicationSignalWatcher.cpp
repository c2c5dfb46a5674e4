#include "platform/appkit/NSApplicationSignalWatcher.h"

#include "platform/appkit/NSApplication.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/posix/PosixTerminationSignals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

void NSApplicationSignalWatcher::BlockTerminationSignals()
{
    PosixBlockTerminationSignals();
}

bool NSApplicationSignalWatcher::Start()
{
    if (mThread.joinable())
        return true;
    const sigset_t set = PosixTerminationSignals();
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return false;
    mMasked = true;
    mSignalFD = signalfd(-1, &set, SFD_CLOEXEC);
    mWakeFD = eventfd(0, EFD_CLOEXEC);
    if (mSignalFD < 0 || mWakeFD < 0) {
        Stop();
        return false;
    }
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
        mThread.join();
    }
    if (mSignalFD >= 0)
        close(mSignalFD);
    if (mWakeFD >= 0)
        close(mWakeFD);
    mSignalFD = mWakeFD = -1;
    if (mMasked) {
        const sigset_t set = PosixTerminationSignals();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        mMasked = false;
    }
}

void NSApplicationSignalWatcher::Watch()
{
    for (;;) {
        pollfd fds[2] = {{mSignalFD, POLLIN, 0}, {mWakeFD, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents != 0) {
            signalfd_siginfo info {};
            if (read(mSignalFD, &info, sizeof(info)) != sizeof(info))
                continue;
            dispatch_async(dispatch_get_main_queue(),
                           [] { NSApplication::sharedApplication()->sendAction("terminate:", nullptr, nullptr); });
        }
    }
}
