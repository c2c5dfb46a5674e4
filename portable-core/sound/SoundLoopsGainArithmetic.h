#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Per-sample arithmetic shared by the automatic-gain kernels: sample loads
// and stores of the three sample types, and the double-precision soft limiter
// of the general kernels.

namespace soundloops {

inline uint16_t SwapBytes16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

inline int16_t LoadInt16(const void* p, bool swapped)
{
    uint16_t raw;
    std::memcpy(&raw, p, 2);
    if (swapped)
        raw = SwapBytes16(raw);
    return static_cast<int16_t>(raw);
}

inline void StoreInt16(void* p, int16_t value, bool swapped)
{
    uint16_t raw = static_cast<uint16_t>(value);
    if (swapped)
        raw = SwapBytes16(raw);
    std::memcpy(p, &raw, 2);
}

// Truncation toward zero into 16 bits, saturating (wrapping would turn a
// loud sample into one of the opposite sign: 39998 into -25538); a NaN stores 0.
inline int16_t TruncateSaturate16(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 32767.0)
        return 32767;
    if (v <= -32768.0)
        return -32768;
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

// L(y): magnitudes above T bend towards T + 1/K; a NaN passes unchanged.
inline double SoftLimit(double y, double threshold, double knee)
{
    const double a = std::fabs(y);
    if (a > threshold) {
        const double e = a - threshold;
        const double v = e / (e * knee + 1.0) + threshold;
        return y < 0 ? -v : v;
    }
    return y;
}

// What a gain variant means: limiter, sample type code (0 float, 1 16-bit,
// 2 swapped), mixing, additive ramp. Variant = b + 2 type + 6 mix + 12
// additive, b the limiter flag (flag bit 0): set, the kernel limits, in place
// and mixing alike.
struct GainVariant {
    bool limit;
    int type;
    bool mix;
    bool additive;
};

constexpr GainVariant DecodeGainVariant(int v)
{
    return GainVariant{(v & 1) != 0, (v >> 1) % 3, ((v / 6) & 1) != 0, v >= 12};
}

}  // namespace soundloops
