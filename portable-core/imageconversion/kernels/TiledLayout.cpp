/*
 * Plain arithmetic from row, tile column and pitch to byte offsets; no plane is touched here, so
 * callers compare the extent with the plane's size before reading.
 */
#include "portable-core/imageconversion/kernels/TiledLayout.h"

int64_t TiledLayout::GetSwizzledOffset(int32_t y, int32_t column, int64_t pitch, int32_t tileRows)
{
    const int32_t tileRow = y / 32;
    const int64_t inTile = 64 * static_cast<int64_t>(y % 32);
    if ((tileRows & 1) && tileRow == tileRows - 1)
        return 32 * tileRow * pitch + 2048 * static_cast<int64_t>(column) + inTile;
    const int64_t pair = 64 * static_cast<int64_t>(tileRow / 2) * pitch;
    const int64_t group = 16384 * static_cast<int64_t>(column / 4);
    const int c = column & 3;
    // For c = 0 to 3 the upper tiles start at 0, 2048, 12288 and 14336 and the lower ones at 4096,
    // 6144, 8192 and 10240, filling the group's 16384 bytes without overlap.
    const int64_t slot = (tileRow & 1) ? 2048 * c + 4096 : 2048 * c + 4096 * (c & 2);
    return pair + group + slot + inTile;
}

int64_t TiledLayout::GetSwizzledExtent(int32_t rows, int64_t pitch, int32_t tileRows)
{
    if (rows <= 0)
        return 0;
    const int32_t last = (rows - 1) / 32;
    if ((tileRows & 1) && last == tileRows - 1)
        return 32 * static_cast<int64_t>(last + 1) * pitch;
    return 64 * static_cast<int64_t>(last / 2 + 1) * pitch;
}

int64_t TiledLayout::GetTiled64x16Offset(int32_t x, int32_t y, int64_t pitch)
{
    return (y / 16) * 16 * pitch + static_cast<int64_t>(x / 64) * 1024 + (y % 16) * 64 + (x % 64);
}
