#pragma once

#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVTimestamp.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// The rate limiter of one reporting place: lets every N-th message through,
// or at most one per interval, and counts what it holds back. A message that
// passes is formatted and dropped, since the engine keeps no diagnostic log.
// Safe to enter from several threads (counters are atomic; two threads may
// both pass at a boundary).
class KTAVLogThrottle {
public:
    // Engine time now; tests give their own clock.
    using Clock = std::function<KTAVTimestamp()>;

    // Every N-th message passes (the first, the (N+1)-th, ...).
    KTAVLogThrottle(int32_t everyN, int32_t level, Clock clock = Clock());
    // At most one message per interval passes. Intervals below 101 ms pass
    // only the first message.
    KTAVLogThrottle(KTAVDuration interval, int32_t level, Clock clock = Clock());

    KTAVLogThrottle(const KTAVLogThrottle& other);
    KTAVLogThrottle& operator=(const KTAVLogThrottle& other);

    // True when the message passed. function names the caller (kept only by
    // a test capture sink).
    bool Print(const char* function, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // While forced, every message passes.
    void SetForced(bool forced) { mForced.store(forced, std::memory_order_relaxed); }

    int32_t GetEveryN() const { return mEveryN; }
    KTAVDuration GetInterval() const { return mInterval; }
    int32_t GetLevel() const { return mLevel; }
    // Messages seen so far, passed or not.
    int32_t GetCount() const { return mCount.load(std::memory_order_relaxed); }
    // Messages held back since the last one that passed.
    int32_t GetSuppressedCount() const { return mSuppressed.load(std::memory_order_relaxed); }
    // Engine time of the last message that passed; -1 before the first.
    KTAVTimestamp GetLastPass() const { return KTAVTimestamp(mLastPass.load(std::memory_order_relaxed)); }

private:
    KTAVTimestamp Now() const;

    int32_t mEveryN;
    KTAVDuration mInterval;
    int32_t mLevel;
    std::string mText;
    std::atomic<int32_t> mCount{0};
    std::atomic<int32_t> mSuppressed{0};
    std::atomic<int64_t> mLastPass{-1};
    std::atomic<bool> mForced{false};
    Clock mClock;
};
