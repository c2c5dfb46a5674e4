// The kernels from 32-bit RGB: to 4:2:0 planar, semi-planar and tiled 64x16
// with the fixed BT.601 video-range coefficients, and through a colour
// matrix to those, to 4:4:4 planar and to the other 32-bit byte orders.
//
// The source's constant slot (its alpha byte) is fed with 1.0, so a pixel's
// alpha never scales the offsets. Luma comes from each pixel, chroma from
// each 2 x 2 block averaged byte by byte (row pairs first). Every column
// and row of the region is converted; an odd last row pairs with itself.
// The converter calls a kernel once over a picture of any size and nothing
// else writes them: stopping at the last group of 16 or row pair would
// leave those pixels stale under a success status.
#include <immintrin.h>

#include <algorithm>

#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/MatrixRowRunner.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

namespace {

// Byte slots of R, G, B and the constant (alpha) in a 32-bit source pixel.
struct SourceSlots {
    int r, g, b, constant;
};

bool GetSourceSlots(int32_t format, SourceSlots& slots)
{
    switch (format) {
    case kARGB:
        slots = {1, 2, 3, 0};
        return true;
    case kBGRA:
        slots = {2, 1, 0, 3};
        return true;
    case kRGBA:
        slots = {0, 1, 2, 3};
        return true;
    default:
        return false;
    }
}

// The fixed BT.601 matrix from full-range RGB to video-range Y, Cb, Cr in
// units of 1/32768, offsets +16 and +128 (Cr first for the VU layout).
QVRowMatrix MakeFixedMatrix(const SourceSlots& slots, bool crFirst)
{
    int16_t m[16] = {};
    const int cb = crFirst ? 2 : 1;
    const int cr = crFirst ? 1 : 2;
    m[4 * slots.r + 0] = 8420;
    m[4 * slots.g + 0] = 16530;
    m[4 * slots.b + 0] = 3203;
    m[4 * slots.r + cb] = -4857;
    m[4 * slots.g + cb] = -9534;
    m[4 * slots.b + cb] = 14391;
    m[4 * slots.r + cr] = 14391;
    m[4 * slots.g + cr] = -12055;
    m[4 * slots.b + cr] = -2336;
    QVRowMatrix rows = MakeRowMatrix(m, slots.constant, 6, 6, -1, 0);
    // The offsets of 16 and 128 levels, added after the doubling (x 64).
    rows.mK[0] = 512;
    rows.mK[1] = 4096;
    rows.mK[2] = 4096;
    return rows;
}

enum class Target { k444Planar, k420Planar, k420SemiPlanar, kTiled, kRGB32 };

struct Job {
    QVKernelFrame source;
    QVKernelFrame dest;
    QVRowMatrix matrix;
    MatrixRowRunner runner;

    const uint8_t* SourceRow(int32_t y) const { return source.mPlanes[0] + y * source.mStrides[0]; }
    uint8_t* DestRow(int plane, int32_t y) const { return dest.mPlanes[plane] + y * dest.mStrides[plane]; }

    void Plane(const uint8_t* row, uint8_t* out, int32_t width, int slot) const
    {
        QVFromRGB32RowArgs args;
        args.source = row;
        args.dest = out;
        args.width = width;
        args.slot = slot;
        args.matrix = &matrix;
        args.stream = true;
        runner.ToPlane(args);
    }
    QVChromaRowArgs ChromaArgs(const uint8_t* top, const uint8_t* bottom, uint8_t* dest1, uint8_t* dest2,
                               int32_t width) const
    {
        QVChromaRowArgs args;
        args.top = top;
        args.bottom = bottom;
        args.dest1 = dest1;
        args.dest2 = dest2;
        args.destStep = dest2 ? 1 : 2;
        args.width = width;
        args.matrix = &matrix;
        args.stream = true;
        return args;
    }
    void Chroma(const uint8_t* top, const uint8_t* bottom, uint8_t* dest1, uint8_t* dest2, int32_t width) const
    {
        runner.Chroma(ChromaArgs(top, bottom, dest1, dest2, width));
    }

