// Tiled 64x32 swizzled 4:2:0 semi-planar to 4:2:0 planar: at full size,
// deinterlaced and at one fourth. The tiled planes are read from their
// first byte; every picture row and column the destination holds is
// converted (whole tiles are not needed); a source whose allocation does not
// fit the tile grid, has an odd count of tile columns or whose planes do not
// hold the tile rows read is refused with nothing written.
#include <immintrin.h>

#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/PlaneRows.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/imageconversion/kernels/TiledLayout.h"

namespace {

enum class Mode { kPlain, kDeinterlace, kOneFourth };

// Bytes of a row gathered per step through the stack buffers: whole groups
// of four tile columns.
constexpr int32_t kChunk = 4096;

// One swizzled source plane.
struct TiledPlane {
    const uint8_t* base = nullptr;
    int64_t pitch = 0;
    int32_t tileRows = 0;

    // Bytes x to x + n - 1 of row y into out: x a multiple of 256 (a group
    // of four tile columns), or of 128 with n at most 128 (two tile columns,
    // always 2048 bytes apart).
    // Row `ahead`, where it lies in the same tile row, is fetched on the way.
    void Gather(const PlaneRowRunner& rows, int32_t y, int32_t x, int32_t n, uint8_t* out,
                int32_t ahead = -1) const
    {
        const uint8_t* first = base + TiledLayout::GetSwizzledOffset(y, 0, pitch, tileRows);
        const QVPlaneRowKind kind = Unpaired(y)    ? kPlaneFromTileRow
                                    : (y / 32) & 1 ? kPlaneFromSwizzledLower
                                                   : kPlaneFromSwizzledUpper;
        PlaneRowArgs args;
        args.s[0] = first + ColumnOffset(y, x / 64);
        if (ahead > y && ahead / 32 == y / 32)
            args.s[1] = args.s[0] + 64 * (ahead - y);
        args.d[0] = out;
        args.width = n;
        rows.Run(kind, args);
    }

    bool Unpaired(int32_t y) const { return (tileRows & 1) && y / 32 == tileRows - 1; }

    // Where tile column `column` lies in row y, from the row's piece in
    // column 0: columns 4g + 2 and 4g + 3 lie apart from 4g in both tile
    // rows of a pair, by a different distance in each.
    int64_t ColumnOffset(int32_t y, int32_t column) const
    {
        return Unpaired(y)    ? TileRowPiece(column)
               : (y / 32) & 1 ? SwizzledLowerPiece(column)
                              : SwizzledUpperPiece(column);
    }

    // The pair of tiles from byte x of tile row `top` on (`tileRow` the tile
    // row's start), or past `whole` the pair at byte `restart` of the next
    // tile row; null past the rows read. x and restart are multiples of 128,
    // and tile columns 2j and 2j + 1 always lie together, 2048 bytes apart
    // (in a group of four or in an unpaired tile row alike).
    const uint8_t* NextTiles(const uint8_t* tileRow, int32_t top, int32_t x, int32_t whole, int32_t rowCount,
                             int32_t restart = 0) const
    {
        if (x < whole)
            return tileRow + ColumnOffset(top, x / 64);
        if (top + 32 >= rowCount || whole == 0)
            return nullptr;
        return base + TiledLayout::GetSwizzledOffset(top + 32, restart / 64, pitch, tileRows);
    }
};

struct Job {
    PlaneRowRunner rows{NoxCpuInfo.featureFlags};
    TiledPlane luma, chroma;
    QVKernelFrame dest;
    // Rows and bytes (pairs for chroma) of the source read, and of the
    // destination written.
    int32_t lumaRows = 0, lumaBytes = 0, chromaRows = 0, pairs = 0;
    int32_t outLumaRows = 0, outLumaBytes = 0, outChromaRows = 0, outPairs = 0;

