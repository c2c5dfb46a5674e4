#pragma once

// The two tiled 4:2:0 semi-planar layouts written out from their address
// formulas, independently of the kernels: a generator that tiles linear
// planes and a de-tiler that makes them linear again.
//
// 64x32 swizzled, plane of pitch P and T tile rows: tile (t, j) of a pair
// (t < T - 1, or T even) at 64 (t / 2) P + 16384 (j / 4) + slot, slot = 2048 c
// + 4096 (c AND 2) for the upper tile row and 2048 c + 4096 for the lower (c =
// j AND 3); the last tile row of an odd T at 32 t P + 2048 j. 64x16: byte x
// of row y at 16 (y / 16) P + 1024 (x / 64) + 64 (y mod 16) + x mod 64.
#include <cstdint>

namespace TiledLayoutReference {

inline int64_t Swizzled(int64_t x, int64_t y, int64_t pitch, int64_t tileRows)
{
    const int64_t t = y / 32, j = x / 64, c = j & 3;
    const int64_t within = 64 * (y % 32) + x % 64;
    if (tileRows % 2 == 1 && t == tileRows - 1)
        return 32 * t * pitch + 2048 * j + within;
    const int64_t slot = t % 2 == 0 ? 2048 * c + 4096 * (c & 2) : 2048 * c + 4096;
    return 64 * (t / 2) * pitch + 16384 * (j / 4) + slot + within;
}

inline int64_t Tiled64x16(int64_t x, int64_t y, int64_t pitch)
{
    return 16 * (y / 16) * pitch + 1024 * (x / 64) + 64 * (y % 16) + x % 64;
}

// Row y of a linear plane of `rowBytes` bytes a row into a tiled plane.
inline void PutSwizzledRow(uint8_t* plane, int64_t pitch, int64_t tileRows, int64_t y, const uint8_t* row,
                           int64_t rowBytes)
{
    for (int64_t x = 0; x < rowBytes; ++x)
        plane[Swizzled(x, y, pitch, tileRows)] = row[x];
}

inline void GetTiled64x16Row(const uint8_t* plane, int64_t pitch, int64_t y, uint8_t* row, int64_t rowBytes)
{
    for (int64_t x = 0; x < rowBytes; ++x)
        row[x] = plane[Tiled64x16(x, y, pitch)];
}

}  // namespace TiledLayoutReference
