// Packed 4:2:2 (YUYV, UYVY) to 4:2:0 planar and semi-planar: luma copied,
// the chroma of each row pair averaged (halves raised) into one chroma row.
// Every column is converted and an odd last row pairs with itself; each
// destination plane steps by its own stride.
#include <immintrin.h>

#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/imageconversion/kernels/RepackRows.h"

namespace {

void ConvertPackedTo420(QVKernelContext* context, QVRepackKind kind, bool semiPlanar)
{
    const QVKernelFrame source = QVKernelFrame::ForSource(*context->mSource);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const RepackRow rows = SelectRepackRow(NoxCpuInfo.featureFlags, kind);
    RepackRowArgs args;
    args.width = source.mWidth;
    args.stream = true;
    const int32_t pairs = source.mWidth > 0 ? (source.mHeight + 1) / 2 : 0;
    for (int32_t k = 0; k < pairs; ++k) {
        const int32_t top = 2 * k;
        const int32_t bottom = std::min(top + 1, source.mHeight - 1);
        args.s[0] = source.mPlanes[0] + top * source.mStrides[0];
        args.s[1] = source.mPlanes[0] + bottom * source.mStrides[0];
        args.d[0] = dest.mPlanes[0] + top * dest.mStrides[0];
        args.d[1] = dest.mPlanes[0] + bottom * dest.mStrides[0];
        args.d[2] = dest.mPlanes[1] + k * dest.mStrides[1];
        args.d[3] = semiPlanar ? nullptr : dest.mPlanes[2] + k * dest.mStrides[2];
        RunRepackRow(rows, kind, args);
    }
    // Non-temporal stores are weakly ordered: make them visible before the
    // status.
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}

}  // namespace

void VU_422YUYV_420Planar(QVKernelContext* c) { ConvertPackedTo420(c, kRepackYUYVTo420Planar, false); }
void VU_422UYVY_420Planar(QVKernelContext* c) { ConvertPackedTo420(c, kRepackUYVYTo420Planar, false); }
void VU_422YUYV_420SemiPlanarUV(QVKernelContext* c) { ConvertPackedTo420(c, kRepackYUYVTo420SemiPlanar, true); }
void VU_422UYVY_420SemiPlanarUV(QVKernelContext* c) { ConvertPackedTo420(c, kRepackUYVYTo420SemiPlanar, true); }
