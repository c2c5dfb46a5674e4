#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// Runs one function on its own detached system thread, stopped cooperatively:
// the owner requests a stop, the function polls IsStopRequested and returns,
// and the owner waits for that with a time-out.
class CNoxThread {
public:
    using threadFunction = int64_t (*)(void* user);

    // deleteOnExit: the thread deletes this object when its function returns.
    explicit CNoxThread(bool deleteOnExit);
    // Stops a running thread with a 10-second wait.
    virtual ~CNoxThread();

    CNoxThread(const CNoxThread&) = delete;
    CNoxThread& operator=(const CNoxThread&) = delete;

    // False for a null function or when the system refuses the thread. The name
    // is kept here; thread functions name their system thread themselves.
    virtual bool Start(threadFunction function, void* user, const char* name);
    virtual void RequestStop();
    // Requests a stop and waits up to timeoutMs (negative: without a practical
    // limit; 0: not at all). True when the function has returned. Either way
    // this object forgets the thread afterwards.
    virtual bool Stop(int timeoutMs, bool assertIfStillRunning, bool checkAlive);
    // True from a successful Start until the function has returned.
    virtual bool IsRunning();
    virtual bool IsStopRequested();

    // Id of the thread inside the function (NoxGetCurrentThreadID), -1 otherwise.
    int GetThreadID() const;
    // Runs the function on the calling thread with the same bookkeeping.
    int64_t RunInCurrentThread();

    const std::string& GetName() const { return mName; }
    bool IsStarted() const { return mStarted.load(); }

    // State shared with the running thread, which keeps it alive, so a thread
    // that outlives a timed-out Stop never writes into a destroyed object.
    struct Shared;

private:
    struct Launch;
    static void* ThreadBody(void* launch);

    // Atomic: the owner and the thread itself, as its last hold goes, may
    // both stop it at once.
    std::atomic<bool> mHasHandle{false};
    threadFunction mFunction = nullptr;
    void* mUser = nullptr;
    const bool mDeleteOnExit;
    std::atomic<bool> mStarted{false};
    std::shared_ptr<Shared> mShared;
    std::string mName;
};
