#include "portable-core/threads/NoxThreadFunctions.h"

#include "platform/posix/NoxThreadID.h"
#include "platform/posix/PosixThreadExtras.h"
#include "portable-core/base/NoxSleep.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cstring>
#include <utility>

void SetCurrentThreadName(const char* name)
{
    if (name != nullptr)
        PosixSetCurrentThreadName(name);
}

int GetCurrentThreadName(char* out, int size)
{
    if (out == nullptr || size <= 0)
        return -1;
    std::memset(out, 0, static_cast<size_t>(size));
    return PosixGetCurrentThreadName(out, static_cast<size_t>(size));
}

int GetCurrentThreadID()
{
    return NoxGetCurrentThreadID();
}

void LockTwoMutexes(CNoxThreadMutexLocker& a, CNoxThreadMutexLocker& b)
{
    if (&a == &b || b.IsHeld()) {
        a.Lock();
        return;
    }
    if (a.IsHeld()) {
        b.Lock();
        return;
    }
    CNoxThreadMutexLocker* first = &a;
    CNoxThreadMutexLocker* second = &b;
    for (;;) {
        if (first->TryLock()) {
            if (second->TryLock())
                return;
            first->Unlock();
        }
        SleepMilliseconds(10);
        // Next time start with the other one, so that neither order starves.
        std::swap(first, second);
    }
}
