#include "portable-core/CNoxThread.h"

#include "engine/buffers/KTAVAssertionFailed.h"
#include "platform/posix/NoxThreadID.h"
#include "platform/posix/PosixThreadExtras.h"
#include "portable-core/NoxMonotonicClock.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

// Run state word: the run's generation in the high 32 bits; bit 31 set while
// the function runs, with the thread id in the low 31 bits. A run whose
// generation is gone (forgotten by Stop, or a newer Start) leaves it alone.
constexpr uint64_t kRunningBit = 0x80000000u;

uint64_t MakeState(uint32_t generation, bool running, int32_t threadID)
{
    uint64_t state = uint64_t(generation) << 32;
    if (running)
        state |= kRunningBit | (uint32_t(threadID) & 0x7FFFFFFFu);
    return state;
}

uint32_t GenerationOf(uint64_t state) { return uint32_t(state >> 32); }

} // namespace

struct CNoxThread::Shared {
    std::atomic<bool> stopRequested{false};
    std::atomic<uint64_t> state{0};
    // Kernel thread id of the current run, for the liveness probe.
    std::atomic<int> kernelThreadID{0};

    // Marks the run of this generation as running on the calling thread.
    bool EnterRun(uint32_t generation)
    {
        uint64_t expected = MakeState(generation, false, 0);
        if (!state.compare_exchange_strong(expected, MakeState(generation, true, NoxGetCurrentThreadID())))
            return false;
        kernelThreadID.store(PosixGetCurrentKernelThreadID());
        return true;
    }
    void LeaveRun(uint32_t generation)
    {
        uint64_t current = state.load();
        while (GenerationOf(current) == generation && (current & kRunningBit) != 0) {
            if (state.compare_exchange_weak(current, MakeState(generation, false, 0)))
                break;
        }
    }
};

struct CNoxThread::Launch {
    std::shared_ptr<Shared> shared;
    uint32_t generation;
    ThreadFunction function;
    void* user;
    CNoxThread* deleteAfterwards;
};

CNoxThread::CNoxThread(bool deleteOnExit) : mDeleteOnExit(deleteOnExit), mShared(std::make_shared<Shared>()) {}

CNoxThread::~CNoxThread()
{
    if (IsRunning())
        Stop(10000, true, false);
}

bool CNoxThread::Start(ThreadFunction function, void* user, const char* name)
{
    if (function == nullptr)
        return false;
    mFunction = function;
    mUser = user;
    mName = name != nullptr ? name : "";
    mShared->stopRequested.store(false);
    // A new generation: whatever an earlier, forgotten thread still does
    // cannot touch this run's state.
    const uint32_t generation = GenerationOf(mShared->state.load()) + 1;
    mShared->state.store(MakeState(generation, false, 0));

    auto* launch = new Launch{mShared, generation, function, user, mDeleteOnExit ? this : nullptr};
    // Everything is written before the thread exists: a self-deleting thread
    // may have deleted this object by the time pthread_create returns.
    const bool deleteOnExit = mDeleteOnExit;
    mStarted = true;
    mHasHandle = true;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t handle{};
    const int result = pthread_create(&handle, &attributes, &CNoxThread::ThreadBody, launch);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete launch;
        mStarted = false;
        mHasHandle = false;
        return false;
    }
    if (!deleteOnExit)
        mHandle = handle;
    return true;
}

void* CNoxThread::ThreadBody(void* argument)
{
    if (argument == nullptr) {
        KTAVAssertionFailed();
        return nullptr;
    }
    std::unique_ptr<Launch> launch(static_cast<Launch*>(argument));
    const bool entered = launch->shared->EnterRun(launch->generation);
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
        result = mHasHandle && PosixIsThreadAlive(mShared->kernelThreadID.load());
    // Forget the thread: a later end of its function no longer counts.
    mShared->state.store(MakeState(GenerationOf(mShared->state.load()) + 1, false, 0));
    mHasHandle = false;
    mHandle = pthread_t{};
    mStarted = false;
    return result;
}

bool CNoxThread::IsRunning()
{
    return (mShared->state.load() & kRunningBit) != 0;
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
    const bool entered = mShared->EnterRun(generation);
    const int64_t result = mFunction != nullptr ? mFunction(mUser) : 0;
    if (entered)
        mShared->LeaveRun(generation);
    return result;
}
