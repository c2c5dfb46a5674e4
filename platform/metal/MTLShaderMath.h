#pragma once

// Floor and rounding to nearest as <cmath>'s floor and nearbyint give them,
// bit for bit, inline: the library calls cost more than a texel's shading.

#include <cmath>
#include <cstdint>

namespace MTLShaderMath {

inline float Floor(float v)
{
    // At 2^23 and beyond (and for infinities and NaN) v is its own floor.
    if (!(std::fabs(v) < 8388608.0f))
        return v;
    const float t = static_cast<float>(static_cast<int32_t>(v));
    return t > v ? t - 1.0f : (t == v ? v : t);
}

inline double Floor(double v)
{
    if (!(std::fabs(v) < 4503599627370496.0))
        return v;
    const double t = static_cast<double>(static_cast<int64_t>(v));
    return t > v ? t - 1.0 : (t == v ? v : t);
}

// The nearest integer in the current rounding mode (halves to even by
// default), for 0 <= v < 2^23: adding 2^23 leaves no fraction bits.
inline float RoundSmall(float v)
{
    constexpr float kShift = 8388608.0f;
    return (v + kShift) - kShift;
}

}  // namespace MTLShaderMath
