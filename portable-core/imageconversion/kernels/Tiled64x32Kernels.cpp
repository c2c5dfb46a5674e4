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

// One swizzled source plane.
struct TiledPlane {
    const uint8_t* base = nullptr;
    int64_t pitch = 0;
    int32_t tileRows = 0;
    // The 64-byte piece of tile column j in row y.
    const uint8_t* Piece(int32_t y, int32_t j) const
    {
        return base + TiledLayout::GetSwizzledOffset(y, j, pitch, tileRows);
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
    void OneFourth() const;
};

void Job::Plain() const
{
    for (int32_t y = 0; y < outLumaRows; ++y)
        for (int32_t j = 0; 64 * j < outLumaBytes; ++j)
            rows.Run(kPlaneCopy, Out(0, y) + 64 * j, luma.Piece(y, j), std::min(64, outLumaBytes - 64 * j), false);
    for (int32_t y = 0; y < outChromaRows; ++y)
        for (int32_t j = 0; 32 * j < outPairs; ++j) {
            PlaneRowArgs args;
            args.s[0] = chroma.Piece(y, j);
            args.d[0] = Out(1, y) + 32 * j;
            args.d[1] = Out(2, y) + 32 * j;
            args.width = std::min(32, outPairs - 32 * j);
            rows.Run(kPlaneSplit, args);
        }
}

// Each row blended with the rows above and below in picture order, across
// tiles and pairs; the first and last rows stand in for the missing ones.
void Job::Deinterlace() const
{
    for (int32_t y = 0; y < outLumaRows; ++y)
        for (int32_t j = 0; 64 * j < outLumaBytes; ++j) {
            PlaneRowArgs args;
            args.s[0] = luma.Piece(std::max(y - 1, 0), j);
            args.s[1] = luma.Piece(y, j);
            args.s[2] = luma.Piece(std::min(y + 1, outLumaRows - 1), j);
            args.d[0] = Out(0, y) + 64 * j;
            args.width = std::min(64, outLumaBytes - 64 * j);
            rows.Run(kPlaneBlend, args);
        }
    alignas(16) uint8_t blended[64];
    for (int32_t y = 0; y < outChromaRows; ++y)
        for (int32_t j = 0; 32 * j < outPairs; ++j) {
            const int32_t n = std::min(32, outPairs - 32 * j);
            PlaneRowArgs args;
            args.s[0] = chroma.Piece(std::max(y - 1, 0), j);
            args.s[1] = chroma.Piece(y, j);
            args.s[2] = chroma.Piece(std::min(y + 1, outChromaRows - 1), j);
            args.d[0] = blended;
            args.width = 2 * n;
            rows.Run(kPlaneBlend, args);
            PlaneRowArgs split;
            split.s[0] = blended;
            split.d[0] = Out(1, y) + 32 * j;
            split.d[1] = Out(2, y) + 32 * j;
            split.width = n;
            rows.Run(kPlaneSplit, split);
        }
}

// 2 x 2 means: the two rows first, then the two columns (the two pairs for
// chroma, each component apart).
void Job::OneFourth() const
{
    alignas(16) uint8_t averaged[64];
    alignas(16) uint8_t halved[32];
    for (int32_t y = 0; y < outLumaRows; ++y)
        for (int32_t j = 0; 32 * j < outLumaBytes; ++j) {
            const int32_t n = std::min(32, outLumaBytes - 32 * j);
            PlaneRowArgs args;
            args.s[0] = luma.Piece(2 * y, j);
            args.s[1] = luma.Piece(2 * y + 1, j);
            args.d[0] = averaged;
            args.width = 2 * n;
            rows.Run(kPlaneAverage, args);
            rows.Run(kPlaneHalve1, Out(0, y) + 32 * j, averaged, n, false);
        }
    for (int32_t y = 0; y < outChromaRows; ++y)
        for (int32_t j = 0; 16 * j < outPairs; ++j) {
            const int32_t n = std::min(16, outPairs - 16 * j);
            PlaneRowArgs args;
            args.s[0] = chroma.Piece(2 * y, j);
            args.s[1] = chroma.Piece(2 * y + 1, j);
            args.d[0] = averaged;
            args.width = 4 * n;
            rows.Run(kPlaneAverage, args);
            rows.Run(kPlaneHalve2, halved, averaged, 2 * n, false);
            PlaneRowArgs split;
            split.s[0] = halved;
            split.d[0] = Out(1, y) + 16 * j;
            split.d[1] = Out(2, y) + 16 * j;
            split.width = n;
            rows.Run(kPlaneSplit, split);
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
    const int32_t allocRows = TiledLayout::GetAllocatedRows(source);
    context->mStatus = kQVStatusFailed;
    // The tile grid: whole tiles, and an even count of tile columns (an odd
    // one puts the last column's lower tiles outside their pair).
    if (allocWidth <= 0 || allocWidth % 128 != 0 || allocRows <= 0 || allocRows % 32 != 0)
        return;
    Job job;
    job.dest = QVKernelFrame::ForDestination(destination);
    job.luma = {source.mPlanes[0], source.GetPlaneRowBytes(0), allocRows / 32};
    job.chroma = {source.mPlanes[1], source.GetPlaneRowBytes(1), (allocRows / 32 + 1) / 2};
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
    context->mStatus = kQVStatusDone;
}

}  // namespace

void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar(QVKernelContext* c) { Convert(c, Mode::kPlain); }
void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_Deinterlace(QVKernelContext* c)
{
    Convert(c, Mode::kDeinterlace);
}
void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_OneFourth(QVKernelContext* c) { Convert(c, Mode::kOneFourth); }
