#pragma once

#include "engine/core/KTAVDuration.h"

#include <cstdint>
#include <string>

// Frames per second; 0 means no rate.
using KTAVVideoFrameRateFps_t = double;

// The rate index of the engine's rate table: 0 none, 1 25, 2 30000/1001,
// 3 30, 4 50, 5 60000/1001, 6 60, 7 120, 8 144, 9 240. A type of its own, so
// that a whole-number rate is never taken for an index.
enum class KTAVVideoFrameRateIndex : uint32_t {};

// A rate in whole hundredths of a frame per second, truncated toward zero;
// rates beyond the 32-bit range saturate and NaN gives 0.
int32_t KTAVFrameRateHundredths(KTAVVideoFrameRateFps_t rate);

// A frame rate compared exactly, as doubles.
class KTAVVideoFrameRateFpsExact {
public:
    KTAVVideoFrameRateFpsExact() = default;
    KTAVVideoFrameRateFpsExact(KTAVVideoFrameRateFps_t rate)
        : mRate(rate)
    {
    }
    // An index above 9 is reported and gives rate 0.
    explicit KTAVVideoFrameRateFpsExact(KTAVVideoFrameRateIndex index);
    KTAVVideoFrameRateFpsExact(const KTAVVideoFrameRateFpsExact&) = default;
    KTAVVideoFrameRateFpsExact& operator=(const KTAVVideoFrameRateFpsExact&) = default;

    virtual KTAVVideoFrameRateFpsExact& operator=(KTAVVideoFrameRateFps_t rate);
    virtual bool operator==(KTAVVideoFrameRateFps_t rate) const;
    // The negation of the (possibly overridden) equality.
    virtual bool operator!=(KTAVVideoFrameRateFps_t rate) const;
    virtual bool operator>(KTAVVideoFrameRateFps_t rate) const;
    virtual bool operator>=(KTAVVideoFrameRateFps_t rate) const;
    virtual bool operator<(KTAVVideoFrameRateFps_t rate) const;
    virtual bool operator<=(KTAVVideoFrameRateFps_t rate) const;

    KTAVVideoFrameRateFps_t GetRate() const { return mRate; }
    operator KTAVVideoFrameRateFps_t() const { return mRate; }

    // One frame's length rounded to the nearest microsecond (halves up); 0
    // for a rate of 0 or less.
    KTAVDuration GetFrameDuration() const;
    // The rates the engine accepts: above 9 and below 150, or above 239 and
    // below 241.
    bool IsValid() const;

    // Equal in whole hundredths of a frame per second (truncated); with
    // allow1001 a rate and its 1000/1001 (NTSC) neighbour count as equal too.
    bool IsEqual(KTAVVideoFrameRateFps_t other, bool allow1001) const;
    static bool IsEqual(KTAVVideoFrameRateFps_t a, KTAVVideoFrameRateFps_t b, bool allow1001);

    // The display text of a rate: the nearest common rate ("29.97", "60"),
    // "0.0" for no rate, or "less than 24" / "more than 144".
    static std::string ToString(KTAVVideoFrameRateFps_t rate);
    // n/1 for whole rates, n/1001 for NTSC rates, else n/10000.
    static void ToRational(KTAVVideoFrameRateFps_t rate, int32_t* numerator, int32_t* denominator);
    void GetRational(int32_t* numerator, int32_t* denominator) const;

protected:
    KTAVVideoFrameRateFps_t mRate = 0.0;
};

// True when a is at least 1.1 times b.
bool KTAVIsFrameRateMuchHigher(KTAVVideoFrameRateFps_t a, KTAVVideoFrameRateFps_t b);
