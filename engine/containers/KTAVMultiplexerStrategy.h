#pragma once

#include "engine/queues/KTAVQueueStrategyInterface.h"

// The queue strategy a multiplexer installs on its video input in GOP-cache
// mode: a buffer it marks is handed to the multiplexer as a key frame.
class KTAVMultiplexerStrategy : public KTAVQueueStrategyInterface {
public:
    bool CheckBeforeAdd(KTAVMediaBufferPtr) override { return false; }
};
