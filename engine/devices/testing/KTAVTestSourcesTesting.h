#pragma once

#include <cstdint>

// Test controls of the test sources' process-wide state.
class KTAVTestSourcesTesting {
public:
    // The audio test sources' shared frame counter (0 at program start).
    static void SetSampleCounter(int32_t frames);
    static int32_t GetSampleCounter();
    // The combined sources' frequency seed back to 880 (as at program start).
    static void ResetFrequencySeed();
    static double GetFrequencySeed();
    // The video test picture's colour back to its start.
    static void ResetVideoAnimation();
};
