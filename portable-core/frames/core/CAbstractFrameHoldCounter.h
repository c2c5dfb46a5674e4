#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/frames/core/CBarebonesSemaphore.h"

// One of a frame's two hold counters (alias, map) with its waiters.
// Counter: 0 free; +1 or -1 in transition (a hook runs); n + 1 for n shared
// holds; -(n + 1) for n exclusive holds.
struct CAbstractFrameHoldCounter {
    std::atomic<int32_t> mCounter{0};
    // Threads inside a waiting acquire of this counter.
    std::atomic<int32_t> mWaiters{0};
    CBarebonesSemaphore mSemaphore;
};
