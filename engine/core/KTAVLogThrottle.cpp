/*
 * Decides message by message whether a reporting place may speak, by count or by elapsed time.
 * Print reads the counters, picks the rule, formats a passing message for the capture sink and
 * then updates the counters, so the decision rests on the state before this message. The counters
 * are separate relaxed atomics without a common lock; the sink is shared by all throttles and
 * guarded by a mutex.
 */
#include "engine/core/KTAVLogThrottle.h"

#include "engine/core/testing/KTAVLogThrottleTesting.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// Intervals below this pass only the first message.
constexpr int64_t kShortestIntervalUs = 101000;

// The tests' capture sink; the flag spares Print the lock when none is set.
std::atomic<bool> sCaptureInstalled{false};
std::mutex sCaptureMutex;
std::shared_ptr<KTAVLogThrottleTesting::CaptureSink> sCaptureSink;

void Capture(const char* function, const char* text)
{
    // The shared copy keeps the sink alive while it runs outside the lock, even if SetCaptureSink
    // replaces it meanwhile; the sink may itself call SetCaptureSink without a deadlock.
    std::shared_ptr<KTAVLogThrottleTesting::CaptureSink> sink;
    {
        std::lock_guard<std::mutex> lock(sCaptureMutex);
        sink = sCaptureSink;
    }
    if (sink)
        (*sink)(function != nullptr ? function : "", text);
}

} // namespace

void KTAVLogThrottleTesting::SetCaptureSink(CaptureSink sink)
{
    std::lock_guard<std::mutex> lock(sCaptureMutex);
    sCaptureSink = sink ? std::make_shared<CaptureSink>(std::move(sink)) : nullptr;
    // Set after the sink, so a Print that sees the flag finds a sink unless another call has
    // removed it since; Capture checks for that.
    sCaptureInstalled.store(sCaptureSink != nullptr);
}

KTAVLogThrottle::KTAVLogThrottle(int32_t everyN, int32_t level, Clock clock)
    : mEveryN(everyN),
      mInterval(0),
      mLevel(level),
      mClock(std::move(clock))
{
}

KTAVLogThrottle::KTAVLogThrottle(KTAVDuration interval, int32_t level, Clock clock)
    : mEveryN(0),
      mInterval(interval),
      mLevel(level),
      mClock(std::move(clock))
{
}

// Written out because atomics cannot be copied. Each counter is loaded on its own, so a copy taken
// during a Print can mix old and new values.
KTAVLogThrottle::KTAVLogThrottle(const KTAVLogThrottle& other)
    : mEveryN(other.mEveryN),
      mInterval(other.mInterval),
      mLevel(other.mLevel),
      mText(other.mText),
      mCount(other.mCount.load(std::memory_order_relaxed)),
      mSuppressed(other.mSuppressed.load(std::memory_order_relaxed)),
      mLastPass(other.mLastPass.load(std::memory_order_relaxed)),
      mForced(other.mForced.load(std::memory_order_relaxed)),
      mClock(other.mClock)
{
}

KTAVLogThrottle& KTAVLogThrottle::operator=(const KTAVLogThrottle& other)
{
    if (this == &other)
        return *this;
    mEveryN = other.mEveryN;
    mInterval = other.mInterval;
    mLevel = other.mLevel;
    mText = other.mText;
    mCount.store(other.mCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
    mSuppressed.store(other.mSuppressed.load(std::memory_order_relaxed), std::memory_order_relaxed);
    mLastPass.store(other.mLastPass.load(std::memory_order_relaxed), std::memory_order_relaxed);
    mForced.store(other.mForced.load(std::memory_order_relaxed), std::memory_order_relaxed);
    mClock = other.mClock;
    return *this;
}

KTAVTimestamp KTAVLogThrottle::Now() const
{
    return mClock ? mClock() : KTAVTimestamp::Now();
}

bool KTAVLogThrottle::Print(const char* function, const char* format, ...)
{
    const int32_t count = mCount.load(std::memory_order_relaxed);
    const bool first = mForced.load(std::memory_order_relaxed) || count == 0;

    bool pass;
    // With N = 3, counts 0, 3 and 6 pass here; 1 and 2 go on to the next test, where the zero
    // interval lets them through only when forced. The check for N > 0 also prevents a division by
    // zero.
    if (mEveryN > 0 && count % mEveryN == 0) {
        pass = true;
    } else if (mInterval.GetMicroseconds() < kShortestIntervalUs) {
        pass = first;
    } else {
        const int64_t lastPass = mLastPass.load(std::memory_order_relaxed);
        // With a 2 s interval and a last pass at 5000000, messages are held back until the clock
        // reads 7000000.
        pass = lastPass == -1 || first || Now().GetMicroseconds() - lastPass >= mInterval.GetMicroseconds();
    }

    if (pass) {
        char text[512] = {};
        if (format != nullptr) {
            va_list arguments;
            va_start(arguments, format);
            vsnprintf(text, sizeof(text), format, arguments);
            va_end(arguments);
        }
        if (sCaptureInstalled.load(std::memory_order_acquire))
            Capture(function, text);
        mLastPass.store(Now().GetMicroseconds(), std::memory_order_relaxed);
        mSuppressed.store(0, std::memory_order_relaxed);
    } else {
        mSuppressed.fetch_add(1, std::memory_order_relaxed);
    }
    mCount.fetch_add(1, std::memory_order_relaxed);
    return pass;
}
