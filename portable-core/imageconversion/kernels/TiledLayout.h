#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageTraits.h"

// Luma bytes written from which the moves between linear and tiled planes
// store non-temporally: a smaller picture is read back from the cache, a
// larger one (2160p) would only push the source out of it.
constexpr int64_t kTiledStreamFromLumaBytes = int64_t{4} << 20;

// Where the bytes of the two tiled 4:2:0 semi-planar layouts lie in a plane
// of a given row pitch, and what a buffer's allocation must be to hold them.
//
// Tiled 64x32, swizzled: tiles of 64 bytes by 32 rows; tile rows 2k and
// 2k + 1 form pair k, 64 pitches long, whose tile columns come in groups of
// four (upper 4g, upper 4g + 1, lower 4g, 4g + 1, 4g + 2, 4g + 3, upper 4g +
// 2, 4g + 3); an odd plane's last tile row has no partner and lies linearly.
//
// Tiled 64x16: tiles of 64 bytes by 16 rows, left to right in bands of 16
// pitches.
class TiledLayout {
public:
    // Offset of the 64-byte piece of tile column `column` in row y of a
    // swizzled plane of `tileRows` tile rows.
    static int64_t GetSwizzledOffset(int32_t y, int32_t column, int64_t pitch, int32_t tileRows);
    // Bytes from the plane start that rows 0 to rows - 1 of a swizzled plane
    // reach into (whole pairs, or the linear last tile row).
    static int64_t GetSwizzledExtent(int32_t rows, int64_t pitch, int32_t tileRows);
    // Offset of byte x of row y of a 64x16 plane.
    static int64_t GetTiled64x16Offset(int32_t x, int32_t y, int64_t pitch);
};
