/*
 * Maps a queue mode number to a fixed name. The parameter is a plain integer, so out-of-range
 * values such as 7 are allowed and give "", never null.
 */
#include "engine/units/KTAVPinQueueMode.h"

const char* KTAVPinQueueModeName(int32_t mode)
{
    switch (mode) {
    case KTAVPinQueueModeNone:
        return "None";
    case KTAVPinQueueModePassthrough:
        return "Passthrough";
    case KTAVPinQueueModeThreaded:
        return "Threaded";
    case KTAVPinQueueModeThreadedBlocking:
        return "ThreadedBlocking";
    case KTAVPinQueueModePull:
        return "Pull";
    case KTAVPinQueueModePullBlocking:
        return "PullBlocking";
    case KTAVPinQueueModePullRingBuffer:
        return "PullRingBuffer";
    default:
        return "";
    }
}
