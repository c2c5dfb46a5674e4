#include "platform/posix/PosixThreadStack.h"

#include "platform/posix/testing/PosixThreadStackTesting.h"

#include <pthread.h>

#include <atomic>

namespace {
std::atomic<bool> sStackUnknown{false};
}

bool PosixGetCurrentThreadStack(uintptr_t& low, size_t& size)
{
    low = 0;
    size = 0;
    if (sStackUnknown.load(std::memory_order_relaxed))
        return false;

    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return false;
    void* address = nullptr;
    size_t length = 0;
    const bool ok = pthread_attr_getstack(&attr, &address, &length) == 0;
    pthread_attr_destroy(&attr);
    if (!ok)
        return false;
    low = reinterpret_cast<uintptr_t>(address);
    size = length;
    return true;
}

void PosixSetThreadStackUnknownForTesting(bool unknown)
{
    sStackUnknown.store(unknown, std::memory_order_relaxed);
}
