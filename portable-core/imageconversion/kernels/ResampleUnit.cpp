// The resample unit's entry: the geometry of both images, then per plane a
// job for the row kernel whose taps, element size and strip width fit.
#include <algorithm>
#include <cmath>

#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/TruncateToInt32.h"
#include "portable-core/imageconversion/kernels/QVResampleUnitKernels.h"
#include "portable-core/imageconversion/kernels/ResampleRows.h"

namespace {

// The size the unit resamples over and, for the source, where destination
// (0, 0) sits: the aligned size less the trimmed decoder margins, halved
// where the geometry halves.
struct ResampleGeometry {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mOriginX = 0;
    int32_t mOriginY = 0;
};

// Margins beyond the 32-bit range (damaged overscan) clamp to it.
int32_t Trunc(double v) { return TruncateToInt32(v); }

ResampleGeometry Measure(const CImageTraits& traits)
{
    const int32_t ha = 1 << (traits.mAlignmentBits & 0xF);
    const int32_t va = 1 << ((traits.mAlignmentBits >> 16) & 0xF);
    const int32_t aw = ((traits.mWidth - 1) & -ha) + ha;
    const int32_t ah = ((traits.mHeight - 1) & -va) + va;
    const int hs = (traits.mGeometry.mGeometryMode & 0xFC) != 0 ? 1 : 0;
    const int vs = (traits.mGeometry.mGeometryMode & 3) != 0 ? 1 : 0;
    const CImageRect& overscan = traits.mGeometry.mOverscan;
    int32_t mx = 0;
    int32_t my = 0;
    if (traits.mFlags & kImageFlagDecoderOverscan) {
        const int32_t mask = -(16 << hs);
        mx = std::min(Trunc(overscan.mLeft) & mask, Trunc(aw - traits.mWidth + overscan.mRight) & mask);
        my = std::min(Trunc(overscan.mTop) & -16, Trunc(ah - traits.mHeight + overscan.mBottom) & -16);
    }
    ResampleGeometry geometry;
    // In 64 bits, as the traits derive their size: a trim clamped from
    // damaged margins doubles past 32 bits.
    geometry.mWidth = static_cast<int32_t>((int64_t{aw} - 2 * int64_t{mx}) >> hs);
    geometry.mHeight = static_cast<int32_t>((int64_t{ah} - 2 * int64_t{my}) >> vs);
    geometry.mOriginX = Trunc((overscan.mLeft - mx) * (hs ? 0.5 : 1.0));
    geometry.mOriginY = Trunc((overscan.mTop - my) * (vs ? 0.5 : 1.0));
    return geometry;
}

// A direction's filter, or none (1 tap) when it is absent or maps 1:1.
struct Direction {
    int mTaps = 1;
    const int16_t* mTable = nullptr;
    int32_t mPhases = 1;
    int32_t mStep = 1;
};

Direction GetDirection(const TResamplingFilterCoefficients<short>* filter)
{
    Direction direction;
    if (!filter || ((filter->mPhaseCount == 0 || filter->mPhaseCount == 1) && (filter->mStep == 0 || filter->mStep == 1)))
        return direction;
    direction.mTaps = filter->mTapCount;
    direction.mTable = filter->mTable;
    direction.mPhases = filter->mPhaseCount;
    direction.mStep = filter->mStep;
    return direction;
}

}  // namespace

void VU_Identity8_Resample(QVKernelContext* context)
{
    auto* filters = static_cast<QVResampleFilters*>(context->mWorkArea);
    if (!filters) {
        context->mStatus = kQVStatusUnavailable;
        return;
    }
    const CImageBufferSpec& source = *context->mSource;
    const CImageBufferSpec& dest = *context->mDest;
    const ResampleGeometry from = Measure(source);
    const ResampleGeometry to = Measure(dest);
    const Direction horizontal = GetDirection(filters->mHorizontal);
    const Direction vertical = GetDirection(filters->mVertical);

    const int32_t format = source.mFormat.mPixelFormat;
    if (format == kAnyFormat) {
        context->mStatus = kQVStatusDone;
        return;
    }
    const int32_t destFormat = dest.mFormat.mPixelFormat;
    const int planes = std::max(GetPlaneCount(format), 1);
    for (int p = 0; p < planes; ++p) {
        const int bytes = GetBytesPerElement(format, p);
        QVResamplePlaneJob job;
        job.mSrcPlane = source.mPlanes[p];
        job.mDstPlane = dest.mPlanes[p];
        job.mHorzTable = horizontal.mTable;
        job.mVertTable = vertical.mTable;
        job.mHorzPhases = horizontal.mPhases;
        job.mHorzStep = horizontal.mStep;
        job.mVertPhases = vertical.mPhases;
        job.mVertStep = vertical.mStep;
        job.mScratch = static_cast<uint8_t*>(filters->mScratch);
        job.mColumnSources = filters->mColumns;
        job.mSrcWidth = from.mWidth >> GetHorizontalShift(format, p);
        job.mSrcHeight = from.mHeight >> GetVerticalShift(format, p);
        job.mDstWidth = to.mWidth >> GetHorizontalShift(destFormat, p);
        job.mDstHeight = to.mHeight >> GetVerticalShift(destFormat, p);
        job.mSrcX = from.mOriginX >> GetHorizontalShift(format, p);
        job.mSrcY = from.mOriginY >> GetVerticalShift(format, p);
        job.mSrcRowBytes = static_cast<int32_t>(source.GetPlaneRowBytes(p));
        job.mDstRowBytes = static_cast<int32_t>(dest.GetPlaneRowBytes(p));
        job.mBitsPerElement = 8 * bytes;
        // A caller's plane can hold fewer rows or columns than the aligned
        // picture: the unit reads no further than the plane, its last row
        // and column standing in for the rest, as at any edge.
        const int64_t planeRows = source.GetPlaneRowCount(p);
        if (planeRows >= 0 && planeRows < job.mSrcHeight)
            job.mSrcHeight = static_cast<int32_t>(planeRows);
        const int64_t planeColumns = bytes > 0 ? job.mSrcRowBytes / bytes : 0;
        if (planeColumns < job.mSrcWidth)
            job.mSrcWidth = static_cast<int32_t>(std::max<int64_t>(planeColumns, 0));
        const int member = FindResampleMember(horizontal.mTaps, vertical.mTaps, job.mBitsPerElement,
                                              (context->mFlags & kQVContextFlagStrips) != 0);
        // No member for the plane, or a missing plane, which would be read
        // or written through a null pointer.
        if (member < 0 || !job.mSrcPlane || !job.mDstPlane) {
            context->mStatus = kQVStatusUnavailable;
            return;
        }
        GetResampleMember(member)(&job);
    }
    context->mStatus = kQVStatusDone;
}
