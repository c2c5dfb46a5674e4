#pragma once

#include <cstdint>

// The signal the capture chip reports; all zero without a signal. An
// interlaced signal's height is the full frame height; fractional rates are
// rate x 1000 / 1001.
struct KX200_SignalInfo {
    int32_t width = 0;
    int32_t height = 0;
    double frameRate = 0.0;
    uint8_t interlaced = 0;
};
