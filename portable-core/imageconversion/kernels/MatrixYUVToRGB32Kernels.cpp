// The colour-matrix kernels from YUV (4:2:0 planar, 4:4:4 planar, 4:2:0
// semi-planar) to 32-bit RGB: full size, deinterlaced and at one fourth.
//
// The matrix's constant slot is fed with 1.0, so its offsets always apply in
// full; the alpha byte is the source's alpha level (255 when it has none).
// Every column and row of the region is converted: the rows' whole blocks,
// then the reference; an odd last row pairs with itself. One fourth leaves
// out an odd last column and row (floor(width / 2) by floor(height / 2)).
#include <algorithm>

#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/Convert420PlanarToRGB32.h"
#include "portable-core/imageconversion/kernels/MatrixRowRunner.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

namespace {

enum class Shape { kFull, kDeint, kOneFourth };

// Where a source keeps its chroma.
struct ChromaLayout {
    int shift = 1;  // 1: one sample per 2 pixels and per row pair; 0: per pixel
    int step = 1;   // bytes from one sample to the next
    bool semiPlanar = false;
};

bool GetLayout(int32_t format, ChromaLayout& layout)
{
    switch (format) {
    case k420Planar:
        layout = {1, 1, false};
        return true;
    case k444Planar:
        layout = {0, 1, false};
        return true;
    case k420SemiPlanarUV:
    case k420SemiPlanarVU:
        layout = {1, 2, true};
        return true;
    default:
        return false;
    }
}

// The output slot of the alpha byte, -1 for a format that is not 32-bit RGB.
int GetAlphaSlot(int32_t format)
{
    switch (format) {
    case kARGB:
        return 0;
    case kBGRA:
    case kRGBA:
        return 3;
    default:
        return -1;
    }
}

struct Job {
    QVKernelFrame source;
    QVKernelFrame dest;
    ChromaLayout layout;
    QVRowMatrix matrix;
    uint8_t* staging = nullptr;
    MatrixRowRunner runner;

    const uint8_t* LumaRow(int32_t y) const { return source.mPlanes[0] + y * source.mStrides[0]; }
    const uint8_t* ChromaRow(int plane, int32_t k) const
    {
        return source.mPlanes[plane] + k * source.mStrides[plane];
    }
    uint8_t* DestRow(int32_t y) const { return dest.mPlanes[0] + y * dest.mStrides[0]; }
    int32_t ChromaBytes(int32_t width) const
    {
        return layout.semiPlanar ? 2 * ((width + 1) >> 1) : layout.shift ? (width + 1) >> 1 : width;
    }

    QVToRGB32RowArgs RowArgs(const uint8_t* luma, const uint8_t* c1, const uint8_t* c2, uint8_t* out,
                             int32_t width) const
    {
        QVToRGB32RowArgs args;
        args.luma = luma;
        args.c1 = c1;
        args.c2 = layout.semiPlanar ? c1 + 1 : c2;
        args.dest = out;
        args.width = width;
        args.matrix = &matrix;
        args.stream = true;
        return args;
    }
    void Row(const uint8_t* luma, const uint8_t* c1, const uint8_t* c2, uint8_t* out, int32_t width, int shift) const
    {
        runner.ToRGB32(shift, layout.step, RowArgs(luma, c1, c2, out, width));
    }

