/*
 * Compares, names and converts frame rates held as floating-point numbers. The operators here
 * compare the stored value exactly, while IsEqual works on whole hundredths from
 * KTAVFrameRateHundredths and can also accept a rate and its 1000/1001 variant. ToString and
 * ToRational use tolerances of their own, so two rates with the same text need not be equal.
 */
#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"

#include "portable-core/base/KTAVAssertionFailed.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Double to int32, truncated toward zero, saturating; NaN gives 0.
int32_t SaturatingInt32(double value)
{
    // NaN fails both range checks below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

KTAVVideoFrameRateFps_t RateOfIndex(KTAVVideoFrameRateIndex index)
{
    // The cast lets an index outside the listed values reach the default, which gives rate 0.
    switch (static_cast<uint32_t>(index)) {
    case 0:
        return 0.0;
    case 1:
        return 25.0;
    case 2:
        return 30000.0 / 1001.0;
    case 3:
        return 30.0;
    case 4:
        return 50.0;
    case 5:
        return 60000.0 / 1001.0;
    case 6:
        return 60.0;
    case 7:
        return 120.0;
    case 8:
        return 144.0;
    case 9:
        return 240.0;
    default:
        KTAVAssertionFailed();
        return 0.0;
    }
}

} // namespace

int32_t KTAVFrameRateHundredths(KTAVVideoFrameRateFps_t rate)
{
    // Truncates, does not round: 24000/1001 gives 2397.6 and so 2397.
    return SaturatingInt32(rate * 100.0);
}

KTAVVideoFrameRateFpsExact::KTAVVideoFrameRateFpsExact(KTAVVideoFrameRateIndex index)
    : mRate(RateOfIndex(index))
{
}

KTAVVideoFrameRateFpsExact& KTAVVideoFrameRateFpsExact::operator=(KTAVVideoFrameRateFps_t rate)
{
    mRate = rate;
    return *this;
}

bool KTAVVideoFrameRateFpsExact::operator==(KTAVVideoFrameRateFps_t rate) const { return mRate == rate; }
// Goes through the virtual operator==, so a derived class that overrides that one gets a matching
// != with it.
bool KTAVVideoFrameRateFpsExact::operator!=(KTAVVideoFrameRateFps_t rate) const { return !(*this == rate); }
bool KTAVVideoFrameRateFpsExact::operator>(KTAVVideoFrameRateFps_t rate) const { return mRate > rate; }
bool KTAVVideoFrameRateFpsExact::operator>=(KTAVVideoFrameRateFps_t rate) const { return mRate >= rate; }
bool KTAVVideoFrameRateFpsExact::operator<(KTAVVideoFrameRateFps_t rate) const { return mRate < rate; }
bool KTAVVideoFrameRateFpsExact::operator<=(KTAVVideoFrameRateFps_t rate) const { return mRate <= rate; }

KTAVDuration KTAVVideoFrameRateFpsExact::GetFrameDuration() const
{
    // NaN and infinities give no duration either.
    if (!(mRate > 0.0) || !std::isfinite(mRate))
        return KTAVDuration(0);
    const double second = static_cast<double>(KTAVDuration::OneSecond().GetMicroseconds());
    // Adding half a microsecond before the truncation rounds to the nearest one: 25 fps gives
    // 40000, 60 fps gives 16667 and 30000/1001 gives 33367.
    const double frame = (second / 1e6 / mRate + 0.0000005) * 1e6;
    return KTAVDuration(static_cast<int64_t>(frame));
}

bool KTAVVideoFrameRateFpsExact::IsValid() const
{
    // The bounds themselves are excluded, and so is the gap between the ranges: 144 and 240 pass,
    // 150 and 200 do not.
    return (mRate > 9.0 && mRate < 150.0) || (mRate > 239.0 && mRate < 241.0);
}

