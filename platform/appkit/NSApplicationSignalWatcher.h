#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Turns the termination signals (SIGINT, SIGTERM and SIGHUP, the close of
// the terminal) into the application's "terminate:" on the main queue.
// Start blocks them in the calling thread (threads made later inherit that)
// and reads them on a thread of its own; Stop ends that thread, takes the
// signals still pending (they change nothing then) and gives the calling
// thread back the mask it had before Start.
//
// A main thread that is stuck never runs the queued "terminate:": when it
// has not begun it within the grace after the first signal, the watcher logs
// so and calls the stuck handler, by default an exit without clean-up.
class NSApplicationSignalWatcher {
public:
    using StuckHandler = std::function<void(int signal)>;
    static constexpr std::chrono::milliseconds kDefaultTerminationGrace{5000};

    explicit NSApplicationSignalWatcher(std::chrono::milliseconds terminationGrace = kDefaultTerminationGrace,
                                        StuckHandler stuckHandler = {});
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

    const std::chrono::milliseconds mTerminationGrace;
    StuckHandler mStuckHandler;
    int mSignalFD = -1;
    int mWakeFD = -1;
    bool mMasked = false;
    sigset_t mFormerMask {};
    // Set on the main thread when a queued "terminate:" begins.
    std::shared_ptr<std::atomic<bool>> mTerminateBegun;
    std::thread mThread;
};
