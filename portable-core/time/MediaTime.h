#pragma once

#include <compare>
#include <cstdint>

#include "portable-core/time/MediaTimeScale.h"

class CLogText;

// A time of whole units plus a fraction kept in [-0.5, 0.5), so that long
// running times keep full precision. A negative whole marks an absent time
// where a record allows one.
struct MediaTime {
    int64_t whole = 0;
    double fraction = 0.0;

    constexpr MediaTime() = default;
    // Stores the two parts as given; call NormalizeMediaTime to bring the
    // fraction into range.
    constexpr MediaTime(int64_t w, double f = 0.0) : whole(w), fraction(f) {}

    // The time that stands for "none": whole -1, fraction 0.
    static constexpr MediaTime Invalid() { return MediaTime(-1, 0.0); }
    // A value taken from a double, normalised.
    static MediaTime FromDouble(double value);
    // (ticks - origin) / rate; a zero rate gives the invalid time.
    static MediaTime FromTicks(int64_t ticks, const MediaTimeScale& scale);
    // ticks / rate; a zero rate gives the invalid time.
    static MediaTime FromDurationTicks(int64_t ticks, const MediaTimeScale& scale);

    int64_t ToTicks(const MediaTimeScale& scale) const;
    int64_t ToDurationTicks(const MediaTimeScale& scale) const;
    double ToDouble() const { return static_cast<double>(whole) + fraction; }

    MediaTime& operator+=(const MediaTime& other);
    MediaTime& operator-=(const MediaTime& other);
    // Exact split: the whole part is multiplied in integer arithmetic.
    MediaTime& operator*=(double x);
    MediaTime& operator*=(int64_t n);
    MediaTime& operator*=(int n) { return *this *= static_cast<int64_t>(n); }
    // Integer division of the whole part; dividing by 0 gives the invalid time
    // instead of a division fault.
    MediaTime& operator/=(int64_t n);
    MediaTime& operator/=(int n) { return *this /= static_cast<int64_t>(n); }

    MediaTime operator-() const;

    // Ordered by whole first, then fraction.
    std::strong_ordering operator<=>(const MediaTime& other) const;
    bool operator==(const MediaTime& other) const { return whole == other.whole && fraction == other.fraction; }

    // Appends at most 63 characters: "5", "1.750", "-2.750".
    void ToText(CLogText& text) const;
};

// Moves the fraction's integer part into whole and the fraction into [-0.5, 0.5).
void NormalizeMediaTime(MediaTime& time);
void AddMediaTime(MediaTime& time, const MediaTime& other);

MediaTime operator+(MediaTime a, const MediaTime& b);
MediaTime operator-(MediaTime a, const MediaTime& b);
MediaTime operator*(MediaTime a, double x);
MediaTime operator*(MediaTime a, int64_t n);
MediaTime operator/(MediaTime a, int64_t n);
inline MediaTime operator*(MediaTime a, int n) { return a * static_cast<int64_t>(n); }
inline MediaTime operator/(MediaTime a, int n) { return a / static_cast<int64_t>(n); }
