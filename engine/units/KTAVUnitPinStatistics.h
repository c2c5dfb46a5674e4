#pragma once

#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVTimestamp.h"

#include <cstdint>

// What a pin has counted of the buffers added to it: how many, how many
// bytes, and the gaps between one buffer's end and the next one's start.
struct KTAVUnitPinStatistics {
    int64_t bufferCount = 0;
    int64_t byteCount = 0;
    int64_t gapCount = 0;
    KTAVDuration gapTotal{0};
    bool valid = false;
    KTAVTimestamp expectedNextTimestamp = KTAVTimestamp::Invalid();
    KTAVTimestamp lastTimestamp = KTAVTimestamp::Invalid();
};