    void To444() const;
    void To420(bool semiPlanar) const;
    void ToTiled() const;
    void ToRGB32() const;
};

void Job::To444() const
{
    // The three planes of a row in one pass over it.
    QVFromRGB32RowArgs args;
    args.width = source.mWidth;
    args.matrix = &matrix;
    args.stream = true;
    for (int32_t y = 0; y < source.mHeight; ++y) {
        args.source = SourceRow(y);
        args.dest = DestRow(0, y);
        args.dest1 = DestRow(1, y);
        args.dest2 = DestRow(2, y);
        runner.ToPlanes(args);
    }
}

void Job::To420(bool semiPlanar) const
{
    for (int32_t top = 0; top < source.mHeight; top += 2) {
        const int32_t bottom = std::min(top + 1, source.mHeight - 1);
        if (bottom == top) {
            Plane(SourceRow(top), DestRow(0, top), source.mWidth, 0);
            Chroma(SourceRow(top), SourceRow(bottom), DestRow(1, top / 2), semiPlanar ? nullptr : DestRow(2, top / 2),
                   source.mWidth);
            continue;
        }
        // Both luma rows and their chroma in one pass over the two rows.
        QVChromaRowArgs args = ChromaArgs(SourceRow(top), SourceRow(bottom), DestRow(1, top / 2),
                                          semiPlanar ? nullptr : DestRow(2, top / 2), source.mWidth);
        args.planeTop = DestRow(0, top);
        args.planeBottom = DestRow(0, bottom);
        runner.RowPair(args);
    }
}

// Tiles of 64 bytes by 16 rows, left to right in a tile row; tile row k of a
// plane starts 16 x k strides in.
inline int64_t TileOffset(int32_t x, int32_t y, int64_t stride)
{
    return (y / 16) * 16 * stride + (x / 64) * 1024 + (y % 16) * 64 + (x % 64);
}

// Copies a converted row piece of up to 64 bytes into its tile row, 16
// bytes at a time, as tiles of an aligned plane are aligned.
void PutTileRow(uint8_t* tile, const uint8_t* row, int32_t bytes)
{
    int32_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        if ((reinterpret_cast<uintptr_t>(tile + i) & 15) == 0)
            _mm_stream_si128(reinterpret_cast<__m128i*>(tile + i), value);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tile + i), value);
    }
    for (; i < bytes; ++i)
        tile[i] = row[i];
}

void Job::ToTiled() const
{
    // Each row (and the pair's chroma row) is converted a chunk at a time
    // into a buffer, then cut into the tiles of its tile row.
    alignas(16) uint8_t upperLuma[MatrixRowRunner::kChunk];
    alignas(16) uint8_t lowerLuma[MatrixRowRunner::kChunk];
    alignas(16) uint8_t chroma[MatrixRowRunner::kChunk];
    for (int32_t top = 0; top < source.mHeight; top += 2) {
        const int32_t bottom = std::min(top + 1, source.mHeight - 1);
        for (int32_t x = 0; x < source.mWidth; x += MatrixRowRunner::kChunk) {
            const int32_t columns = std::min(MatrixRowRunner::kChunk, source.mWidth - x);
            const uint8_t* upper = SourceRow(top) + 4 * x;
            const uint8_t* lower = SourceRow(bottom) + 4 * x;
            Plane(upper, upperLuma, columns, 0);
            if (bottom != top)
                Plane(lower, lowerLuma, columns, 0);
            Chroma(upper, lower, chroma, nullptr, columns);
            const int32_t chromaBytes = 2 * ((columns + 1) / 2);
            for (int32_t i = 0; i < columns; i += 64) {
                const int32_t bytes = std::min(64, columns - i);
                PutTileRow(dest.mPlanes[0] + TileOffset(x + i, top, dest.mStrides[0]), upperLuma + i, bytes);
                if (bottom != top)
                    PutTileRow(dest.mPlanes[0] + TileOffset(x + i, bottom, dest.mStrides[0]), lowerLuma + i, bytes);
                PutTileRow(dest.mPlanes[1] + TileOffset(x + i, top / 2, dest.mStrides[1]), chroma + i,
                           std::min(64, chromaBytes - i));
            }
        }
    }
}

void Job::ToRGB32() const
{
    for (int32_t y = 0; y < source.mHeight; ++y) {
        QVFromRGB32RowArgs args;
        args.source = SourceRow(y);
        args.dest = DestRow(0, y);
        args.width = source.mWidth;
        args.matrix = &matrix;
        args.stream = true;
        runner.ToRGB32Pixels(args);
    }
}

