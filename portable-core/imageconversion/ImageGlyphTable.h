#pragma once

#include <cstdint>

// The built-in font of the text drawing: 96 glyphs for the characters 32 to
// 127, each an 8-bit coverage image of 40 rows by 32 columns of which the
// first 28 columns are the advance.
constexpr int kImageGlyphCount = 96;
constexpr int kImageGlyphRows = 40;
constexpr int kImageGlyphColumns = 32;
constexpr int kImageGlyphAdvance = 28;

extern const uint8_t kImageGlyphTable[kImageGlyphCount][kImageGlyphRows][kImageGlyphColumns];
