// Between the planar YUV formats 4:2:0, 4:2:2 and 4:4:4: luma copied, each
// chroma plane copied, doubled (samples repeated) or halved (rounded means)
// in each direction as the two formats' plane shapes ask. Every byte of the
// destination plane is written, except that halving drops an odd last row or
// column, which has no partner; each plane steps by its own stride.
#include <immintrin.h>

#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/PlaneRows.h"
#include "portable-core/imageconversion/kernels/PlaneWorkItem.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

namespace {

enum class Relation { kEqual, kDouble, kHalve, kOther };

Relation Compare(int sourceShift, int destShift)
{
    if (destShift == sourceShift)
        return Relation::kEqual;
    if (destShift == sourceShift - 1)
        return Relation::kDouble;
    if (destShift == sourceShift + 1)
        return Relation::kHalve;
    return Relation::kOther;
}

// Output columns handled per step through the stack buffer.
constexpr int32_t kChunk = 2048;

// One destination row from one source row (or the mean of two), columns
// copied, doubled or halved.
void ConvertRow(const PlaneRowRunner& rows, Relation horizontal, uint8_t* out, const uint8_t* upper,
                const uint8_t* lower, int32_t outBytes, bool stream)
{
    // Rows averaged at the same width go straight to the destination.
    if (lower && horizontal == Relation::kEqual) {
        PlaneRowArgs args;
        args.s[0] = upper;
        args.s[1] = lower;
        args.d[0] = out;
        args.width = outBytes;
        args.stream = stream;
        rows.Run(kPlaneAverage, args);
        return;
    }
    alignas(16) uint8_t averaged[2 * kChunk];
    for (int32_t x = 0; x < outBytes; x += kChunk) {
        const int32_t n = std::min(kChunk, outBytes - x);
        // The source bytes behind output columns x to x + n - 1.
        const int32_t from = horizontal == Relation::kDouble ? x / 2 : horizontal == Relation::kHalve ? 2 * x : x;
        const int32_t count = horizontal == Relation::kDouble ? (n + 1) / 2 : horizontal == Relation::kHalve ? 2 * n : n;
        const uint8_t* row = upper + from;
        if (lower) {
            PlaneRowArgs args;
            args.s[0] = upper + from;
            args.s[1] = lower + from;
            args.d[0] = averaged;
            args.width = count;
            rows.Run(kPlaneAverage, args);
            row = averaged;
        }
        const QVPlaneRowKind kind = horizontal == Relation::kDouble  ? kPlaneDouble
                                    : horizontal == Relation::kHalve ? kPlaneHalve1
                                                                     : kPlaneCopy;
        rows.Run(kind, out + x, row, n, stream);
    }
}

}  // namespace

void VU_AnyPlanar_AnyPlanar(QVKernelContext* context)
{
    const QVKernelFrame source = QVKernelFrame::ForSource(*context->mSource);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const PlaneRowRunner rows(NoxCpuInfo.featureFlags);
    const int32_t from = context->mSource->mFormat.mPixelFormat;
    const int32_t to = context->mDest->mFormat.mPixelFormat;
    context->mStatus = kQVStatusDone;
    for (int p = 0; p < GetPlaneCount(from); ++p) {
        if (!source.mPlanes[p] || !dest.mPlanes[p])
            continue;
        const Relation vertical = Compare(GetVerticalShift(from, p), GetVerticalShift(to, p));
        const Relation horizontal = Compare(GetHorizontalShift(from, p), GetHorizontalShift(to, p));
        // Planes of wider elements are refused too: their bytes moved as
        // samples would scramble the plane and still report it done.
        if (vertical == Relation::kOther || horizontal == Relation::kOther ||
            GetBytesPerElement(from, p) != 1 || GetBytesPerElement(to, p) != 1) {
            context->mStatus = kQVStatusFailed;
            break;
        }
        if (source.mWidth <= 0 || source.mHeight <= 0)
            continue;
        const int32_t sourceBytes = QVKernelFrame::GetPlaneElements(from, p, source.mWidth);
        const int32_t sourceRows = QVKernelFrame::GetPlaneRows(from, p, source.mHeight);
        const int32_t outBytes = horizontal == Relation::kHalve ? sourceBytes / 2
                                                                 : QVKernelFrame::GetPlaneElements(to, p, source.mWidth);
        const int32_t outRows = vertical == Relation::kHalve ? sourceRows / 2
                                                              : QVKernelFrame::GetPlaneRows(to, p, source.mHeight);
        // Copied planes are read again soon; resampled ones bypass the cache.
        const bool stream = vertical != Relation::kEqual || horizontal != Relation::kEqual;
        if (!stream) {
            PlaneWorkItem::Make(source, dest, from, p, source.mWidth, source.mHeight).CopyRows();
            continue;
        }
        for (int32_t y = 0; y < outRows; ++y) {
            const int32_t row = vertical == Relation::kDouble ? y / 2 : vertical == Relation::kHalve ? 2 * y : y;
            const uint8_t* upper = source.mPlanes[p] + row * source.mStrides[p];
            const uint8_t* lower = vertical == Relation::kHalve ? upper + source.mStrides[p] : nullptr;
            ConvertRow(rows, horizontal, dest.mPlanes[p] + y * dest.mStrides[p], upper, lower, outBytes, stream);
        }
    }
    _mm_sfence();
}
