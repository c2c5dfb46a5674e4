#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "portable-core/NoxSingletonUses.h"

// The storage of one app-wide singleton: the state word, then room for the
// object at the first multiple of 32 at least 4 bytes past the block's start.
template <class T>
struct TSingletonStorageBlock {
    static_assert(alignof(T) <= 32, "the object's place is aligned to 32 bytes");

    std::atomic<uint32_t> state{kSingletonEmpty};
    unsigned char storage[sizeof(T) + 32];

    // The block's start plus 35 with the low five bits cleared.
    void* GetObjectPlace() { return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(this) + 35) & ~uintptr_t{31}); }
    T* GetObject() { return static_cast<T*>(GetObjectPlace()); }

    // The registry frees the block when the last module releases it, which
    // happens at process exit. A block whose state is not 0 may still hold an
    // object that a running engine thread uses, so such a block is kept (and
    // stays reachable from here) until the process ends.
    static void operator delete(TSingletonStorageBlock* block, std::destroying_delete_t)
    {
        if (block->state.load(std::memory_order_acquire) != kSingletonEmpty) {
            sKeptBlock.store(block, std::memory_order_release);
            return;
        }
        block->~TSingletonStorageBlock();
        ::operator delete(block);
    }

    static inline std::atomic<TSingletonStorageBlock*> sKeptBlock{nullptr};
};
