#pragma once

// Test controls of the run-loop clock: a manual clock that moves only when
// the test moves it, so delayed work runs exactly when the test says.

#include "platform/corefoundation/CFPlatformClock.h"

#include <cstdint>

inline void CFTestingUseManualClock(uint64_t startNanoseconds = 1'000'000'000ull)
{
    CFPlatformClock::UseManual(startNanoseconds);
}

inline void CFTestingUseSystemClock()
{
    CFPlatformClock::UseSystem();
}

inline void CFTestingAdvanceClock(uint64_t nanoseconds)
{
    CFPlatformClock::Advance(nanoseconds);
}
