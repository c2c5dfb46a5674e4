#pragma once

#include <cstdint>

#include "portable-core/time/MediaTime.h"

class CLogText;

// Converts between times and integer tick counts: era is the tick count at
// time 0, unit the ticks per unit of time.
struct MediaTimeBase {
    MediaTime era;
    MediaTime unit{1, 0.0};

    constexpr MediaTimeBase() = default;
    constexpr MediaTimeBase(const MediaTime& e, const MediaTime& u) : era(e), unit(u) {}

    MediaTime ToTime(int64_t ticks) const;
    // Rounded to the nearest tick, an exact half going up.
    int64_t ToTicks(const MediaTime& time) const;
    int64_t DurationToTicks(double duration) const;
    int64_t DurationToTicks(const MediaTime& duration) const { return DurationToTicks(duration.ToDouble()); }
    // ticks / unit as a double.
    MediaTime TicksToDuration(int64_t ticks) const;
    // (ticks, 0) multiplied exactly by 1 / unit.
    MediaTime TicksToDurationExact(int64_t ticks) const;

    // "[TimeBase Era:<era> Unit:<unit>]".
    void ToText(CLogText& text) const;
};

// The nearest whole tick of a time: a fraction below -0.5 gives one less, one
// of 0.5 or more one more.
int64_t RoundMediaTimeToTick(const MediaTime& time);
