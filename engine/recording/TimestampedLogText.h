#pragma once

#include <cstdint>

#include "portable-core/time/AppendDurationText.h"

class CLogText;

// A time base as two nanosecond values: the era (a wall-clock moment) and
// the unit (a length).
struct TimeBaseNs {
    int64_t era = 0;
    int64_t unit = 0;
};

// Appends the local time of day of a wall-clock moment as "HH:MM:SS.tttt"
// (ten-thousandths of a second). Moments of 0 or less and the two extreme
// values give the time of day of the epoch.
void AppendTimeOfDayText(CLogText& text, int64_t wallClockNs);

// Appends "[TimeBase Era:<time of day> Unit:<duration>]".
void AppendTimeBaseText(CLogText& text, const TimeBaseNs& timeBase);
