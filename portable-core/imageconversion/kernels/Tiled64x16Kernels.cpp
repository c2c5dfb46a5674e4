// Into tiled 64x16 4:2:0 semi-planar, from semi-planar, packed 4:2:2 and
// planar 4:2:0 pictures. Every row and column of the region is written, the
// last columns into the next tile column; planes that are not 16-byte
// aligned are written with unaligned stores. A destination whose allocation
// is off the tile grid, that does not start at its first tile or does not
// hold the region's tiles is refused with nothing written.
#include <immintrin.h>

#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/PlaneRows.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/imageconversion/kernels/RepackRows.h"
#include "portable-core/imageconversion/kernels/TiledLayout.h"

namespace {

enum class Source { kSemiPlanar, kUYVY, kYUYV, kPlanar };

struct Job {
    PlaneRowRunner rows{NoxCpuInfo.featureFlags};
    QVKernelFrame source;
    QVKernelFrame dest;
    int32_t lumaBytes = 0, lumaRows = 0, chromaBytes = 0, chromaRows = 0;

    // The arguments of plane p's band from row y: one tile row, 16 rows or
    // what is left of the plane.
    PlaneRowArgs Band(int plane, int32_t y, int32_t rowCount, bool stream) const
    {
        PlaneRowArgs args;
        args.d[0] = Tiles(plane, y);
        args.rows = static_cast<int16_t>(std::min(16, rowCount - y));
        args.stream = stream;
        return args;
    }
    // Row y's piece in tile column 0.
    uint8_t* Tiles(int plane, int32_t y) const
    {
        return dest.mPlanes[plane] + TiledLayout::GetTiled64x16Offset(0, y, dest.mStrides[plane]);
    }
    const uint8_t* In(int plane, int32_t y) const { return source.mPlanes[plane] + y * source.mStrides[plane]; }
    bool Streams() const;
    void PutBands(int plane, int32_t bytes, int32_t rowCount, bool stream) const;
    void FromSemiPlanar() const;
    void FromPacked(QVRepackKind kind) const;
    void FromPlanar() const;
};

bool Job::Streams() const { return int64_t{lumaRows} * lumaBytes >= kTiledStreamFromLumaBytes; }

// A band of rows a call, each tile written whole in turn.
void Job::PutBands(int plane, int32_t bytes, int32_t rowCount, bool stream) const
{
    for (int32_t y = 0; y < rowCount; y += 16) {
        PlaneRowArgs args = Band(plane, y, rowCount, stream);
        args.s[0] = In(plane, y);
        args.stride[0] = source.mStrides[plane];
        args.width = bytes;
        rows.Run(kPlaneBandToTiles64x16, args);
    }
}

void Job::FromSemiPlanar() const
{
    const bool stream = Streams();
    PutBands(0, lumaBytes, lumaRows, stream);
    PutBands(1, chromaBytes, chromaRows, stream);
}

// Each row pair's luma rows and its chroma row, the chroma of the two rows
// averaged, split straight into their tiles in one pass while the next pair
// is fetched; an odd last row pairs with itself.
void Job::FromPacked(QVRepackKind kind) const
{
    const RepackRow repack = SelectRepackRow(NoxCpuInfo.featureFlags, kind);
    for (int32_t k = 0; k < chromaRows; ++k) {
        const int32_t top = 2 * k;
        const int32_t bottom = std::min(top + 1, lumaRows - 1);
        RepackRowArgs args;
        args.s[0] = In(0, top);
        args.s[1] = In(0, bottom);
        args.s[2] = In(0, std::min(top + 2, lumaRows - 1));
        args.s[3] = In(0, std::min(top + 3, lumaRows - 1));
        args.d[0] = Tiles(0, top);
        args.d[1] = Tiles(0, bottom);
        args.d[2] = Tiles(1, k);
        args.width = lumaBytes;
        args.stream = true;
        RunRepackRow(repack, kind, args);
    }
}

// Chroma rows interleaved straight into their tiles, a band a call.
void Job::FromPlanar() const
{
    const bool stream = Streams();
    PutBands(0, lumaBytes, lumaRows, stream);
    for (int32_t y = 0; y < chromaRows; y += 16) {
        PlaneRowArgs args = Band(1, y, chromaRows, stream);
        args.s[0] = In(1, y);
        args.s[1] = In(2, y);
        args.stride[0] = source.mStrides[1];
        args.stride[1] = source.mStrides[2];
        args.width = chromaBytes / 2;
        rows.Run(kPlaneBandInterleaveToTiles64x16, args);
    }
}

// The tile grid of the destination: its allocation is whole tiles (rows a
// multiple of 64 bytes, allocated rows a multiple of 16). Beyond that it
// must start at its first tile and each plane must hold every tile row and
// tile column the region touches, with a pitch of whole tiles: a moved
// pointer would land the tiles in the wrong places, a narrow tile row run
// into the next one, and a short plane be written past its end.
bool CanTile(const QVKernelContext& context, const Job& job)
{
    const CImageBufferSpec& spec = *context.mDest;
    const int32_t rowLength = spec.GetPlaneAllocWidth(0);
    const int32_t rowCount = spec.GetPlaneAllocHeight(0);
    auto holds = [&](int plane, int32_t bytes, int32_t rows) {
        const int64_t tileRows = (static_cast<int64_t>(rows) + 15) / 16;
        return job.dest.mStrides[plane] >= ((static_cast<int64_t>(bytes) + 63) & ~int64_t{63}) &&
               job.dest.mStrides[plane] % 64 == 0 && spec.GetPlaneRowCount(plane) >= 16 * tileRows &&
               job.dest.mPlanes[plane];
    };
    return context.mDestOriginX == 0 && context.mDestOriginY == 0 && rowLength > 0 && rowLength % 64 == 0 &&
           rowCount > 0 && rowCount % 16 == 0 && holds(0, job.lumaBytes, job.lumaRows) &&
           holds(1, job.chromaBytes, job.chromaRows);
}

void Convert(QVKernelContext* context, Source from)
{
    Job job;
    job.source = QVKernelFrame::ForSource(*context->mSource);
    job.dest = QVKernelFrame::ForDestination(*context->mDest);
    const int32_t width = std::max(job.source.mWidth, 0);
    const int32_t height = std::max(job.source.mHeight, 0);
    job.lumaBytes = height > 0 ? width : 0;
    job.lumaRows = width > 0 ? height : 0;
    job.chromaBytes = 2 * ((job.lumaBytes + 1) / 2);
    job.chromaRows = (job.lumaRows + 1) / 2;
    context->mStatus = kQVStatusFailed;
    if (!CanTile(*context, job))
        return;
    switch (from) {
    case Source::kSemiPlanar:
        job.FromSemiPlanar();
        break;
    case Source::kUYVY:
        job.FromPacked(kRepackUYVYTo420Tiles64x16);
        break;
    case Source::kYUYV:
        job.FromPacked(kRepackYUYVTo420Tiles64x16);
        break;
    case Source::kPlanar:
        job.FromPlanar();
        break;
    }
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}

}  // namespace

void VU_Planar_Tiled64x16(QVKernelContext* c) { Convert(c, Source::kSemiPlanar); }
void VU_422UYVY_420SemiPlanarUVTiled64x16(QVKernelContext* c) { Convert(c, Source::kUYVY); }
void VU_422YUYV_420SemiPlanarUVTiled64x16(QVKernelContext* c) { Convert(c, Source::kYUYV); }
void VU_420Planar_420SemiPlanarUVTiled64x16(QVKernelContext* c) { Convert(c, Source::kPlanar); }
