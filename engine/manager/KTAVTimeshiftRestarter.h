#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Restarts the timeshift on a thread of its own: stop, a pause, start.
// Requests made before a restart reaches its start are served by that start.
// The owner closes it before tearing down what the restart uses: Close cuts
// a pause short, skips the start and joins the thread, so no restart runs
// past it.
class KTAVTimeshiftRestarter {
public:
    KTAVTimeshiftRestarter(std::function<void()> stop, std::function<void()> start, std::chrono::milliseconds pause);
    ~KTAVTimeshiftRestarter();
    KTAVTimeshiftRestarter(const KTAVTimeshiftRestarter&) = delete;
    KTAVTimeshiftRestarter& operator=(const KTAVTimeshiftRestarter&) = delete;

    // Asks for a restart; false, and nothing happens, while closed.
    bool Request();
    // Takes no more requests and waits for the thread to end (a restart
    // under way skips its start). Called on the restart's own thread, it
    // does not wait.
    void Close();
    // The same without waiting, for the process's exit: a restart under
    // way finishes its step and skips the start.
    void Cancel();
    // Takes requests again after Close or Cancel.
    void Open();

private:
    // The restart thread's body: each request is a stop, the pause and a start.
    void RestartTimeshiftThreadProc();
    void Shut(bool wait);

    const std::function<void()> mStop;
    const std::function<void()> mStart;
    const std::chrono::milliseconds mPause;

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mClosed = false;
    bool mPending = false;
    std::thread mThread;
};