bool KTAVVideoFrameRateFpsExact::IsEqual(KTAVVideoFrameRateFps_t other, bool allow1001) const
{
    return IsEqual(mRate, other, allow1001);
}

bool KTAVVideoFrameRateFpsExact::IsEqual(KTAVVideoFrameRateFps_t a, KTAVVideoFrameRateFps_t b, bool allow1001)
{
    const int32_t ha = KTAVFrameRateHundredths(a);
    const int32_t hb = KTAVFrameRateHundredths(b);
    if (ha == hb)
        return true;
    if (!allow1001)
        return false;
    // Widened so that rates far above any real one cannot overflow.
    const int64_t wa = ha;
    const int64_t wb = hb;
    // Either side may be the slower one, so both directions are tried. For 24 and 24000/1001, 2400
    // x 1000 / 1001 truncates to 2397, the same value the slower rate was truncated to.
    return wa == wb * 1000 / 1001 || wb == wa * 1000 / 1001;
}

std::string KTAVVideoFrameRateFpsExact::ToString(KTAVVideoFrameRateFps_t rate)
{
    // Also catches NaN and rates closer to zero than 0.01.
    if (KTAVFrameRateHundredths(rate) == 0)
        return "0.0";
    struct Row {
        double below;
        const char* text;
    };
    // The first row whose bound lies above the rate wins, so the bounds must stay in ascending
    // order. 29.97 is below 29.985 and gives "29.97", 30 goes on to the next row, and 23.976 gives
    // "24".
    static const Row kRows[] = {
        {23.9, "less than 24"}, {24.5, "24"},   {28.0, "25"},     {29.985, "29.97"}, {40.0, "30"},
        {49.0, "48"},           {55.0, "50"},   {59.97, "59.94"}, {80.0, "60"},      {98.0, "96"},
        {110.0, "100"},         {119.94, "119.88"}, {132.0, "120"}, {144.2, "144"},
    };
    for (const Row& row : kRows) {
        if (rate < row.below)
            return row.text;
    }
    // Past the last row only rates near 240 have a name; 200 gives "more than 144".
    if (rate > 239.5 && rate < 240.5)
        return "240";
    return "more than 144";
}

void KTAVVideoFrameRateFpsExact::ToRational(KTAVVideoFrameRateFps_t rate, int32_t* numerator, int32_t* denominator)
{
    int32_t n;
    int32_t d;
    const double whole = std::floor(rate + 0.5);
    // Must come before the 1001 test, whose tolerance would otherwise turn 5 into 5000/1001.
    if (std::fabs(rate - whole) < 0.0001) {
        n = SaturatingInt32(whole);
        d = 1;
    } else {
        const double ntsc = std::floor(1.001 * rate + 0.5) * 1000.0;
        // The tolerance of 10 is about 0.01 fps, so rounded rates match too: for 23.98, 24000 and
        // 24003.98 are close enough and the result is 24000/1001.
        if (std::fabs(ntsc - 1001.0 * rate) < 10.0) {
            n = SaturatingInt32(ntsc);
            d = 1001;
        } else {
            // The fraction is not reduced: 12.5 gives 125000/10000.
            n = SaturatingInt32(std::floor(rate * 10000.0 + 0.5));
            d = 10000;
        }
    }
    // Either output may be null when the caller needs just one part.
    if (numerator)
        *numerator = n;
    if (denominator)
        *denominator = d;
}

void KTAVVideoFrameRateFpsExact::GetRational(int32_t* numerator, int32_t* denominator) const
{
    ToRational(mRate, numerator, denominator);
}

bool KTAVIsFrameRateMuchHigher(KTAVVideoFrameRateFps_t a, KTAVVideoFrameRateFps_t b)
{
    // At least ten percent higher: 60 against 50 is 1.2 and counts, 30 against 29.97 does not.
    // With b at 0 a positive a gives infinity and true, while 0 against 0 gives NaN and false.
    return a / b >= 1.1;
}
