/*
 * Works out how far the visible picture lies from each edge of its aligned allocation. Sizes are
 * first rounded up and the padding joins the right and bottom overscan; the decoder's trim is then
 * taken off opposite sides equally, and the halving of the geometry is applied last, so the trim
 * steps are in unhalved pixels.
 */
#include "portable-core/imageconversion/GetAlignedPlaneRect.h"

#include <algorithm>

#include "portable-core/imageconversion/TruncateToInt32.h"

namespace {

// The size rounded up to a multiple of 2^bits (0 stays 0), in wrapping
// 32-bit arithmetic.
int32_t RoundUpToAlignment(int32_t size, uint32_t bits)
{
    const uint32_t alignment = 1u << (bits & 15);
    // For 1080 and 4 bits: 16 + (1079 & -16) = 16 + 1072 = 1088. A size of 0 wraps to -16 and back
    // to 0, which is why the arithmetic is unsigned.
    return static_cast<int32_t>(alignment + ((static_cast<uint32_t>(size) - 1) & (0u - alignment)));
}

}  // namespace

void GetAlignedPlaneRect(CImageRect& out, const CImageTraits& traits)
{
    const CImageRect& overscan = traits.mGeometry.mOverscan;
    const int32_t alignedWidth = RoundUpToAlignment(traits.mWidth, traits.mAlignmentBits);
    // The alignment field packs two exponents, width in the low half and height from bit 16 up.
    const int32_t alignedHeight = RoundUpToAlignment(traits.mHeight, traits.mAlignmentBits >> 16);
    const double right = static_cast<double>(alignedWidth) - traits.mWidth + overscan.mRight;
    const double bottom = static_cast<double>(alignedHeight) - traits.mHeight + overscan.mBottom;

    int32_t trimX = 0;
    int32_t trimY = 0;
    if (traits.mFlags & kImageFlagDecoderOverscan) {
        const int32_t step = traits.mGeometry.mGeometryMode > 3 ? -32 : -16;
        // The smaller side limits the trim, as both sides lose the same amount: insets of 20 and
        // 36 round down to 16 and 32, so 16 goes and 4 and 20 remain.
        trimX = std::min(TruncateToInt32(overscan.mLeft) & step, TruncateToInt32(right) & step);
        trimY = std::min(TruncateToInt32(overscan.mTop) & -16, TruncateToInt32(bottom) & -16);
    }
    const double fx = traits.mGeometry.HalvesWidth() ? 0.5 : 1.0;
    const double fy = traits.mGeometry.HalvesHeight() ? 0.5 : 1.0;
    out = {(overscan.mLeft - trimX) * fx, (overscan.mTop - trimY) * fy, (right - trimX) * fx, (bottom - trimY) * fy};
}

CImageRect GetAlignedPlaneRect(const CImageTraits& traits)
{
    CImageRect out;
    GetAlignedPlaneRect(out, traits);
    return out;
}
