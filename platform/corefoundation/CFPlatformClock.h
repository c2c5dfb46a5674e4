#pragma once

#include <cstdint>

// The time base of run loops and dispatch queues: nanoseconds of the system's
// steady clock, or of a manual clock that only moves when a test moves it
// (testing/CFPlatformClockTesting.h).
class CFPlatformClock {
public:
    static uint64_t NowNanoseconds();
    static bool IsManual();

    // Test controls, reached through the testing header.
    static void UseManual(uint64_t startNanoseconds);
    static void UseSystem();
    // Moves the manual clock on and wakes every waiting run loop.
    static void Advance(uint64_t nanoseconds);
};
