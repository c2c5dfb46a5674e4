// 4:2:0 planar to semi-planar and back: luma copied, the chroma planes
// interleaved into pairs or the pairs split, and the split at one fourth of
// the size. Every byte of the region is converted; each plane steps by its
// own stride. The one-fourth split halves each plane on its own and drops an
// odd last row or column, which the halved plane has no room for.
#include <immintrin.h>

#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/PlaneRows.h"
#include "portable-core/imageconversion/kernels/PlaneWorkItem.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"

namespace {

// The plane of the pair's first component and of its second, for the
// semi-planar format's chroma order.
void ChromaOrder(int32_t semiPlanarFormat, int& first, int& second)
{
    first = semiPlanarFormat == k420SemiPlanarVU ? 2 : 1;
    second = 3 - first;
}

}  // namespace

void VU_Planar_SemiPlanar(QVKernelContext* context)
{
    const QVKernelFrame source = QVKernelFrame::ForSource(*context->mSource);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const PlaneRowRunner rows(NoxCpuInfo.featureFlags);
    PlaneWorkItem::Make(source, dest, k420Planar, 0, source.mWidth, source.mHeight).CopyRows();
    int first, second;
    ChromaOrder(context->mDest->mFormat.mPixelFormat, first, second);
    const PlaneWorkItem a = PlaneWorkItem::Make(source, dest, k420Planar, first, source.mWidth, source.mHeight);
    const PlaneWorkItem b = PlaneWorkItem::Make(source, dest, k420Planar, second, source.mWidth, source.mHeight);
    for (int32_t y = 0; y < a.mRows; ++y) {
        PlaneRowArgs args;
        args.s[0] = a.SourceRow(y);
        args.s[1] = b.SourceRow(y);
        args.d[0] = dest.mPlanes[1] + y * dest.mStrides[1];
        args.width = a.mRowBytes;
        args.stream = true;
        rows.Run(kPlaneInterleave, args);
    }
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}

void VU_SemiPlanar_Planar(QVKernelContext* context)
{
    const QVKernelFrame source = QVKernelFrame::ForSource(*context->mSource);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const PlaneRowRunner rows(NoxCpuInfo.featureFlags);
    const int32_t format = context->mSource->mFormat.mPixelFormat;
    PlaneWorkItem::Make(source, dest, format, 0, source.mWidth, source.mHeight).CopyRows();
    int first, second;
    ChromaOrder(format, first, second);
    const PlaneWorkItem pairs = PlaneWorkItem::Make(source, dest, format, 1, source.mWidth, source.mHeight);
    for (int32_t y = 0; y < pairs.mRows; ++y) {
        PlaneRowArgs args;
        args.s[0] = pairs.SourceRow(y);
        args.d[0] = dest.mPlanes[first] + y * dest.mStrides[first];
        args.d[1] = dest.mPlanes[second] + y * dest.mStrides[second];
        args.width = pairs.mRowBytes / 2;
        args.stream = true;
        rows.Run(kPlaneSplit, args);
    }
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}

void VU_SemiPlanar_Planar_OneFourth(QVKernelContext* context)
{
    const QVKernelFrame source = QVKernelFrame::ForSource(*context->mSource);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const PlaneRowRunner rows(NoxCpuInfo.featureFlags);
    const int32_t format = context->mSource->mFormat.mPixelFormat;
    // Luma: the two rows averaged, then neighbouring columns, in one pass.
    const PlaneWorkItem luma = PlaneWorkItem::Make(source, dest, format, 0, source.mWidth, source.mHeight);
    for (int32_t y = 0; y < luma.mRows / 2; ++y) {
        PlaneRowArgs args;
        args.s[0] = luma.SourceRow(2 * y);
        args.s[1] = luma.SourceRow(2 * y + 1);
        args.d[0] = luma.DestRow(y);
        args.width = luma.mRowBytes / 2;
        args.stream = true;
        rows.Run(kPlaneQuarter1, args);
    }
    // Chroma: the pairs of two rows averaged, then neighbouring pairs, then
    // split into the two planes, in one pass.
    int first, second;
    ChromaOrder(format, first, second);
    const PlaneWorkItem chroma = PlaneWorkItem::Make(source, dest, format, 1, source.mWidth, source.mHeight);
    for (int32_t y = 0; y < chroma.mRows / 2; ++y) {
        PlaneRowArgs args;
        args.s[0] = chroma.SourceRow(2 * y);
        args.s[1] = chroma.SourceRow(2 * y + 1);
        args.d[0] = dest.mPlanes[first] + y * dest.mStrides[first];
        args.d[1] = dest.mPlanes[second] + y * dest.mStrides[second];
        args.width = chroma.mRowBytes / 2 / 2;
        args.stream = true;
        rows.Run(kPlaneQuarterSplit2, args);
    }
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}
