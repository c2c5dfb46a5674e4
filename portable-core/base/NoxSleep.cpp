#include "portable-core/base/NoxSleep.h"

#include "portable-core/base/NoxClockHook.h"

#include <unistd.h>

#include <limits>

namespace {
// usleep takes at most 32 bits of microseconds: sleep long waits in pieces.
constexpr int64_t kLongestPieceNs = 2000000000000;
constexpr useconds_t kLongestPieceUs = 2000000000;
} // namespace

void SleepNanoseconds(int64_t ns)
{
    if (ns < 0)
        return;
    if (INoxClockHook* hook = NoxGetClockHook()) {
        if (ns > 0)
            hook->Sleep(ns);
        return;
    }
    while (ns > kLongestPieceNs) {
        usleep(kLongestPieceUs);
        ns -= kLongestPieceNs;
    }
    usleep(static_cast<useconds_t>((ns + 999) / 1000));
}

void SleepMicroseconds(uint64_t us)
{
    // Larger counts than the nanosecond range holds sleep as long as it can.
    constexpr uint64_t kMaxUs = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / 1000;
    SleepNanoseconds(static_cast<int64_t>(us > kMaxUs ? kMaxUs : us) * 1000);
}

void SleepMilliseconds(int ms)
{
    SleepNanoseconds(static_cast<int64_t>(ms) * 1000000);
}
