#pragma once

#include <cstdint>
#include <limits>

// A millisecond time-out as nanoseconds for CNoxThreadCondition::Wait:
// negative stays "without limit", huge values saturate instead of wrapping.
inline int64_t NoxMillisecondsToWaitNs(int64_t timeoutMs)
{
    if (timeoutMs < 0)
        return -1;
    constexpr int64_t kMaxMs = std::numeric_limits<int64_t>::max() / 1000000;
    return timeoutMs > kMaxMs ? std::numeric_limits<int64_t>::max() : timeoutMs * 1000000;
}
