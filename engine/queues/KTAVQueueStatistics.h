#pragma once

#include "engine/core/KTAVTimestamp.h"

#include <cstdint>

// The statistics record of one pin's queue. A fresh record holds the values
// below; the queue fills what it measures and the pin then writes its queue
// mode. The engine manager marks input pins and stores the pin index.
struct KTAVQueueStatistics {
    int32_t queueMode = 0; // a KTAVPinQueueMode
    bool isInput = false;
    int32_t pinIndex = -1;
    double frameRate = 0.0; // frames per second
    int64_t bufferCount = 0;
    int64_t byteCount = 0;
    int64_t maxBufferCount = 0;
    int64_t maxByteCount = 0;
    int64_t droppedBufferCount = 0;
    KTAVTimestamp firstTimestamp = KTAVTimestamp::Invalid();
    KTAVTimestamp lastTimestamp = KTAVTimestamp::Invalid();
    int64_t reserved = 0;
};

// The manager's name for the same record.
using KTAVPinStatistics = KTAVQueueStatistics;
