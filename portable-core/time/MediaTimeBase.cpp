/*
 * Maps tick counts to times and back through a linear scale: a time is (ticks - era) / unit, and a
 * tick count is time * unit + era, rounded. The duration conversions use the unit alone, because
 * an era cancels out between two points. Tick results go through RoundMediaTimeToTick.
 */
#include "portable-core/time/MediaTimeBase.h"

#include "portable-core/text/CLogText.h"

int64_t RoundMediaTimeToTick(const MediaTime& time) {
    MediaTime t = time;
    // Normalising makes whole the nearest tick: 2.5 becomes (3, -0.5) and gives 3, while -2.5
    // becomes (-2, -0.5) and gives -2.
    NormalizeMediaTime(t);
    if (t.fraction < -0.5) return t.whole - 1;
    if (t.fraction >= 0.5) return t.whole + 1;
    return t.whole;
}

MediaTime MediaTimeBase::ToTime(int64_t ticks) const {
    const double perUnit = unit.ToDouble();
    // Dividing by a zero unit gives an infinite or undefined quotient, which
    // no time can hold (the fraction would be NaN): such a time is invalid.
    if (perUnit == 0.0) return MediaTime::Invalid();
    // The era is subtracted before the change to double, so large tick counts close to the era
    // keep their low digits. With era 100 and unit 50, tick 225 gives 2.5.
    const MediaTime sinceEra = MediaTime(ticks) - era;
    return MediaTime::FromDouble(sinceEra.ToDouble() / perUnit);
}

int64_t MediaTimeBase::ToTicks(const MediaTime& time) const {
    return RoundMediaTimeToTick(unit * time.ToDouble() + era);
}

int64_t MediaTimeBase::DurationToTicks(double duration) const {
    return RoundMediaTimeToTick(unit * duration);
}

MediaTime MediaTimeBase::TicksToDuration(int64_t ticks) const {
    const double perUnit = unit.ToDouble();
    if (perUnit == 0.0) return MediaTime::Invalid();
    return MediaTime::FromDouble(static_cast<double>(ticks) / perUnit);
}

MediaTime MediaTimeBase::TicksToDurationExact(int64_t ticks) const {
    const double perUnit = unit.ToDouble();
    if (perUnit == 0.0) return MediaTime::Invalid();
    // With unit 0.5 the factor is 2, and the count is multiplied in integers without first
    // becoming a double.
    return MediaTime(ticks) * (1.0 / perUnit);
}

void MediaTimeBase::ToText(CLogText& text) const {
    text.Append("[TimeBase Era:");
    era.ToText(text);
    text.Append(" Unit:");
    unit.ToText(text);
    text.Append("]");
}
