#include "portable-core/time/MediaSampleTiming.h"

#include <algorithm>
#include <limits>

#include "portable-core/text/CLogText.h"

namespace {
const MediaTime kZero(0, 0.0);
}

double MediaSampleTiming::GetSpeed() const {
    const MediaTime s = SampleLength();
    const MediaTime p = PresentationLength();
    if (p > kZero) return s.ToDouble() / p.ToDouble();
    return s <= kZero ? 1.0 : std::numeric_limits<double>::infinity();
}

void MediaSampleTiming::SetSpeed(double x) {
    const MediaTime s = SampleLength();
    if (x <= 0.0 || s <= kZero)
        presentation.end = presentation.begin;
    else
        presentation.end = presentation.begin + s * (1.0 / x);
}

MediaTime MediaSampleTiming::SampleToPresentation(const MediaTime& time) const {
    const MediaTime s = SampleLength();
    const MediaTime p = PresentationLength();
    if (s == p || s <= kZero) return time + (presentation.begin - sample.begin);
    return presentation.begin + (time - sample.begin) * (p.ToDouble() / s.ToDouble());
}

MediaTime MediaSampleTiming::PresentationToSample(const MediaTime& time) const {
    const MediaTime s = SampleLength();
    const MediaTime p = PresentationLength();
    if (p == s || p <= kZero) return time - (presentation.begin - sample.begin);
    return sample.begin + (time - presentation.begin) * (s.ToDouble() / p.ToDouble());
}

MediaTime MediaSampleTiming::SampleToPresentationDuration(const MediaTime& duration) const {
    const MediaTime s = SampleLength();
    const MediaTime p = PresentationLength();
    if (s == p || s <= kZero) return duration;
    return duration * (p.ToDouble() / s.ToDouble());
}

MediaTime MediaSampleTiming::PresentationToSampleDuration(const MediaTime& duration) const {
    const MediaTime s = SampleLength();
    const MediaTime p = PresentationLength();
    if (p == s || p <= kZero) return duration;
    return duration * (s.ToDouble() / p.ToDouble());
}

MediaTimeInterval MediaSampleTiming::SampleToPresentation(const MediaTimeInterval& interval) const {
    const MediaTime b = SampleToPresentation(interval.begin);
    if (b.whole < 0) return MediaTimeInterval(b, b);
    return MediaTimeInterval(b, b + SampleToPresentationDuration(interval.GetLength()));
}

MediaTimeInterval MediaSampleTiming::PresentationToSample(const MediaTimeInterval& interval) const {
    const MediaTime b = PresentationToSample(interval.begin);
    if (b.whole < 0) return MediaTimeInterval(b, b);
    return MediaTimeInterval(b, b + PresentationToSampleDuration(interval.GetLength()));
}

void MediaSampleTiming::Shift(const MediaTime& d) {
    sample.begin += d;
    sample.end += d;
    presentation.begin += d;
    presentation.end += d;
    if (HasDts()) dts += d;
}

void MediaSampleTiming::ShiftBack(const MediaTime& d) {
    sample.begin -= d;
    sample.end -= d;
    presentation.begin -= d;
    presentation.end -= d;
    if (HasDts()) dts -= d;
}

void MediaSampleTiming::ExtendStart(const MediaTime& d) {
    sample.begin -= d;
    presentation.begin -= d;
    if (HasDts()) dts -= d;
}

void MediaSampleTiming::ExtendEnd(const MediaTime& d) {
    sample.end += d;
    presentation.end += d;
}

void MediaSampleTiming::ExtendStart(const MediaTime& d, bool scaled) {
    const double speed = GetSpeed();
    sample.begin -= scaled ? d * speed : d;
    presentation.begin -= scaled ? d * (1.0 / speed) : d;
    if (HasDts()) dts -= d;
}

void MediaSampleTiming::ExtendEnd(const MediaTime& d, bool scaled) {
    const double speed = GetSpeed();
    sample.end += scaled ? d * speed : d;
    presentation.end += scaled ? d * (1.0 / speed) : d;
}

void MediaSampleTiming::ShiftScaled(const MediaTime& d, bool scaled) {
    const double speed = GetSpeed();
    const MediaTime sampleAmount = scaled ? d * speed : d;
    const MediaTime presentationAmount = scaled ? d * (1.0 / speed) : d;
    sample.begin += sampleAmount;
    sample.end += sampleAmount;
    presentation.begin += presentationAmount;
    presentation.end += presentationAmount;
}

void MediaSampleTiming::Intersect(const MediaSampleTiming& other) {
    sample.Intersect(other.sample);
    presentation.Intersect(other.presentation);
    if (HasDts() && other.HasDts()) dts = std::max(dts, other.dts);
}

void MediaSampleTiming::Unite(const MediaSampleTiming& other) {
    sample.Unite(other.sample);
    presentation.Unite(other.presentation);
    if (HasDts() && other.HasDts()) dts = std::min(dts, other.dts);
}

void MediaSampleTiming::ToText(CLogText& text) const {
    text.Append("[Sample:");
    sample.ToText(text);
    text.Append(" Presentation:");
    presentation.ToText(text);
    const double speed = GetSpeed();
    if (speed != 1.0) text.AppendFormat(63, " Speed:%.3f", speed);
    if (HasDts()) {
        text.Append(" DTS:");
        dts.ToText(text);
    }
    if (HasQts()) {
        text.Append(" QTS:");
        qts.ToText(text);
    }
    text.Append("]");
}
