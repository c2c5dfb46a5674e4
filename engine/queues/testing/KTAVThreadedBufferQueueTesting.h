#pragma once

#include "engine/core/KTAVTimestamp.h"

#include <functional>

// Test control of the threaded queues' hold-back: while a clock is
// installed, a worker measures a buffer's age on it instead of the engine
// clock, and rechecks it at least once a millisecond, so a test that moves
// its clock sees held buffers leave without waiting in real time. Only
// tests include this.
namespace KTAVThreadedBufferQueueTesting {

using EngineClock = std::function<KTAVTimestamp()>;

// Replaces any earlier clock; an empty clock restores the engine clock.
void SetEngineClock(EngineClock clock);

} // namespace KTAVThreadedBufferQueueTesting
