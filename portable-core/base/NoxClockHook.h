#pragma once

#include <cstdint>

// A stand-in for the wall clock and for sleeps. While one is installed,
// GetTimeOfDayNs answers its Now and SleepNanoseconds calls its Sleep instead
// of sleeping. Only test controls install one (portable-core/testing).
class INoxClockHook {
public:
    virtual ~INoxClockHook() = default;
    // Wall-clock nanoseconds.
    virtual int64_t Now() = 0;
    // Stands for a sleep of ns nanoseconds (ns > 0).
    virtual void Sleep(int64_t ns) = 0;
};

// The installed hook, or null for the real clock.
INoxClockHook* NoxGetClockHook();
// Installs the hook (null: the real clock again); returns the one replaced.
INoxClockHook* NoxInstallClockHook(INoxClockHook* hook);