    void Full() const;
    void Deint() const;
    void OneFourth() const;
};

void Job::Full() const
{
    const int32_t width = source.mWidth;
    const int32_t height = source.mHeight;
    const int32_t chromaBytes = ChromaBytes(width);
    const int rowsPerChroma = layout.shift ? 2 : 1;
    for (int32_t top = 0; top < height; top += rowsPerChroma) {
        const int32_t bottom = std::min(top + rowsPerChroma - 1, height - 1);
        const int32_t k = top / rowsPerChroma;
        const uint8_t* luma[2] = {LumaRow(top), LumaRow(bottom)};
        const uint8_t* c1 = ChromaRow(1, k);
        const uint8_t* c2 = layout.semiPlanar ? nullptr : ChromaRow(2, k);
        if (staging) {
            // Read the slow source once, through the staging area.
            MatrixRowRunner::Fence();
            uint8_t* slot = staging;
            for (int32_t y = top; y <= bottom; ++y)
                luma[y - top] = MatrixRowRunner::StageRow(slot, luma[y - top], width);
            c1 = MatrixRowRunner::StageRow(slot, c1, chromaBytes);
            if (c2)
                c2 = MatrixRowRunner::StageRow(slot, c2, chromaBytes);
            MatrixRowRunner::Fence();
        }
        if (bottom > top) {
            // Both rows with the chroma terms taken once.
            QVToRGB32RowArgs args = RowArgs(luma[0], c1, c2, DestRow(top), width);
            args.luma2 = luma[1];
            args.dest2 = DestRow(bottom);
            runner.ToRGB32Pair(layout.step, args);
        } else {
            Row(luma[0], c1, c2, DestRow(top), width, layout.shift);
        }
    }
}

void Job::Deint() const
{
    const int32_t width = source.mWidth;
    const int32_t height = source.mHeight;
    const int32_t chromaRows = (height + 1) >> 1;
    uint8_t luma[MatrixRowRunner::kChunk];
    uint8_t chroma1[MatrixRowRunner::kChunk];
    uint8_t chroma2[MatrixRowRunner::kChunk / 2];
    for (int32_t y = 0; y < height; ++y) {
        const int32_t k = y >> 1;
        const int32_t above = std::max(y - 1, 0);
        const int32_t below = std::min(y + 1, height - 1);
        const int32_t chromaAbove = std::max(k - 1, 0);
        const int32_t chromaBelow = std::min(k + 1, chromaRows - 1);
        for (int32_t x = 0; x < width; x += MatrixRowRunner::kChunk) {
            const int32_t columns = std::min(MatrixRowRunner::kChunk, width - x);
            QVByteRowArgs filter;
            filter.a = LumaRow(above) + x;
            filter.b = LumaRow(y) + x;
            filter.c = LumaRow(below) + x;
            filter.out0 = luma;
            filter.width = columns;
            runner.Filter(filter);
            // Each chroma plane (or the interleaved pairs) filtered among its
            // own rows.
            const int32_t chromaBytes = ChromaBytes(columns);
            const int32_t offset = layout.semiPlanar ? x : x >> 1;
            for (int plane = 1; plane <= (layout.semiPlanar ? 1 : 2); ++plane) {
                filter.a = ChromaRow(plane, chromaAbove) + offset;
                filter.b = ChromaRow(plane, k) + offset;
                filter.c = ChromaRow(plane, chromaBelow) + offset;
                filter.out0 = plane == 1 ? chroma1 : chroma2;
                filter.width = chromaBytes;
                runner.Filter(filter);
            }
            Row(luma, chroma1, chroma2, DestRow(y) + 4 * x, columns, 1);
        }
    }
}

void Job::OneFourth() const
{
    const int32_t width = source.mWidth;
    const int32_t height = source.mHeight;
    const int32_t chromaBytes = ChromaBytes(width);
    uint8_t luma[MatrixRowRunner::kChunk / 2];
    for (int32_t y = 0; 2 * y < height; ++y) {
        const uint8_t* top = LumaRow(2 * y);
        const uint8_t* bottom = LumaRow(std::min(2 * y + 1, height - 1));
        const uint8_t* c1 = ChromaRow(1, y);
        const uint8_t* c2 = layout.semiPlanar ? nullptr : ChromaRow(2, y);
        if (staging) {
            MatrixRowRunner::Fence();
            uint8_t* slot = staging;
            top = MatrixRowRunner::StageRow(slot, top, width);
            bottom = MatrixRowRunner::StageRow(slot, bottom, width);
            c1 = MatrixRowRunner::StageRow(slot, c1, chromaBytes);
            MatrixRowRunner::Fence();
        }
        for (int32_t x = 0; x < width; x += MatrixRowRunner::kChunk) {
            const int32_t columns = std::min(MatrixRowRunner::kChunk, width - x);
            QVByteRowArgs quarter;
            quarter.a = top + x;
            quarter.b = bottom + x;
            quarter.out0 = luma;
            quarter.width = columns;
            runner.Quarter(quarter);
            // One chroma sample per output pixel.
            const int32_t j = x >> 1;
            const int32_t offset = j * layout.step;
            Row(luma, c1 + offset, c2 ? c2 + offset : nullptr, DestRow(y) + 4 * j, (columns + 1) >> 1, 0);
        }
    }
}

void Convert(QVKernelContext* context, Shape shape, bool readsStaging)
{
    Job job;
    const int32_t sourceFormat = context->mSource->mFormat.mPixelFormat;
    const int alphaSlot = GetAlphaSlot(context->mDest->mFormat.mPixelFormat);
    // A call without a matrix lacks what it needs: refuse it rather than
    // read through a null pointer.
    if (!context->mMatrix) {
        context->mStatus = kQVStatusUnavailable;
        return;
    }
    // A source layout these kernels do not read, or a destination that is
    // not 32-bit RGB, would be read or written past its planes (or give a
    // wrong picture): refuse it, writing nothing.
    if (!GetLayout(sourceFormat, job.layout) || alphaSlot < 0 || (shape != Shape::kFull && job.layout.shift == 0)) {
        context->mStatus = kQVStatusFailed;
        return;
    }
    job.source =
        QVKernelFrame::ForSource(*context->mSource, shape == Shape::kOneFourth ? QVHalving::kBoth : QVHalving::kNone);
    job.dest = QVKernelFrame::ForDestination(*context->mDest);
    job.matrix = MakeRowMatrix(context->mMatrix, 3, 7, 5, alphaSlot, GetRGB32AlphaByte(*context->mSource));
    if (readsStaging)
        job.staging = MatrixRowRunner::GetStagingArea(*context->mSource, context->mSource->mPlanes);
    if (job.source.mWidth > 0 && job.source.mHeight > 0) {
        if (shape == Shape::kFull)
            job.Full();
        else if (shape == Shape::kDeint)
            job.Deint();
        else
            job.OneFourth();
    }
    MatrixRowRunner::Fence();
    context->mStatus = kQVStatusDone;
}

}  // namespace

void VU_Matrix_420Planar_Interleaved32(QVKernelContext* c) { Convert(c, Shape::kFull, false); }
void VU_Matrix_444Planar_Interleaved32(QVKernelContext* c) { Convert(c, Shape::kFull, true); }
void VU_Matrix_420SemiPlanar_Interleaved32(QVKernelContext* c) { Convert(c, Shape::kFull, true); }
void VU_Matrix_420Planar_Interleaved32_Deint(QVKernelContext* c) { Convert(c, Shape::kDeint, false); }
void VU_Matrix_420SemiPlanar_Interleaved32_Deint(QVKernelContext* c) { Convert(c, Shape::kDeint, false); }
void VU_Matrix_420Planar_Interleaved32_OneFourth(QVKernelContext* c) { Convert(c, Shape::kOneFourth, false); }
void VU_Matrix_420SemiPlanar_Interleaved32_OneFourth(QVKernelContext* c) { Convert(c, Shape::kOneFourth, true); }
