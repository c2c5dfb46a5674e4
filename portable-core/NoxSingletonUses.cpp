/*
 * Keeps a singleton's use count and life stage in one atomic word. When NoxSingletonDropUse
 * answers true, the last use is gone and the word stays one below kSingletonOneReference until
 * NoxSingletonFinishDestroy stores kSingletonEmpty.
 */
#include "portable-core/NoxSingletonUses.h"

#include "portable-core/NoxSleep.h"

uint32_t NoxSingletonAddUse(std::atomic<uint32_t>& state)
{
    for (;;) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        uint32_t s = state.load(std::memory_order_seq_cst);
        if (s == kSingletonLocked) {
            SleepMicroseconds(10);
            continue;
        }
        // The exchange fails if another thread changed the state after the load; the loop then
        // reads it afresh, so no use is lost.
        if (state.compare_exchange_strong(s, s + 1, std::memory_order_seq_cst)) {
            std::atomic_thread_fence(std::memory_order_seq_cst);
            return s;
        }
    }
}

bool NoxSingletonDropUse(std::atomic<uint32_t>& state)
{
    const uint32_t before = state.fetch_sub(1, std::memory_order_seq_cst);
    if (before != kSingletonOneReference)
        return false;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return true;
}

void NoxSingletonFinishDestroy(std::atomic<uint32_t>& state)
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    state.store(kSingletonEmpty, std::memory_order_seq_cst);
}

void NoxSingletonPublish(std::atomic<uint32_t>& state)
{
    state.store(kSingletonOneReference, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
