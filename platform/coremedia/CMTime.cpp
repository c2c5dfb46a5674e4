/*
 * Makes, rescales and adds rational times, passing invalid input on as an invalid time.
 */
#include "platform/coremedia/CMTime.h"

CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    if (timescale <= 0)
        return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeConvertScale(CMTime time, int32_t timescale)
{
    if (!CMTimeIsValid(time) || timescale <= 0)
        return kCMTimeInvalid;
    if (time.timescale == timescale)
        return time;
    // The product can exceed 64 bits, hence __int128. 1001/30000 in timescale 600 is 1001 * 600 /
    // 30000 = 20.02, stored as 20.
    const __int128 scaled = static_cast<__int128>(time.value) * timescale / time.timescale;
    return CMTime{static_cast<int64_t>(scaled), timescale, kCMTimeFlags_Valid, time.epoch};
}

CMTime CMTimeAdd(CMTime a, CMTime b)
{
    if (!CMTimeIsValid(a) || !CMTimeIsValid(b))
        return kCMTimeInvalid;
    // Order matters: 1/2 + 1/3 stays 1/2, as 1/3 becomes 0/2, while 1/3 + 1/2 gives 2/3.
    const CMTime converted = CMTimeConvertScale(b, a.timescale);
    return CMTime{a.value + converted.value, a.timescale, kCMTimeFlags_Valid, a.epoch};
}

double CMTimeGetSeconds(CMTime time)
{
    if (!CMTimeIsValid(time))
        return 0.0;
    return static_cast<double>(time.value) / static_cast<double>(time.timescale);
}
