/*
 * Turns a buffer spec into the region, origin, plane addresses and strides a kernel works on. The
 * traits overload computes the geometry, the spec overload adds plane pointers moved to the
 * origin, and the halving overload then trims odd edges. Destinations get only strides and unmoved
 * pointers, because the converter has already placed them.
 */
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

#include <algorithm>

#include "portable-core/imageconversion/GetAlignedPlaneRect.h"
#include "portable-core/imageconversion/TruncateToInt32.h"

namespace {

// The widest horizontal subsampling among the format's planes.
int GetWidestElementShift(int32_t pixelFormat)
{
    int shift = 0;
    for (int plane = 0; plane < GetPlaneCount(pixelFormat); ++plane)
        shift = std::max(shift, GetHorizontalShift(pixelFormat, plane));
    return shift;
}

}  // namespace

QVKernelFrame QVKernelFrame::ForSource(const CImageTraits& traits)
{
    // The margins of the aligned, trimmed and halved allocation; the region
    // is what they leave of the effective size.
    const CImageRect margins = GetAlignedPlaneRect(traits);
    QVKernelFrame frame;
    frame.mWidth = TruncateToInt32(traits.GetEffectiveWidth() - (margins.mLeft + margins.mRight));
    frame.mHeight = TruncateToInt32(traits.GetEffectiveHeight() - (margins.mTop + margins.mBottom));
    // With a widest shift of 1 the mask is ~1, so a left margin of 5 gives origin 4; without
    // subsampling the mask keeps every bit and the origin stays 5.
    const int32_t pairMask = ~((1 << GetWidestElementShift(traits.mFormat.mPixelFormat)) - 1);
    frame.mOriginX = TruncateToInt32(margins.mLeft) & pairMask;
    frame.mOriginY = TruncateToInt32(margins.mTop);
    for (int plane = 0; plane < 4; ++plane)
        frame.mStrides[plane] = GetStride(traits, plane);
    return frame;
}

QVKernelFrame QVKernelFrame::ForSource(const CImageBufferSpec& spec)
{
    // The cast selects the traits overload; without it this call would pick the spec overload and
    // recurse without end.
    QVKernelFrame frame = ForSource(static_cast<const CImageTraits&>(spec));
    const int32_t format = spec.mFormat.mPixelFormat;
    // A null plane stays null instead of becoming a bare offset that looks like an address.
    for (int plane = 0; plane < GetPlaneCount(format); ++plane)
        if (spec.mPlanes[plane])
            frame.mPlanes[plane] = spec.mPlanes[plane] + GetPlaneOffset(format, plane, frame.mOriginX, frame.mOriginY,
                                                                        frame.mStrides[plane]);
    return frame;
}

QVKernelFrame QVKernelFrame::ForSource(const CImageBufferSpec& spec, QVHalving halving)
{
    QVKernelFrame frame = ForSource(spec);
    // Clearing bit 0 turns 7 into 6 and 1 into 0, so a one-column region becomes empty.
    if (halving == QVHalving::kWidth || halving == QVHalving::kBoth)
        frame.mWidth &= ~1;
    if (halving == QVHalving::kHeight || halving == QVHalving::kBoth)
        frame.mHeight &= ~1;
    return frame;
}

QVKernelFrame QVKernelFrame::ForDestination(const CImageBufferSpec& spec)
{
    QVKernelFrame frame;
    for (int plane = 0; plane < 4; ++plane) {
        frame.mStrides[plane] = GetStride(spec, plane);
        frame.mPlanes[plane] = spec.mPlanes[plane];
    }
    return frame;
}

int64_t QVKernelFrame::GetStride(const CImageTraits& traits, int plane) { return traits.GetPlaneRowBytes(plane); }

int64_t QVKernelFrame::GetPlaneOffset(int32_t pixelFormat, int plane, int32_t x, int32_t y, int64_t stride)
{
    // With both shifts 1, one-byte elements and a stride of 100, pixel (6, 5) lies at 2 x 100 + 3
    // = 203.
    return (static_cast<int64_t>(y) >> GetVerticalShift(pixelFormat, plane)) * stride +
           (static_cast<int64_t>(x) >> GetHorizontalShift(pixelFormat, plane)) *
               GetBytesPerElement(pixelFormat, plane);
}

int32_t QVKernelFrame::GetPlaneElements(int32_t pixelFormat, int plane, int32_t width)
{
    const int shift = GetHorizontalShift(pixelFormat, plane);
    // Rounds up, so 5 columns at shift 1 cover 3 elements; the sum is 64-bit because rounding up a
    // width near the int32_t limit would overflow.
    return static_cast<int32_t>((static_cast<int64_t>(width) + (1 << shift) - 1) >> shift);
}

int32_t QVKernelFrame::GetPlaneRows(int32_t pixelFormat, int plane, int32_t height)
{
    const int shift = GetVerticalShift(pixelFormat, plane);
    return static_cast<int32_t>((static_cast<int64_t>(height) + (1 << shift) - 1) >> shift);
}
