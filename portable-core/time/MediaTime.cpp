/*
 * Carries out the arithmetic, tick conversion and text form of times held as a 64-bit whole plus a
 * double fraction. Operations work on the two parts separately, so a large whole is not squeezed
 * into a double, and then pass the result through NormalizeMediaTime. That step gives a value a
 * single split, which the comparison operators depend on. Integer work wraps on overflow, and a
 * zero divisor yields the invalid time.
 */
#include "portable-core/time/MediaTime.h"

#include <cmath>

#include "portable-core/text/CLogText.h"

namespace {

// Integer products and sums wrap instead of overflowing.
int64_t WrappingMul(int64_t a, int64_t b) {
    // Signed overflow is undefined in C++, while unsigned arithmetic is defined to wrap, hence the
    // casts.
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
int64_t WrappingAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrappingSub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Truncation toward zero of a double that fits an int64; others saturate.
int64_t TruncToInt64(double v) {
    if (std::isnan(v)) return 0;
    // The limit is 2^63, the first double above INT64_MAX. Casting a value outside the int64 range
    // would be undefined.
    if (v >= 9.2233720368547758e18) return INT64_MAX;
    if (v <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}

MediaTime FromQuotient(int64_t numerator, int64_t denominator) {
    if (denominator == 0) return MediaTime::Invalid();
    // INT64_MIN / -1 does not fit an int64 and can trap, so this divisor is handled as a wrapping
    // negation.
    if (denominator == -1) return MediaTime(WrappingSub(0, numerator), 0.0);
    // The remainder supplies the fraction: 7 / 4 gives whole 1 and fraction 0.75, which normalises
    // to (2, -0.25).
    MediaTime t(numerator / denominator,
                static_cast<double>(numerator % denominator) / static_cast<double>(denominator));
    NormalizeMediaTime(t);
    return t;
}

}  // namespace

void NormalizeMediaTime(MediaTime& time) {
    const double integral = std::trunc(time.fraction);
    if (integral != 0.0) {
        time.whole = WrappingAdd(time.whole, TruncToInt64(integral));
        time.fraction -= integral;
    }
    // The fraction now lies strictly between -1 and 1, so one step is enough. Exactly -0.5 stays
    // and exactly 0.5 moves up: 2.5 is held as (3, -0.5), never as (2, 0.5).
    if (time.fraction < -0.5) {
        time.whole = WrappingSub(time.whole, 1);
        time.fraction += 1.0;
    } else if (time.fraction >= 0.5) {
        time.whole = WrappingAdd(time.whole, 1);
        time.fraction -= 1.0;
    }
}

void AddMediaTime(MediaTime& time, const MediaTime& other) {
    time.whole = WrappingAdd(time.whole, other.whole);
    time.fraction += other.fraction;
    NormalizeMediaTime(time);
}

MediaTime MediaTime::FromDouble(double value) {
    MediaTime t(0, value);
    NormalizeMediaTime(t);
    return t;
}

MediaTime MediaTime::FromTicks(int64_t ticks, const MediaTimeScale& scale) {
    // The origin is removed before dividing: with origin 100 and rate 50, tick 225 gives 125 / 50,
    // held as (3, -0.5).
    return FromQuotient(WrappingSub(ticks, scale.origin), scale.rate);
}

MediaTime MediaTime::FromDurationTicks(int64_t ticks, const MediaTimeScale& scale) {
    return FromQuotient(ticks, scale.rate);
}

int64_t MediaTime::ToDurationTicks(const MediaTimeScale& scale) const {
    // The whole part is scaled in integers and only the fraction goes through a double, cut toward
    // zero. At rate 1000, (2, -0.25) gives 2000 - 250 = 1750.
    return WrappingAdd(WrappingMul(whole, scale.rate),
                       TruncToInt64(static_cast<double>(scale.rate) * fraction));
}

int64_t MediaTime::ToTicks(const MediaTimeScale& scale) const {
    return WrappingAdd(scale.origin, ToDurationTicks(scale));
}

MediaTime& MediaTime::operator+=(const MediaTime& other) {
    AddMediaTime(*this, other);
    return *this;
}

MediaTime& MediaTime::operator-=(const MediaTime& other) {
    whole = WrappingSub(whole, other.whole);
    fraction -= other.fraction;
    NormalizeMediaTime(*this);
    return *this;
}

// Splits x into integer xi and remainder xf and sums the four partial products. For (3, 0.25) *
// 2.5: xi * whole = 6, d = 1.5, e = 0.5 and xf * fraction = 0.125. The whole becomes 6 + 1 + 0 = 7
// and the fraction 1.125, normalised to (8, 0.125).
MediaTime& MediaTime::operator*=(double x) {
    const double xiDouble = std::trunc(x);
    const int64_t xi = TruncToInt64(xiDouble);
    const double xf = x - xiDouble;
    const double d = static_cast<double>(whole) * xf;
    const double e = static_cast<double>(xi) * fraction;
    const double td = std::trunc(d);
    const double te = std::trunc(e);
    const double newFraction = xf * fraction + (e - te) + (d - td);
    whole = WrappingAdd(WrappingAdd(WrappingMul(xi, whole), TruncToInt64(td)), TruncToInt64(te));
    fraction = newFraction;
    NormalizeMediaTime(*this);
    return *this;
}

MediaTime& MediaTime::operator*=(int64_t n) {
    whole = WrappingMul(whole, n);
    fraction *= static_cast<double>(n);
    NormalizeMediaTime(*this);
    return *this;
}

MediaTime& MediaTime::operator/=(int64_t n) {
    if (n == 0) {
        *this = Invalid();
        return *this;
    }
    if (n == -1) {
        whole = WrappingSub(0, whole);
        fraction = -fraction;
    } else {
        const int64_t quotient = whole / n;
        // The remainder of the whole part is carried into the fraction: (7, 0.25) / 2 gives
        // quotient 3 and (1 + 0.25) / 2 = 0.625, held as (4, -0.375).
        fraction = (static_cast<double>(whole % n) + fraction) / static_cast<double>(n);
        whole = quotient;
    }
    NormalizeMediaTime(*this);
    return *this;
}

MediaTime MediaTime::operator-() const {
    MediaTime t(WrappingSub(0, whole), -fraction);
    NormalizeMediaTime(t);
    return t;
}

// Correct order needs both operands normalised: unnormalised (1, 0.75) would sort before (2, -0.5)
// although 1.75 is larger than 1.5.
std::strong_ordering MediaTime::operator<=>(const MediaTime& other) const {
    if (whole != other.whole) return whole <=> other.whole;
    if (fraction < other.fraction) return std::strong_ordering::less;
    if (fraction > other.fraction) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

void MediaTime::ToText(CLogText& text) const {
    if (fraction == 0.0) {
        text.AppendFormat(63, "%lld", static_cast<long long>(whole));
        return;
    }
    MediaTime t = *this;
    NormalizeMediaTime(t);
    const char* sign = "";
    if (t.whole < 0 || (t.whole == 0 && t.fraction < 0.0)) {
        sign = "-";
        t = -t;
    }
    // Split into a non-negative integer part and a fractional part in [0, 1).
    long long integer = static_cast<long long>(t.whole);
    double part = t.fraction;
    // A negative fraction borrows one from the whole: (2, -0.25) prints as 1 and 0.75.
    if (part < 0.0) {
        integer -= 1;
        part += 1.0;
    }
    int thousandths = static_cast<int>(part * 1000.0);
    // Digits are cut, not rounded, except from 0.9995 upward, where the value moves to the next
    // integer: 1.9997 prints as "2.000".
    if (part >= 0.9995) {
        integer += 1;
        thousandths = 0;
    }
    text.AppendFormat(63, "%s%lld.%.3d", sign, integer, thousandths);
}

MediaTime operator+(MediaTime a, const MediaTime& b) { return a += b; }
MediaTime operator-(MediaTime a, const MediaTime& b) { return a -= b; }
MediaTime operator*(MediaTime a, double x) { return a *= x; }
MediaTime operator*(MediaTime a, int64_t n) { return a *= n; }
MediaTime operator/(MediaTime a, int64_t n) { return a /= n; }
