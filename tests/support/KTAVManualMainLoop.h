#pragma once

#include <cstdint>

// Drives the main thread's run loop (and so the main dispatch queue and the
// notification ports on it) on the manual run-loop clock, for tests on the
// main thread. The system clock comes back when the object goes.
class KTAVManualMainLoop {
public:
    KTAVManualMainLoop();
    ~KTAVManualMainLoop();
    KTAVManualMainLoop(const KTAVManualMainLoop&) = delete;
    KTAVManualMainLoop& operator=(const KTAVManualMainLoop&) = delete;

    // Runs what is due now.
    void RunPending();
    // Moves the clock on in 1 ms steps, running what falls due at each step.
    void AdvanceMilliseconds(uint64_t milliseconds);
    // Milliseconds since the object was made.
    uint64_t ElapsedMilliseconds() const;

private:
    uint64_t mStart = 0;
};
