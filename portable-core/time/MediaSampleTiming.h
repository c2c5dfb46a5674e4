#pragma once

#include "portable-core/time/MediaTime.h"
#include "portable-core/time/MediaTimeInterval.h"

class CLogText;

// Relates a stretch of samples to the stretch of presentation time it plays
// in. The dts and qts are absent while their whole is negative.
struct MediaSampleTiming {
    MediaTimeInterval sample;
    MediaTimeInterval presentation;
    MediaTime dts = MediaTime::Invalid();
    MediaTime qts = MediaTime::Invalid();

    bool HasDts() const { return dts.whole >= 0; }
    bool HasQts() const { return qts.whole >= 0; }

    // Sample length over presentation length; 1 when both are empty, infinite
    // when only the presentation is.
    double GetSpeed() const;
    // Moves presentation.end so that the speed becomes x.
    void SetSpeed(double x);

    MediaTime SampleToPresentation(const MediaTime& time) const;
    MediaTime PresentationToSample(const MediaTime& time) const;
    MediaTime SampleToPresentationDuration(const MediaTime& duration) const;
    MediaTime PresentationToSampleDuration(const MediaTime& duration) const;
    MediaTimeInterval SampleToPresentation(const MediaTimeInterval& interval) const;
    MediaTimeInterval PresentationToSample(const MediaTimeInterval& interval) const;

    // Moves all four times and the dts (not the qts).
    void Shift(const MediaTime& d);
    void ShiftBack(const MediaTime& d);

    void ExtendStart(const MediaTime& d);
    void ExtendEnd(const MediaTime& d);
    // With scaled set, the sample side moves by d x speed and the
    // presentation side by d / speed; the dts always by d.
    void ExtendStart(const MediaTime& d, bool scaled);
    void ExtendEnd(const MediaTime& d, bool scaled);
    // The scaled amounts added to both begins and both ends.
    void ShiftScaled(const MediaTime& d, bool scaled);

    void Intersect(const MediaSampleTiming& other);
    void Unite(const MediaSampleTiming& other);

    // "[Sample:0..2 Presentation:0..1 Speed:2.000 DTS:.. QTS:..]".
    void ToText(CLogText& text) const;

private:
    MediaTime SampleLength() const { return sample.end - sample.begin; }
    MediaTime PresentationLength() const { return presentation.end - presentation.begin; }
};
