#include "portable-core/objects/NoxSingletonUses.h"

#include "portable-core/base/NoxSleep.h"

// Every operation on the state word is sequentially consistent, which gives
// the full fences around construction and destruction: the object is built
// or destroyed only while the word reads 1, and no reference is taken before
// the word has been published as 2 or more.

uint32_t NoxSingletonAddUse(std::atomic<uint32_t>& state)
{
    for (;;) {
        uint32_t s = state.load(std::memory_order_seq_cst);
        if (s == kSingletonLocked) {
            SleepMicroseconds(10);
            continue;
        }
        if (state.compare_exchange_strong(s, s + 1, std::memory_order_seq_cst))
            return s;
    }
}

bool NoxSingletonDropUse(std::atomic<uint32_t>& state)
{
    const uint32_t before = state.fetch_sub(1, std::memory_order_seq_cst);
    return before == kSingletonOneReference;
}

void NoxSingletonFinishDestroy(std::atomic<uint32_t>& state)
{
    state.store(kSingletonEmpty, std::memory_order_seq_cst);
}

void NoxSingletonPublish(std::atomic<uint32_t>& state)
{
    state.store(kSingletonOneReference, std::memory_order_seq_cst);
}
