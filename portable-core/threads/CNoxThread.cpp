#include "portable-core/threads/CNoxThread.h"

#include "platform/posix/NoxThreadID.h"
#include "platform/posix/PosixThreadExtras.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/time/NoxMonotonicClock.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

// Run state word: the run's generation in bits 33-63; bit 32 set from Start
// until the new thread enters its function; bit 31 set while the function
// runs, with the thread id in bits 0-30. A run whose generation is gone
// (forgotten by Stop, or replaced by a newer Start) leaves the word alone.
constexpr uint64_t kLaunchingBit = uint64_t(1) << 32;
constexpr uint64_t kRunningBit = uint64_t(1) << 31;

enum class RunPhase { Idle, Launching, Running };

uint64_t MakeState(uint32_t generation, RunPhase phase, int32_t threadID = 0)
{
    uint64_t state = uint64_t(generation & 0x7FFFFFFFu) << 33;
    if (phase == RunPhase::Launching)
        state |= kLaunchingBit;
    if (phase == RunPhase::Running)
        state |= kRunningBit | (uint32_t(threadID) & 0x7FFFFFFFu);
    return state;
}

uint32_t GenerationOf(uint64_t state) { return uint32_t(state >> 33); }

uint32_t NextGeneration(uint64_t state) { return (GenerationOf(state) + 1) & 0x7FFFFFFFu; }

} // namespace

struct CNoxThread::Shared {
    std::atomic<bool> stopRequested{false};
    std::atomic<uint64_t> state{0};

    // Marks the run of this generation as running on the calling thread.
    bool EnterRun(uint32_t generation, RunPhase from)
    {
        uint64_t expected = MakeState(generation, from);
        return state.compare_exchange_strong(expected,
                                             MakeState(generation, RunPhase::Running, NoxGetCurrentThreadID()));
    }
    void LeaveRun(uint32_t generation)
    {
        uint64_t current = state.load();
        while (GenerationOf(current) == generation && (current & kRunningBit) != 0) {
            if (state.compare_exchange_weak(current, MakeState(generation, RunPhase::Idle)))
                break;
        }
    }
};

struct CNoxThread::Launch {
    std::shared_ptr<Shared> shared;
    uint32_t generation;
    threadFunction function;
    void* user;
    CNoxThread* deleteAfterwards;
};

CNoxThread::CNoxThread(bool deleteOnExit) : mDeleteOnExit(deleteOnExit), mShared(std::make_shared<Shared>()) {}

CNoxThread::~CNoxThread()
{
    if (IsRunning())
        Stop(10000, true, false);
}

bool CNoxThread::Start(threadFunction function, void* user, const char* name)
{
    if (function == nullptr)
        return false;
    mFunction = function;
    mUser = user;
    mName = name != nullptr ? name : "";
    mShared->stopRequested.store(false);
    // A new generation: whatever an earlier, forgotten thread still does
    // cannot touch this run's state. The run counts as running from here, so
    // a Stop right after Start waits for the function instead of missing it.
    const uint64_t previous = mShared->state.load();
    const uint32_t generation = NextGeneration(previous);
    mShared->state.store(MakeState(generation, RunPhase::Launching));

    auto* launch = new Launch{mShared, generation, function, user, mDeleteOnExit ? this : nullptr};
    // Everything is written before the thread exists: a self-deleting thread
    // may have deleted this object by the time pthread_create returns.
    mStarted = true;
    mHasHandle = true;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // A new thread is an ordinary one, even when a real-time thread makes
    // it: only the stream's own threads ask for real time.
    sched_param ordinary{};
    pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attributes, SCHED_OTHER);
    pthread_attr_setschedparam(&attributes, &ordinary);
    pthread_t handle{};
    const int result = pthread_create(&handle, &attributes, &CNoxThread::ThreadBody, launch);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete launch;
        mShared->state.store(MakeState(generation, RunPhase::Idle));
        mStarted = false;
        mHasHandle = false;
        return false;
    }
    return true;
}

void* CNoxThread::ThreadBody(void* argument)
{
    if (argument == nullptr) {
        KTAVAssertionFailed();
        return nullptr;
    }
    std::unique_ptr<Launch> launch(static_cast<Launch*>(argument));
    const bool entered = launch->shared->EnterRun(launch->generation, RunPhase::Launching);
    const int64_t result = launch->function != nullptr ? launch->function(launch->user) : 0;
    if (entered)
        launch->shared->LeaveRun(launch->generation);
    if (launch->deleteAfterwards != nullptr)
        delete launch->deleteAfterwards;
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

void CNoxThread::RequestStop()
{
    mShared->stopRequested.store(true);
}

bool CNoxThread::Stop(int timeoutMs, bool assertIfStillRunning, bool checkAlive)
{
    RequestStop();
    const uint64_t timeout = std::min<uint64_t>(static_cast<uint32_t>(timeoutMs), 2147483647u);
    if (timeout > 0) {
        const int64_t start = GetMonotonicTimeNs() / 1000000;
        while (IsRunning()) {
            if (static_cast<uint64_t>(GetMonotonicTimeNs() / 1000000 - start) >= timeout)
                break;
            usleep(10000);
        }
    }
    bool result = !IsRunning();
    if (!result && assertIfStillRunning)
        KTAVAssertionFailed();
    if (!result && checkAlive)
        // The recorded id is the kernel thread id; probing it is harmless even
        // when the detached thread has just ended.
        result = mHasHandle && PosixIsThreadAlive(GetThreadID());
    // Forget the thread: a later end of its function no longer counts.
    mShared->state.store(MakeState(NextGeneration(mShared->state.load()), RunPhase::Idle));
    mHasHandle = false;
    mStarted = false;
    return result;
}

bool CNoxThread::IsRunning()
{
    return (mShared->state.load() & (kRunningBit | kLaunchingBit)) != 0;
}

bool CNoxThread::IsStopRequested()
{
    return mShared->stopRequested.load();
}

int CNoxThread::GetThreadID() const
{
    const uint64_t state = mShared->state.load();
    return (state & kRunningBit) != 0 ? int(state & 0x7FFFFFFFu) : -1;
}

int64_t CNoxThread::RunInCurrentThread()
{
    const uint32_t generation = GenerationOf(mShared->state.load());
    const bool entered = mShared->EnterRun(generation, RunPhase::Idle);
    const int64_t result = mFunction != nullptr ? mFunction(mUser) : 0;
    if (entered)
        mShared->LeaveRun(generation);
    return result;
}
