#pragma once

#include <cstdint>

// One time-to-sample run: fSampleCount samples of fSampleDelta media units
// (unsigned in the file: a picture may be held for hours).
struct MP4SttsEntry {
    uint32_t fSampleDelta = 0;
    uint32_t fSampleCount = 0;
};
