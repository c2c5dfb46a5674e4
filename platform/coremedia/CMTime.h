#pragma once

// Rational times of CoreMedia: value / timescale seconds.

#include <cstdint>

using CMTimeValue = int64_t;
using CMTimeScale = int32_t;
using CMTimeFlags = uint32_t;

inline constexpr CMTimeFlags kCMTimeFlags_Valid = 1;

struct CMTime {
    CMTimeValue value;
    CMTimeScale timescale;
    CMTimeFlags flags;
    int64_t epoch;
};

inline constexpr CMTime kCMTimeInvalid{0, 0, 0, 0};
inline constexpr CMTime kCMTimeZero{0, 1, kCMTimeFlags_Valid, 0};

// A valid time; a timescale of 0 or less gives an invalid one.
CMTime CMTimeMake(int64_t value, int32_t timescale);
// The sum in the first time's timescale (the second is converted, truncated
// toward zero); invalid when either is invalid.
CMTime CMTimeAdd(CMTime a, CMTime b);
// Seconds as a double; 0 for an invalid time.
double CMTimeGetSeconds(CMTime time);
// The time in another timescale, truncated toward zero; invalid stays invalid.
CMTime CMTimeConvertScale(CMTime time, int32_t timescale);

inline bool CMTimeIsValid(CMTime time)
{
    return (time.flags & kCMTimeFlags_Valid) != 0;
}
