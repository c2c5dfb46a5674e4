#pragma once

#include "engine/core/KTAVDuration.h"

#include <cstdint>

// What a container has written, or will hold after the GOP being flushed.
struct KTAVMultiplexerTotals {
    int32_t videoFrames = 0;
    int32_t audioFrames = 0;
    KTAVDuration videoDuration;
    KTAVDuration audioDuration;
};
