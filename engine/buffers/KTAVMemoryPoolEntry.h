#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// One pooled block of a memory pool. Its state word says whether it is in use
// and changes only by compare-and-swap, so that a thread can take back a
// block it freed without the pool's mutex; every other field changes only
// under the mutex. Each entry has a cache line of its own: threads that keep
// to their own blocks never share one.
template <typename TBuffer, typename TConfig>
struct alignas(64) KTAVMemoryPoolEntry {
    // The state word: the status in the two low bits, a change count above,
    // so that a stale view of an entry never matches it again.
    enum Status : uint64_t {
        kFree = 0,
        kInUse = 1,
        // Free, and remembered by the thread that freed it.
        kCached = 2,
        // Left behind by Clear: no longer in the list.
        kRetired = 3,
    };
    static constexpr uint64_t kStatusMask = 3;
    static uint64_t StatusOf(uint64_t state) { return state & kStatusMask; }
    static bool IsFree(uint64_t state) { return StatusOf(state) == kFree || StatusOf(state) == kCached; }
    static uint64_t Next(uint64_t state, Status status) { return ((state & ~kStatusMask) + 4) | status; }

    bool IsInUse() const { return StatusOf(mState.load(std::memory_order_acquire)) == kInUse; }

    TBuffer mBuffer{};
    // RAM: the block's size; GPU: the configuration that made or last regrew it.
    TConfig mConfig{};
    // The owner of the latest hand-out; a release leaves it.
    std::string mOwnerName;
    // Engine time when the entry was added; -1 before.
    int64_t mCreationTime = -1;
    // The pool's reuse class of mConfig, whose free set holds the entry while
    // it is free and remembered by no thread.
    int32_t mReuseClass = 0;
    std::atomic<uint64_t> mState{kRetired};
    // Under the mutex, for giving idle memory back: the state word the last
    // look found and the engine time of that look, and the state word at
    // which the block's pages went back (the block is unchanged since).
    uint64_t mSeenState = 0;
    int64_t mSeenSince = -1;
    uint64_t mReturnedState = kRetired;
    // RAM: how much of the block may hold pages since its tail last went
    // back; changed by the thread that holds the entry, or under the mutex
    // while it is free.
    TConfig mTouched{};
};