// A tiled destination is written from the first byte of its first tile: it
// must start at the picture's origin and consist of whole tiles (row length
// a multiple of 64, row count a multiple of 16, the spare rows that derived
// traits add below the picture left out), each tile row wide enough for the
// region, and each plane must hold every tile row the region touches (a
// chroma tile row covers 32 picture rows). Otherwise a moved pointer lands
// the tiles in the wrong places, a narrow tile row runs into the next one,
// and a short plane is written past its end.
bool CanTile(const QVKernelContext& context, const QVKernelFrame& source, const QVKernelFrame& dest)
{
    const CImageBufferSpec& spec = *context.mDest;
    const int64_t lumaBytes = (static_cast<int64_t>(source.mWidth) + 63) & ~int64_t{63};
    const int64_t chromaBytes = (2 * ((static_cast<int64_t>(source.mWidth) + 1) / 2) + 63) & ~int64_t{63};
    const int32_t rowLength = spec.GetPlaneAllocWidth(0);
    const bool derivedHeight = spec.mGeometry.mForcedAllocHeight == 0 && spec.mPlaneAllocHeight[0] == 0;
    const int32_t rowCount = derivedHeight ? spec.GetEffectiveHeight() : spec.GetPlaneAllocHeight(0);
    const int64_t lumaTileRows = (static_cast<int64_t>(source.mHeight) + 15) / 16;
    const int64_t chromaTileRows = ((static_cast<int64_t>(source.mHeight) + 1) / 2 + 15) / 16;
    return context.mDestOriginX == 0 && context.mDestOriginY == 0 && rowLength > 0 && rowLength % 64 == 0 &&
           rowCount > 0 && rowCount % 16 == 0 && dest.mStrides[0] >= lumaBytes && dest.mStrides[1] >= chromaBytes &&
           spec.GetPlaneRowCount(0) >= 16 * lumaTileRows && spec.GetPlaneRowCount(1) >= 16 * chromaTileRows;
}

void Convert(QVKernelContext* context, Target target, bool useMatrix)
{
    Job job;
    SourceSlots slots;
    const int32_t destFormat = context->mDest->mFormat.mPixelFormat;
    // A source that is not 32-bit RGB would be read 4 bytes a pixel past the
    // end of its rows: refuse it, writing nothing.
    if (!GetSourceSlots(context->mSource->mFormat.mPixelFormat, slots)) {
        context->mStatus = kQVStatusFailed;
        return;
    }
    // A matrix kernel called without its matrix lacks what it needs: refuse
    // it rather than read through a null pointer.
    if (useMatrix && !context->mMatrix) {
        context->mStatus = kQVStatusUnavailable;
        return;
    }
    job.source = QVKernelFrame::ForSource(*context->mSource);
    job.dest = QVKernelFrame::ForDestination(*context->mDest);
    if (target == Target::kTiled && !CanTile(*context, job.source, job.dest)) {
        context->mStatus = kQVStatusFailed;
        return;
    }
    const int outputShift = target == Target::kRGB32 ? 5 : 6;
    job.matrix = useMatrix ? MakeRowMatrix(context->mMatrix, slots.constant, 6, outputShift, -1, 0)
                           : MakeFixedMatrix(slots, destFormat == k420SemiPlanarVU);
    if (job.source.mWidth > 0 && job.source.mHeight > 0) {
        switch (target) {
        case Target::k444Planar:
            job.To444();
            break;
        case Target::k420Planar:
            job.To420(false);
            break;
        case Target::k420SemiPlanar:
            job.To420(true);
            break;
        case Target::kTiled:
            job.ToTiled();
            break;
        case Target::kRGB32:
            job.ToRGB32();
            break;
        }
    }
    MatrixRowRunner::Fence();
    context->mStatus = kQVStatusDone;
}

}  // namespace

void VU_ARGB_420Planar(QVKernelContext* c) { Convert(c, Target::k420Planar, false); }
void VU_BGRA_420Planar(QVKernelContext* c) { Convert(c, Target::k420Planar, false); }
void VU_RGBA_420Planar(QVKernelContext* c) { Convert(c, Target::k420Planar, false); }
void VU_ARGB_420SemiPlanar(QVKernelContext* c) { Convert(c, Target::k420SemiPlanar, false); }
void VU_BGRA_420SemiPlanar(QVKernelContext* c) { Convert(c, Target::k420SemiPlanar, false); }
void VU_RGBA_420SemiPlanar(QVKernelContext* c) { Convert(c, Target::k420SemiPlanar, false); }
void VU_ARGB_420SemiPlanarUVTiled64x16(QVKernelContext* c) { Convert(c, Target::kTiled, false); }
void VU_BGRA_420SemiPlanarUVTiled64x16(QVKernelContext* c) { Convert(c, Target::kTiled, false); }
void VU_RGBA_420SemiPlanarUVTiled64x16(QVKernelContext* c) { Convert(c, Target::kTiled, false); }
void VU_Matrix_Interleaved32_444Planar(QVKernelContext* c) { Convert(c, Target::k444Planar, true); }
void VU_Matrix_Interleaved32_420Planar(QVKernelContext* c) { Convert(c, Target::k420Planar, true); }
void VU_Matrix_Interleaved32_420SemiPlanar(QVKernelContext* c) { Convert(c, Target::k420SemiPlanar, true); }
void VU_Matrix_Interleaved32_420SemiPlanarTiled64x16(QVKernelContext* c) { Convert(c, Target::kTiled, true); }
void VU_Matrix_Interleaved32_Interleaved32(QVKernelContext* c) { Convert(c, Target::kRGB32, true); }
