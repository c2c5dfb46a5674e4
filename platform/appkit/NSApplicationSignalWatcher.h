#pragma once

#include <signal.h>

#include <atomic>
#include <memory>
#include <thread>

// Turns the termination signals (SIGINT, SIGTERM and SIGHUP, the close of
// the terminal) into the application's "terminate:" on the main queue.
// Start blocks them in the calling thread (threads made later inherit that)
// and reads them on a thread of its own; Stop ends that thread, takes the
// signals still pending (they change nothing then) and gives the calling
// thread back the mask it had before Start.
class NSApplicationSignalWatcher {
public:
    NSApplicationSignalWatcher() = default;
    ~NSApplicationSignalWatcher() { Stop(); }
    NSApplicationSignalWatcher(const NSApplicationSignalWatcher&) = delete;
    NSApplicationSignalWatcher& operator=(const NSApplicationSignalWatcher&) = delete;

    // False when the signals cannot be watched (they then keep their default).
    bool Start();
    void Stop();
    // Blocks the termination signals in the calling thread, so that every thread
    // made from it afterwards leaves them to the watcher: the first thing
    // main does, before any thread exists.
    static void BlockTerminationSignals();

private:
    void Watch();

    int mSignalFD = -1;
    int mWakeFD = -1;
    bool mMasked = false;
    sigset_t mFormerMask {};
    // Set on the main thread when a queued "terminate:" begins.
    std::shared_ptr<std::atomic<bool>> mTerminateBegun;
    std::thread mThread;
};
