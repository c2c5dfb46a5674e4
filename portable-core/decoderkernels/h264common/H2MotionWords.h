#pragma once

#include <cstdint>

// A reference word per 8x8 block and list: slice tag in bits 0-3, bit 4
// written by direct prediction, bit 5 by a field macroblock of an MBAFF
// slice, refIdx + 1 in bits 6-15 (0: list unused). Negative: outside the
// picture, or not yet decoded.
using H2RefWord = int16_t;
// A motion vector per 4x4 block and list: horizontal in bits 16-31, vertical
// in bits 0-15, quarter samples.
using H2PackedMv = uint32_t;

// What a fresh motion map holds in every reference word: negative, and a tag
// (bits 0-4 all set) that no slice uses.
inline constexpr H2RefWord kH2RefWordOutside = -1;
