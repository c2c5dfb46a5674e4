#pragma once

#include <cstdint>

// One time-to-sample run: fSampleCount samples of fSampleDelta media units.
struct MP4SttsEntry {
    int32_t fSampleDelta = 0;
    uint32_t fSampleCount = 0;
};
