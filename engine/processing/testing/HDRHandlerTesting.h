#pragma once

#include <chrono>

// Test controls of the HDR detection.
class HDRHandlerTesting {
public:
    // The pass interval (500 ms) and the wait's step (100 ms) for handlers
    // made from now on; zero or negative values bring the defaults back.
    static void SetPassTiming(std::chrono::milliseconds interval, std::chrono::milliseconds step);
};
