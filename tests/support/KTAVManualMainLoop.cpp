/*
 * Replaces the run loop's clock with one that moves only when told to, and runs the loop with a
 * zero timeout so that it never waits.
 */
#include "tests/support/KTAVManualMainLoop.h"

#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/testing/CFPlatformClockTesting.h"

KTAVManualMainLoop::KTAVManualMainLoop()
{
    // The manual clock must be in place before the start time is read, or ElapsedMilliseconds
    // would compare two different clocks.
    CFTestingUseManualClock();
    mStart = CFPlatformClock::NowNanoseconds();
    RunPending();
}

KTAVManualMainLoop::~KTAVManualMainLoop()
{
    RunPending();
    CFTestingUseSystemClock();
}

void KTAVManualMainLoop::RunPending()
{
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
}

void KTAVManualMainLoop::AdvanceMilliseconds(uint64_t milliseconds)
{
    // What arrived since the last run is handled at the current time first.
    RunPending();
    for (uint64_t i = 0; i < milliseconds; ++i) {
        CFTestingAdvanceClock(1'000'000);
        RunPending();
    }
}

uint64_t KTAVManualMainLoop::ElapsedMilliseconds() const
{
    return (CFPlatformClock::NowNanoseconds() - mStart) / 1'000'000;
}
