/*
 * Turns the quotient of two doubles into a frame rate held as a whole numerator, a whole
 * denominator and a double value. SetFromRatio does the work, and the multiply and divide methods
 * go through it, passing either the stored fraction or, when IsExact finds that the fraction
 * merely approximates the rate, the stored double.
 */
#include "engine/core/KTAVRationalFrameRate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTolerance = 1e-6;

struct KnownRate {
    int32_t numerator, denominator;
};

constexpr KnownRate kKnownRates[] = {
    {5, 1},  {60, 11}, {6, 1},  {20, 3},     {15, 2}, {60, 7},  {10, 1},    {12, 1},    {15, 1},
    {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {48, 1}, {50, 1}, {60000, 1001}, {60, 1},
};

bool IsWholeWithinTolerance(double value)
{
    return value - std::trunc(value) <= kTolerance;
}

} // namespace

double KTAVRationalToDouble(int32_t numerator, int32_t denominator)
{
    return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
}

void KTAVRationalFrameRate::SetFromRatio(bool keepRounded, double x, double y)
{
    // Callers pass this object's own fields, which can be cleared first because x and y are
    // copies. A zero or negative side then leaves the rate at 0/0 with value 0, so dividing by 0
    // clears the rate.
    mNumerator = 0;
    mDenominator = 0;
    mRate = 0.0;
    if (x < kTolerance || y < kTolerance)
        return;

    const double ratio = x / y;
    // Matching by value also reduces the fraction: 60000/1001 divided by 2 arrives as 60000/2002
    // and is stored as 30000/1001.
    for (const KnownRate& known : kKnownRates) {
        double rate = KTAVRationalToDouble(known.numerator, known.denominator);
        if (std::fabs(rate - ratio) <= kTolerance) {
            mNumerator = known.numerator;
            mDenominator = known.denominator;
            mRate = rate;
            return;
        }
    }

    // The largest multiplier that makes both sides whole wins.
    const double limit = std::min(2'000'000'000.0 / std::max(x, y), 1001.0);
    bool fitted = false;
    // Returns whether m was within the limit, not whether it fitted. The limit keeps both products
    // at or below 2,000,000,000, so the casts to int32_t cannot overflow. Each later fit
    // overwrites the earlier one: 12.5 / 1 fits first as 25/2 and ends as 12500/1000.
    auto tryMultiplier = [&](double m) {
        if (m > limit)
            return false;
        double mx = m * x, my = m * y;
        if (IsWholeWithinTolerance(mx) && IsWholeWithinTolerance(my)) {
            mNumerator = static_cast<int32_t>(std::trunc(mx));
            mDenominator = static_cast<int32_t>(std::trunc(my));
            mRate = KTAVRationalToDouble(mNumerator, mDenominator);
            fitted = true;
        }
        return true;
    };
    bool inLimit = true;
    for (int m = 1; m <= 60 && inLimit; ++m)
        inLimit = tryMultiplier(m);
    if (inLimit && tryMultiplier(1000))
        tryMultiplier(1001);
    if (fitted)
        return;

    // The bound keeps ratio * 1000 within int32_t; a larger ratio leaves the rate cleared. For
    // 23.97612 / 1 the fraction becomes 23976/1000, and the value is 23.976 with keepRounded or
    // 23.97612 without, in which case IsExact is false.
    if (ratio <= 2'000'000.0) {
        mNumerator = static_cast<int32_t>(std::trunc(x * 1000.0 / y));
        mDenominator = 1000;
        mRate = keepRounded ? mNumerator / 1000.0 : ratio;
    }
}

bool KTAVRationalFrameRate::IsExact() const
{
    return std::fabs(mRate - KTAVRationalToDouble(mNumerator, mDenominator)) < kTolerance;
}

void KTAVRationalFrameRate::MultiplyBy(int32_t factor)
{
    // The product is formed in double because it may exceed int32_t.
    if (IsExact())
        SetFromRatio(true, static_cast<double>(factor) * mNumerator, mDenominator);
    else
        SetFromRatio(false, mRate * factor, 1.0);
}

void KTAVRationalFrameRate::MultiplyBy(double factor)
{
    if (IsExact())
        SetFromRatio(false, mNumerator * factor, mDenominator);
    else
        SetFromRatio(false, mRate * factor, 1.0);
}

void KTAVRationalFrameRate::DivideBy(int32_t divisor)
{
    if (IsExact())
        SetFromRatio(true, mNumerator, static_cast<double>(divisor) * mDenominator);
    else
        SetFromRatio(false, mRate, divisor);
}

void KTAVRationalFrameRate::DivideBy(double divisor)
{
    if (IsExact())
        SetFromRatio(false, mNumerator, mDenominator * divisor);
    else
        SetFromRatio(false, mRate, divisor);
}
