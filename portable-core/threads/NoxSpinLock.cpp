#include "portable-core/threads/NoxSpinLock.h"

#include "portable-core/threads/NoxSpinBackoff.h"

#include <atomic>

namespace {

bool SwapWord(int* lock, int from, int to)
{
    return std::atomic_ref<int>(*lock).compare_exchange_strong(from, to, std::memory_order_seq_cst);
}

} // namespace

void NoxSpinLockInit(int* lock)
{
    if (lock != nullptr)
        std::atomic_ref<int>(*lock).store(0);
}

void NoxSpinLockDestroy(int*) {}

bool NoxSpinLockAcquire(int* lock, bool wait)
{
    if (lock == nullptr)
        return true;
    for (int attempt = 0; !SwapWord(lock, 0, 1); ++attempt) {
        if (!wait)
            return false;
        SpinBackoff(attempt);
    }
    return true;
}

bool NoxSpinLockRelease(int* lock)
{
    if (lock == nullptr)
        return true;
    return SwapWord(lock, 1, 0);
}
