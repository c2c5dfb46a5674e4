#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "portable-core/objects/NoxSingletonUses.h"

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

    // The registry frees the block when the last module releases it, at
    // process exit. Engine threads still running then may hold the object or
    // be about to ask for it, so the block is kept (and stays reachable from
    // here) until the process ends; its object is neither destroyed nor freed.
    static void operator delete(TSingletonStorageBlock* block, std::destroying_delete_t)
    {
        KeptBlock* kept = new (std::nothrow) KeptBlock{block, sKeptBlocks.load(std::memory_order_acquire)};
        if (!kept)
            return;
        while (!sKeptBlocks.compare_exchange_weak(kept->next, kept, std::memory_order_acq_rel,
                                                  std::memory_order_acquire)) {
        }
    }

    struct KeptBlock {
        TSingletonStorageBlock* block;
        KeptBlock* next;
    };
    static inline std::atomic<KeptBlock*> sKeptBlocks{nullptr};
};
