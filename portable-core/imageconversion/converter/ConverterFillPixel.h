#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CImageFormat.h"

// The component values of an RGBA colour (each 0 to 1) in a pixel format
// with a colour spec, after the adjustment matrix, in the order the format
// stores them (a two-pixel group for packed 4:2:2). With clamping, RGB and
// full-range YUV values stay within 0 .. 2^b - 1 and video-range YUV values
// within 16 .. 235 (scaled to b bits), b the bits of a component.
void ComputeFillPixel(float out[4], const CImageFormat& format, const float rgba[4], const CColorSpec& spec,
                      const CColorSpec::Matrix& adjustment, bool clamp);

// Four component values packed bits wide each, value 0 lowest, each limited
// to 0 .. 2^bits - 1 and rounded: the colour the buffer fills take.
uint64_t PackFillPattern(const float values[4], int bits);
// The same packing for the pixels the reference operations compute in
// double precision: each value limited to 0 .. 2^bits - 1, 0.5 added and
// the sum truncated.
uint64_t PackPixelComponents(const double values[4], int bits);
