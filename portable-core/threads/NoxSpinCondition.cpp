#include "portable-core/threads/NoxSpinCondition.h"

#include "portable-core/base/NoxSleep.h"
#include "portable-core/threads/NoxSpinLock.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic_ref<int> Waiters(NoxSpinCondition& c) { return std::atomic_ref<int>(c.waiters); }
std::atomic_ref<int> Signals(NoxSpinCondition& c) { return std::atomic_ref<int>(c.pendingSignals); }

} // namespace

int NoxSpinConditionInit(NoxSpinCondition* condition)
{
    if (condition != nullptr)
        NoxSpinConditionInit(*condition);
    return 0;
}

int NoxSpinConditionInit(NoxSpinCondition& condition)
{
    Waiters(condition).store(0);
    Signals(condition).store(0);
    return 0;
}

void NoxSpinConditionDestroy(NoxSpinCondition*) {}
void NoxSpinConditionDestroy(NoxSpinCondition&) {}

bool NoxSpinConditionWait(NoxSpinCondition& condition, int* lock, const int64_t* timeoutNs)
{
    if (lock == nullptr || std::atomic_ref<int>(*lock).load() == 0 ||
        Signals(condition).load() > Waiters(condition).load())
        return false;
    int64_t remaining = (timeoutNs != nullptr && *timeoutNs > 0) ? *timeoutNs : -1;

    Waiters(condition).fetch_add(1);
    NoxSpinLockRelease(lock);
    bool result = false;
    for (;;) {
        int signals = Signals(condition).load();
        if (signals > 0 && Signals(condition).compare_exchange_strong(signals, signals - 1)) {
            result = true;
            break;
        }
        if (remaining <= 0)
            break;
        const int64_t slice = std::min<int64_t>(remaining, 1000000);
        SleepNanoseconds(slice);
        remaining -= slice;
    }
    Waiters(condition).fetch_sub(1);
    NoxSpinLockAcquire(lock, true);
    return result;
}

void NoxSpinConditionSignal(NoxSpinCondition& condition)
{
    const int waiters = Waiters(condition).load();
    if (waiters <= 0 || Signals(condition).load() >= waiters)
        return;
    Signals(condition).fetch_add(1);
    // A waiter may have left meanwhile (timed out): withdraw a signal that no
    // waiter is left to take. At equal counts the signal stays: it is the one
    // a remaining waiter waits for, and taking it back would leave that
    // waiter asleep.
    for (;;) {
        int signals = Signals(condition).load();
        const int nowWaiting = Waiters(condition).load();
        if (nowWaiting < 0 || nowWaiting >= signals)
            break;
        if (Signals(condition).compare_exchange_strong(signals, signals - 1))
            break;
    }
}

void NoxSpinConditionBroadcast(NoxSpinCondition& condition)
{
    for (;;) {
        const int waiters = Waiters(condition).load();
        if (waiters <= 0)
            break;
        int signals = Signals(condition).load();
        if (Signals(condition).compare_exchange_strong(signals, waiters))
            break;
    }
}
