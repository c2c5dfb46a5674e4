/*
 * Builds intervals from tick counts, converts them back, and combines or prints them. Conversions
 * are left to the MediaTimeBase passed in. Intersect and Unite change the interval in place and
 * treat invalid operands differently: one spreads the invalid state, the other skips it.
 */
#include "portable-core/time/MediaTimeInterval.h"

#include <algorithm>

#include "portable-core/text/CLogText.h"
#include "portable-core/time/MediaTimeBase.h"

MediaTimeInterval MediaTimeInterval::FromTicks(int64_t beginTicks, int64_t endTicks,
                                               const MediaTimeBase& base) {
    return MediaTimeInterval(base.ToTime(beginTicks), base.ToTime(endTicks));
}

MediaTimeInterval MediaTimeInterval::FromTicksAndDuration(int64_t beginTicks, int64_t durationTicks,
                                                          const MediaTimeBase& base) {
    const MediaTime b = base.ToTime(beginTicks);
    // An absent begin gives an interval that fails IsValid. Adding the duration to it could
    // produce an end that looks like a real time.
    if (b.whole < 0) return MediaTimeInterval(b, b);
    return MediaTimeInterval(b, b + base.TicksToDuration(durationTicks));
}

int64_t MediaTimeInterval::GetBeginTicks(const MediaTimeBase& base) const { return base.ToTicks(begin); }

int64_t MediaTimeInterval::GetEndTicks(const MediaTimeBase& base) const { return base.ToTicks(end); }

int64_t MediaTimeInterval::GetDurationTicks(const MediaTimeBase& base) const {
    // The length is rounded by itself, so this can differ from end ticks minus begin ticks. With
    // era 0 and unit 1, 0.4..1.6 has ticks 0 and 2, but its duration is 1.
    return base.DurationToTicks(GetLength());
}

void MediaTimeInterval::Intersect(const MediaTimeInterval& other) {
    if (!IsValid() || !other.IsValid()) {
        *this = Invalid();
        return;
    }
    begin = std::max(begin, other.begin);
    end = std::min(end, other.end);
    // Intervals that only touch still overlap: 0..2 and 2..4 give the valid, empty 2..2. For 0..1
    // and 2..3 the end 1 falls before the begin 2.
    if (end < begin) *this = Invalid();
}

void MediaTimeInterval::Unite(const MediaTimeInterval& other) {
    if (!other.IsValid()) return;
    if (!IsValid()) {
        *this = other;
        return;
    }
    // A gap between the two is covered as well: 0..1 and 3..4 give 0..4.
    begin = std::min(begin, other.begin);
    end = std::max(end, other.end);
}

void MediaTimeInterval::ToText(CLogText& text) const {
    if (!IsValid()) {
        text.Append("InvalidInterval");
        return;
    }
    begin.ToText(text);
    if (begin == end) return;
    text.Append("..");
    end.ToText(text);
}
