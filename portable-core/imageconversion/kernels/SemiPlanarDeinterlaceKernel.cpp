// 4:2:0 semi-planar (either chroma order) to 4:2:0 planar, deinterlaced:
// every row blended with its two neighbours, avg(avg(above, below), here),
// the first and last rows standing in for their missing neighbour. The
// chroma pairs are blended as bytes (Cb only meets Cb) and then split into
// the two chroma planes. Every column and row of the region is written.
#include <algorithm>

#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/MatrixRowRunner.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

namespace {

void FilterRows(const MatrixRowRunner& runner, const uint8_t* plane, int64_t stride, int32_t row, int32_t rows,
                int32_t offset, int32_t bytes, uint8_t* out)
{
    QVByteRowArgs filter;
    filter.a = plane + std::max(row - 1, 0) * stride + offset;
    filter.b = plane + row * stride + offset;
    filter.c = plane + std::min(row + 1, rows - 1) * stride + offset;
    filter.out0 = out;
    filter.width = bytes;
    runner.Filter(filter);
}

}  // namespace

void VU_SemiPlanar_Planar_Deint(QVKernelContext* context)
{
    const int32_t sourceFormat = context->mSource->mFormat.mPixelFormat;
    // Any other pair would read the chroma plane past its rows or write
    // through the missing planes of the destination: refuse it, writing
    // nothing.
    if ((sourceFormat != k420SemiPlanarUV && sourceFormat != k420SemiPlanarVU) ||
        context->mDest->mFormat.mPixelFormat != k420Planar) {
        context->mStatus = kQVStatusFailed;
        return;
    }
    const QVKernelFrame source = QVKernelFrame::ForSource(*context->mSource);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const MatrixRowRunner runner;
    const int32_t width = std::max(source.mWidth, 0);
    const int32_t height = std::max(source.mHeight, 0);
    for (int32_t y = 0; y < height && width > 0; ++y)
        FilterRows(runner, source.mPlanes[0], source.mStrides[0], y, height, 0, width,
                   dest.mPlanes[0] + y * dest.mStrides[0]);

    // First bytes of the pairs go to Cb for the UV order, to Cr for VU.
    const int firstPlane = sourceFormat == k420SemiPlanarUV ? 1 : 2;
    const int secondPlane = 3 - firstPlane;
    const int32_t pairs = (width + 1) >> 1;
    const int32_t chromaRows = (height + 1) >> 1;
    uint8_t blended[MatrixRowRunner::kChunk];
    for (int32_t k = 0; k < chromaRows && width > 0; ++k)
        for (int32_t j = 0; j < pairs; j += MatrixRowRunner::kChunk / 2) {
            const int32_t count = std::min(MatrixRowRunner::kChunk / 2, pairs - j);
            FilterRows(runner, source.mPlanes[1], source.mStrides[1], k, chromaRows, 2 * j, 2 * count, blended);
            QVByteRowArgs split;
            split.a = blended;
            split.out0 = dest.mPlanes[firstPlane] + k * dest.mStrides[firstPlane] + j;
            split.out1 = dest.mPlanes[secondPlane] + k * dest.mStrides[secondPlane] + j;
            split.width = count;
            runner.Deinterleave(split);
        }
    context->mStatus = kQVStatusDone;
}
