#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"

// The two questions a threaded buffer queue asks about every buffer it adds,
// before and after queuing it. A true answer also delivers that buffer at
// once to the queue's target, on the adding thread; the buffer is queued
// whatever the answer.
class KTAVQueueStrategyInterface {
public:
    virtual ~KTAVQueueStrategyInterface() = default;

    virtual bool CheckBeforeAdd(KTAVMediaBufferPtr buffer) = 0;
    virtual bool CheckAfterAdd(KTAVMediaBufferPtr buffer) = 0;
};
