/*
 * Supplies engine time as the monotonic clock minus an origin read once, and formats timestamps as
 * clock text. Tests can replace the clock through two atomics that Now consults on each call.
 */
#include "engine/core/KTAVTimestamp.h"

#include "engine/core/testing/KTAVTimestampTesting.h"
#include "portable-core/time/NoxMonotonicClock.h"

#include <atomic>
#include <cstdio>

namespace {

// Read on first use, at the latest while this file's statics are built
// before main, so that engine time starts near zero.
int64_t EngineTimeOrigin()
{
    // A local static is initialized once, even with several threads, and also serves a caller that
    // runs before this file's own statics are built.
    static const int64_t origin = KTAVTimestamp::MonotonicMicroseconds();
    return origin;
}

const int64_t sEngineTimeOriginAtStart = EngineTimeOrigin();

// The manual clock of tests; off in the product.
std::atomic<bool> sManualClockOn{false};
std::atomic<int64_t> sManualClock{0};

struct ClockFields {
    const char* sign;
    int hours, minutes, seconds, milliseconds;
};

ClockFields Split(int64_t value)
{
    // The magnitude; for the smallest value the negation wraps to 2^63.
    const uint64_t m = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // 90061001000 microseconds, or 25 h 1 min 1 s 1 ms, splits into 1, 1, 1 and 1 because hours
    // wrap.
    return {value < 0 ? "-" : "", static_cast<int>(m / 3600000000 % 24), static_cast<int>(m / 60000000 % 60),
            static_cast<int>(m / 1000000 % 60), static_cast<int>(m / 1000 % 1000)};
}

} // namespace

int64_t KTAVTimestamp::MonotonicMicroseconds()
{
    return GetMonotonicTimeNs() / 1000;
}

KTAVTimestamp KTAVTimestamp::Now()
{
    (void)sEngineTimeOriginAtStart;
    if (sManualClockOn.load(std::memory_order_acquire))
        return KTAVTimestamp(sManualClock.load(std::memory_order_acquire));
    return KTAVTimestamp(MonotonicMicroseconds() - EngineTimeOrigin());
}

void KTAVTimestampTesting::SetManualClock(int64_t microseconds)
{
    // The value goes first: a thread that sees the flag on through its acquire load then also sees
    // this value.
    sManualClock.store(microseconds, std::memory_order_release);
    sManualClockOn.store(true, std::memory_order_release);
}

void KTAVTimestampTesting::AdvanceManualClock(int64_t microseconds)
{
    // With the manual clock off this does not affect Now, and SetManualClock overwrites the sum
    // when it turns the clock on.
    sManualClock.fetch_add(microseconds, std::memory_order_acq_rel);
}

void KTAVTimestampTesting::UseRealClock()
{
    sManualClockOn.store(false, std::memory_order_release);
}

std::string KTAVTimestamp::ToString() const
{
    const ClockFields f = Split(mMicroseconds);
    char buffer[128];
    // Microseconds below a millisecond are dropped but the sign stays, so Invalid prints as
    // "-00:00:00.000".
    std::snprintf(buffer, sizeof buffer, "%s%02d:%02d:%02d.%03d", f.sign, f.hours, f.minutes, f.seconds, f.milliseconds);
    return buffer;
}

std::string KTAVTimestamp::ToShortString() const
{
    const ClockFields f = Split(mMicroseconds);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s%02d:%02d:%02d", f.sign, f.hours, f.minutes, f.seconds);
    return buffer;
}
