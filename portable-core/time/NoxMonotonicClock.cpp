/*
 * Turns the system's absolute tick count into nanoseconds by the ratio the platform reports. The
 * ratio is fetched on first use and cached in one atomic word shared by all threads.
 */
#include "portable-core/time/NoxMonotonicClock.h"

#include "platform/posix/PosixAbsoluteTime.h"
#include "portable-core/time/NoxWallClock.h"

#include <atomic>

namespace {

struct Timebase {
    uint32_t numerator;
    uint32_t denominator;
};

// Read once; a racing second read stores the same ratio.
std::atomic<uint64_t> sTimebase{0};

Timebase GetTimebase()
{
    uint64_t packed = sTimebase.load(std::memory_order_relaxed);
    if (packed == 0) {
        uint32_t numerator = 1;
        uint32_t denominator = 1;
        PosixAbsoluteTimebase(numerator, denominator);
        // A zero in either part is replaced by 1:1, which avoids a division by zero and keeps 0
        // free to mean "not read yet".
        if (numerator == 0 || denominator == 0)
            numerator = denominator = 1;
        // Both halves share one word, so a reader cannot see a numerator without its denominator;
        // relaxed order is enough because no other data depends on it.
        packed = (static_cast<uint64_t>(numerator) << 32) | denominator;
        sTimebase.store(packed, std::memory_order_relaxed);
    }
    return {static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed)};
}

} // namespace

int64_t GetMonotonicTimeNs()
{
    const Timebase timebase = GetTimebase();
    // Multiplying first keeps precision, and 128 bits hold the full product. At ratio 125/3, 24
    // ticks give 3000 / 3 = 1000.
    const unsigned __int128 product = static_cast<unsigned __int128>(PosixAbsoluteTime()) * timebase.numerator;
    const int64_t ns = static_cast<int64_t>(product / timebase.denominator);
    if (ns == 0)
        return GetTimeOfDayNs();
    return ns;
}
