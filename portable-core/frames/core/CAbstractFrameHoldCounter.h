#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/frames/core/CBarebonesSemaphore.h"

// One of a frame's two hold counters (alias, map) with its waiters.
// Counter: 0 free; +1 or -1 in transition (a hook runs); n + 1 for n shared
// holds; -(n + 1) for n exclusive holds.
// The word holds the counter times kStep plus three flags, which only the
// alias counter uses: kOwnsReference, the frame holds one reference of its
// own that all its alias holds share (kept over a last release while others
// still reference the frame); kDropReference, a release of the frame's other
// references asks the last alias release to drop that reference; kWaiting, a
// request has counted itself in mWaiters since the counter was last freed,
// so the release that frees it must wake one.
struct CAbstractFrameHoldCounter {
    static constexpr int32_t kStep = 8;
    static constexpr int32_t kOwnsReference = 1;
    static constexpr int32_t kDropReference = 2;
    static constexpr int32_t kWaiting = 4;
    static constexpr int32_t kFlags = kOwnsReference | kDropReference | kWaiting;
    static constexpr int32_t ValueOf(int32_t word) { return word >> 3; }

    std::atomic<int32_t> mCounter{0};
    // Threads inside a waiting acquire of this counter. On a line of its
    // own with the wake-up flag: waiters coming and going, and releases
    // reading them, then do not take the counter's line from its holders.
    alignas(64) std::atomic<int32_t> mWaiters{0};
    // 1 from a wake-up's signal until the waiter it woke has made its try
    // (and, had it lost the frame to another thread, a short nap): releases
    // meanwhile need not signal, since that waiter tries again after them.
    std::atomic<int32_t> mWakePending{0};
    CBarebonesSemaphore mSemaphore;
};
