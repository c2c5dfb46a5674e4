#pragma once

#include <cstdint>

// The fixed BT.601 conversion of the kernels without a colour matrix (video
// range in, full range out), in 16-bit fixed point: coefficients in units of
// 1/8192 applied by a multiply-high (the upper 16 bits of the 32-bit
// product, floored) of the sample times 128, doubled; offsets in units of
// 1/32; each channel is the sum shifted right by 5 and clamped to 0..255.
//
// Header of constants only: the SIMD files include it, and nothing in it can
// be emitted as code compiled for their instruction sets.
namespace QVFixedYUVToRGB {

constexpr int16_t kLumaGain = 9535;   // 255/219
constexpr int16_t kCrToR = 13074;     // 1.59595
constexpr int16_t kCrToG = -6660;     // -0.81299
constexpr int16_t kCbToG = -3203;     // -0.39099
constexpr int16_t kCbToB = 16531;     // 2.01794
constexpr int16_t kOffsetR = -7133;   // -(16 x 1.164 + 128 x 1.596)
constexpr int16_t kOffsetG = 4336;    // -16 x 1.164 + 128 x (0.813 + 0.391)
constexpr int16_t kOffsetB = -8862;   // -(16 x 1.164 + 128 x 2.018)
constexpr int kSumShift = 5;

// The line blend of the deinterlacing kernels: t = 2 mulhi(S, 1024), q =
// mulhi(t, 16383), channel = clamp(2 (qA + qB), 0, 255).
constexpr int16_t kBlendScale = 1024;
constexpr int16_t kBlendWeight = 16383;

}  // namespace QVFixedYUVToRGB