    uint8_t* Out(int plane, int32_t y) const { return dest.mPlanes[plane] + y * dest.mStrides[plane]; }
    void Plain() const;
    void Deinterlace() const;
    void DeinterlaceColumns(int plane, int32_t x, int32_t n) const;
    void OneFourth() const;
    // Chroma pairs of a row into the U and V planes.
    void SplitChroma(int32_t y, int32_t k, const uint8_t* pairs, int32_t n) const
    {
        PlaneRowArgs args;
        args.s[0] = pairs;
        args.d[0] = Out(1, y) + k;
        args.d[1] = Out(2, y) + k;
        args.width = n;
        rows.Run(kPlaneSplit, args);
    }
};

// A tile row at a time, two tile columns at a time for all its rows: each
// tile is read in order and the rows written take whole 64-byte pieces,
// where walking whole picture rows would read every row from tiles 2 KiB
// apart. The next two tiles are fetched while a pair is moved. Stores are
// ordinary: a picture that fits the cache is read back from it, and a larger
// one loses little. Columns past the last whole pair of tile columns go row
// by row.
void Job::Plain() const
{
    alignas(16) uint8_t row[128];
    for (int plane = 0; plane < 2; ++plane) {
        const TiledPlane& source = plane ? chroma : luma;
        const int32_t rowCount = plane ? outChromaRows : outLumaRows;
        const int32_t bytes = plane ? 2 * outPairs : outLumaBytes;
        const int32_t whole = bytes / 128 * 128;
        for (int32_t top = 0; top < rowCount; top += 32) {
            const int32_t bottom = std::min(top + 32, rowCount);
            PlaneRowArgs args;
            args.width = bottom - top;
            for (int i = 0; i < 2; ++i)
                args.stride[i] = dest.mStrides[plane ? 1 + i : 0];
            // Each pair's tiles are the ones fetched ahead of it.
            const uint8_t* const tileRow =
                source.base + TiledLayout::GetSwizzledOffset(top, 0, source.pitch, source.tileRows);
            const uint8_t* pair = source.NextTiles(tileRow, top, 0, whole, rowCount);
            for (int32_t x = 0; x < whole; x += 128) {
                args.s[0] = pair;
                args.s[1] = pair + 2048;
                args.s[2] = source.NextTiles(tileRow, top, x + 128, whole, rowCount);
                pair = args.s[2];
                if (plane) {
                    args.d[0] = Out(1, top) + x / 2;
                    args.d[1] = Out(2, top) + x / 2;
                    rows.Run(kPlaneSplitFromTilePair, args);
                } else {
                    args.d[0] = Out(0, top) + x;
                    rows.Run(kPlaneFromTilePair, args);
                }
            }
            if (whole == bytes)
                continue;
            for (int32_t y = top; y < bottom; ++y) {
                if (plane) {
                    source.Gather(rows, y, whole, bytes - whole, row);
                    SplitChroma(y, whole / 2, row, (bytes - whole) / 2);
                } else {
                    source.Gather(rows, y, whole, bytes - whole, Out(0, y) + whole);
                }
            }
        }
    }
}

// Each row blended with the rows above and below in picture order, across
// tiles and pairs; the first and last rows stand in for the missing ones.
// As the plain move, a tile row at a time and two tile columns at a time for
// all its rows, so each tile is read once, in order, while it is in the
// cache: the rows just above and below the tile row are gathered first (two
// rows in 32) and passed beside the pair. Columns past the last whole pair
// of tile columns go row by row. Stores are non-temporal for large pictures
// only.
void Job::Deinterlace() const
{
    alignas(16) uint8_t edges[2][kChunk];
    const bool stream = int64_t{outLumaRows} * outLumaBytes >= kTiledStreamFromLumaBytes;
    for (int plane = 0; plane < 2; ++plane) {
        const TiledPlane& source = plane ? chroma : luma;
        const int32_t rowCount = plane ? outChromaRows : outLumaRows;
        const int32_t bytes = plane ? 2 * outPairs : outLumaBytes;
        const int32_t whole = bytes / 128 * 128;
        for (int32_t first = 0; first < whole; first += kChunk) {
            const int32_t end = std::min(first + kChunk, whole);
            for (int32_t top = 0; top < rowCount; top += 32) {
                const int32_t bottom = std::min(top + 32, rowCount);
                source.Gather(rows, std::max(top - 1, 0), first, end - first, edges[0]);
                source.Gather(rows, std::min(bottom, rowCount - 1), first, end - first, edges[1]);
                PlaneRowArgs args;
                args.width = bottom - top;
                args.stream = stream;
                for (int i = 0; i < 2; ++i)
                    args.stride[i] = dest.mStrides[plane ? 1 + i : 0];
                // Each pair's tiles are the ones fetched ahead of it.
                const uint8_t* const tileRow =
                    source.base + TiledLayout::GetSwizzledOffset(top, 0, source.pitch, source.tileRows);
                const uint8_t* pair = source.NextTiles(tileRow, top, first, end, rowCount);
                for (int32_t x = first; x < end; x += 128) {
                    args.s[0] = pair;
                    args.s[1] = pair + 2048;
                    args.s[2] = source.NextTiles(tileRow, top, x + 128, end, rowCount, first);
                    pair = args.s[2];
                    args.s[3] = edges[0] + (x - first);
                    args.s[4] = edges[1] + (x - first);
                    if (plane) {
                        args.d[0] = Out(1, top) + x / 2;
                        args.d[1] = Out(2, top) + x / 2;
                        rows.Run(kPlaneBlendSplitFromTilePair, args);
                    } else {
                        args.d[0] = Out(0, top) + x;
                        rows.Run(kPlaneBlendFromTilePair, args);
                    }
                }
            }
        }
        if (whole < bytes)
            DeinterlaceColumns(plane, whole, bytes - whole);
    }
}

// Bytes x to x + n - 1 of every row, x a multiple of 128 and n below 128:
// whole picture rows gathered, each once, into a window of three.
// Gathering a row fetches the row two below within its tiles.
void Job::DeinterlaceColumns(int plane, int32_t x, int32_t n) const
{
    alignas(16) uint8_t rowsBuffer[3][128];
    alignas(16) uint8_t blended[128];
    const TiledPlane& source = plane ? chroma : luma;
    const int32_t rowCount = plane ? outChromaRows : outLumaRows;
    for (int32_t y = 0; y < rowCount; ++y) {
        if (y == 0)
            source.Gather(rows, 0, x, n, rowsBuffer[0]);
        const int32_t below = std::min(y + 1, rowCount - 1);
        if (below != y)
            source.Gather(rows, below, x, n, rowsBuffer[below % 3], below + 2);
        PlaneRowArgs args;
        args.s[0] = rowsBuffer[std::max(y - 1, 0) % 3];
        args.s[1] = rowsBuffer[y % 3];
        args.s[2] = rowsBuffer[below % 3];
        args.d[0] = plane ? blended : Out(0, y) + x;
        args.width = n;
        rows.Run(kPlaneBlend, args);
        if (plane)
            SplitChroma(y, x / 2, blended, n / 2);
    }
}

// 2 x 2 means: the two rows first, then the two columns (the two pairs for
// chroma, each component apart).
void Job::OneFourth() const
{
    alignas(16) uint8_t upper[kChunk], lower[kChunk], averaged[kChunk], halved[kChunk / 2];
    for (int plane = 0; plane < 2; ++plane) {
        const TiledPlane& source = plane ? chroma : luma;
        const int32_t rowCount = plane ? outChromaRows : outLumaRows;
        // Source bytes behind the written ones.
        const int32_t bytes = plane ? 4 * outPairs : 2 * outLumaBytes;
        for (int32_t y = 0; y < rowCount; ++y)
            for (int32_t x = 0; x < bytes; x += kChunk) {
                const int32_t n = std::min(kChunk, bytes - x);
                source.Gather(rows, 2 * y, x, n, upper);
                source.Gather(rows, 2 * y + 1, x, n, lower);
                PlaneRowArgs args;
                args.s[0] = upper;
                args.s[1] = lower;
                args.d[0] = averaged;
                args.width = n;
                rows.Run(kPlaneAverage, args);
                if (plane) {
                    rows.Run(kPlaneHalve2, halved, averaged, n / 2, false);
                    SplitChroma(y, x / 4, halved, n / 4);
                } else {
                    rows.Run(kPlaneHalve1, Out(0, y) + x / 2, averaged, n / 2, false);
                }
            }
    }
}

// Rows a destination plane holds below its (moved) first pixel.
int64_t RowsHeld(const CImageBufferSpec& spec, const QVKernelContext& context, int plane)
{
    return spec.GetPlaneRowCount(plane) - (context.mDestOriginY >> GetVerticalShift(spec.mFormat.mPixelFormat, plane));
}

int64_t BytesHeld(const CImageBufferSpec& spec, const QVKernelContext& context, int plane)
{
    return spec.GetPlaneRowBytes(plane) - (context.mDestOriginX >> GetHorizontalShift(spec.mFormat.mPixelFormat, plane));
}

void Convert(QVKernelContext* context, Mode mode)
{
    const CImageBufferSpec& source = *context->mSource;
    const CImageBufferSpec& destination = *context->mDest;
    const QVKernelFrame frame = QVKernelFrame::ForSource(source);
    const int32_t allocWidth = source.GetPlaneAllocWidth(0);
    // The allocated rows: the forced or given count, else the derived one
    // with its two spare rows.
    const int32_t allocRows = source.GetPlaneAllocHeight(0);
    context->mStatus = kQVStatusFailed;
    // The tile grid: whole tiles, and an even count of tile columns (an odd
    // one puts the last column's lower tiles outside their pair).
    if (allocWidth <= 0 || allocWidth % 128 != 0 || allocRows <= 0 || allocRows % 32 != 0 || !source.mPlanes[0] ||
        !source.mPlanes[1])
        return;
    Job job;
    job.dest = QVKernelFrame::ForDestination(destination);
    job.luma = {source.mPlanes[0], source.GetPlaneRowBytes(0), allocRows / 32};
    job.chroma = {source.mPlanes[1], source.GetPlaneRowBytes(1), (allocRows / 32 + 1) / 2};
    // Both planes are read over the luma's tile columns: a chroma plane of
    // another row length is refused (a narrower one would be read past the
    // ends of its tile rows).
    if (job.luma.pitch != allocWidth || job.chroma.pitch != allocWidth)
        return;
    const int32_t columns = std::clamp(frame.mWidth, 0, allocWidth);
    const int32_t rows = std::clamp(frame.mHeight, 0, allocRows);
    job.lumaRows = rows;
    job.lumaBytes = columns;
    job.chromaRows = (rows + 1) / 2;
    job.pairs = (columns + 1) / 2;
    // What is written: what the source holds, halved for one fourth (an odd
    // last row or column dropped), as far as the destination holds it.
    const bool quarter = mode == Mode::kOneFourth;
    const int64_t outLumaRows = quarter ? job.lumaRows / 2 : job.lumaRows;
    const int64_t outLumaBytes = quarter ? job.lumaBytes / 2 : job.lumaBytes;
    const int64_t outChromaRows = quarter ? job.chromaRows / 2 : job.chromaRows;
    const int64_t outPairs = quarter ? job.pairs / 2 : job.pairs;
    job.outLumaRows = static_cast<int32_t>(std::clamp<int64_t>(RowsHeld(destination, *context, 0), 0, outLumaRows));
    job.outLumaBytes = static_cast<int32_t>(std::clamp<int64_t>(BytesHeld(destination, *context, 0), 0, outLumaBytes));
    job.outChromaRows = static_cast<int32_t>(std::clamp<int64_t>(
        std::min(RowsHeld(destination, *context, 1), RowsHeld(destination, *context, 2)), 0, outChromaRows));
    job.outPairs = static_cast<int32_t>(std::clamp<int64_t>(
        std::min(BytesHeld(destination, *context, 1), BytesHeld(destination, *context, 2)), 0, outPairs));
    // The source rows read must lie in the planes.
    const int32_t lumaRead = quarter ? 2 * job.outLumaRows : job.outLumaRows;
    const int32_t chromaRead = quarter ? 2 * job.outChromaRows : job.outChromaRows;
    if (TiledLayout::GetSwizzledExtent(lumaRead, job.luma.pitch, job.luma.tileRows) > source.GetPlaneByteSize(0) ||
        TiledLayout::GetSwizzledExtent(chromaRead, job.chroma.pitch, job.chroma.tileRows) >
            source.GetPlaneByteSize(1))
        return;
    switch (mode) {
    case Mode::kPlain:
        job.Plain();
        break;
    case Mode::kDeinterlace:
        job.Deinterlace();
        break;
    case Mode::kOneFourth:
        job.OneFourth();
        break;
    }
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}

}  // namespace

void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar(QVKernelContext* c) { Convert(c, Mode::kPlain); }
void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_Deinterlace(QVKernelContext* c)
{
    Convert(c, Mode::kDeinterlace);
}
void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_OneFourth(QVKernelContext* c) { Convert(c, Mode::kOneFourth); }
