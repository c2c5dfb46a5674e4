#include "platform/posix/PosixThreadStack.h"

#include "platform/posix/testing/PosixThreadStackTesting.h"

#include <pthread.h>

#include <atomic>

namespace {
std::atomic<bool> sStackUnknown{false};

// A thread's stack does not move while it runs, so it is asked for once per
// thread: on the main thread the system reads the process's memory map.
struct ThreadStackRange {
    bool filled = false;
    bool known = false;
    uintptr_t low = 0;
    size_t size = 0;
};
thread_local ThreadStackRange tStack;

void FillThreadStack(ThreadStackRange& range)
{
    range.filled = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* address = nullptr;
    size_t length = 0;
    const bool ok = pthread_attr_getstack(&attr, &address, &length) == 0;
    pthread_attr_destroy(&attr);
    if (!ok)
        return;
    range.known = true;
    range.low = reinterpret_cast<uintptr_t>(address);
    range.size = length;
}
} // namespace

bool PosixGetCurrentThreadStack(uintptr_t& low, size_t& size)
{
    low = 0;
    size = 0;
    if (sStackUnknown.load(std::memory_order_relaxed))
        return false;

    ThreadStackRange& range = tStack;
    if (!range.filled)
        FillThreadStack(range);
    if (!range.known)
        return false;
    low = range.low;
    size = range.size;
    return true;
}

void PosixSetThreadStackUnknownForTesting(bool unknown)
{
    sStackUnknown.store(unknown, std::memory_order_relaxed);
}
