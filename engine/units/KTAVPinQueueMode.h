#pragma once

#include <cstdint>

// How a pin's queue moves buffers: on the writer's thread, on the queue's own
// worker thread, or not at all until a consumer pulls them.
enum KTAVPinQueueMode : int32_t {
    KTAVPinQueueModeNone = 0,             // the pin takes no buffers
    KTAVPinQueueModePassthrough = 1,      // delivered before the write returns
    KTAVPinQueueModeThreaded = 2,         // delivered in order by a worker thread
    KTAVPinQueueModeThreadedBlocking = 3, // as Threaded; a writer waits while full
    KTAVPinQueueModePull = 4,             // kept for the consumer's pulls
    KTAVPinQueueModePullBlocking = 5,     // as Pull; a writer waits while full
    KTAVPinQueueModePullRingBuffer = 6,   // audio samples in a byte ring
};

// "None", "Passthrough", ... "PullRingBuffer"; the empty text for any other
// value.
const char* KTAVPinQueueModeName(int32_t mode);
