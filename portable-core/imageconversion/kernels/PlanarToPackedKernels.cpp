// Planar YUV (4:2:0, 4:2:2, 4:4:4) to packed 4:2:2 in the geometry modes
// none, deinterlace, half width and one fourth: samples moved, interleaved
// and averaged, no colour arithmetic. Every column and row of the region is
// converted, but for an odd last column (row) that a halving shape leaves
// out (half-size outputs floor(width / 2) by floor(height / 2)); each source
// plane steps by its own stride.
#include <immintrin.h>

#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/imageconversion/kernels/RepackRows.h"

namespace {

// k420 and k422 differ here only in how many rows the chroma planes have, so they share row kinds;
// k444 needs kinds of its own because its chroma is also full width.
enum Subsampling { k420, k422, k444 };
enum class Shape { kNone, kDeint, kHalfWidth, kOneFourth };

// The yuyv flag counts only for Shape::kNone with half-width chroma; other combinations return a
// UYVY kind whatever the flag says. Half width has a single kind, for half-width chroma, so that
// shape must not be paired with k444.
QVRepackKind KindFor(Subsampling sampling, Shape shape, bool yuyv)
{
    const bool full = sampling == k444;
    switch (shape) {
    case Shape::kDeint:
        return full ? kRepack444ToUYVYDeint : kRepackPlanarToUYVYDeint;
    case Shape::kHalfWidth:
        return kRepackPlanarToUYVYHalfWidth;
    case Shape::kOneFourth:
        return full ? kRepack444ToUYVYOneFourth : kRepackPlanarToUYVYOneFourth;
    case Shape::kNone:
        break;
    }
    return full ? kRepack444ToUYVY : yuyv ? kRepackPlanarToYUYV : kRepackPlanarToUYVY;
}

// The row kind and its function are chosen once, then each output row gets only its source
// pointers. Vertical work is thus decided here by which rows are handed over, and horizontal work
// by the row kind.
void ConvertPlanarToPacked(QVKernelContext* context, Subsampling sampling, Shape shape, bool yuyv = false)
{
    const QVKernelFrame source = QVKernelFrame::ForSource(
        *context->mSource, shape == Shape::kOneFourth  ? QVHalving::kBoth
                           : shape == Shape::kHalfWidth ? QVHalving::kWidth
                                                        : QVHalving::kNone);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const QVRepackKind kind = KindFor(sampling, shape, yuyv);
    const RepackRow rows = SelectRepackRow(NoxCpuInfo.featureFlags, kind);
    // A region without width is given no rows, so the loop and its clamps are skipped while the
    // status is still set.
    const int32_t height = source.mWidth > 0 ? source.mHeight : 0;
    // Chroma row of a luma row, and the chroma plane's row count.
    const int chromaShift = sampling == k420 ? 1 : 0;
    // Rounds up so that an odd last luma row keeps its chroma: 5 luma rows in 4:2:0 give (5 + 1)
    // >> 1 = 3 chroma rows. With shift 0 this is simply height.
    const int32_t chromaRows = (height + chromaShift) >> chromaShift;
    auto luma = [&](int32_t r) { return source.mPlanes[0] + r * source.mStrides[0]; };
    auto chroma = [&](int plane, int32_t r) { return source.mPlanes[plane] + r * source.mStrides[plane]; };

    // One argument block serves all rows; each branch below refills the source slots its shape
    // uses, so no pointer of the row before is left in them. The width is the source's, also for
    // the halving shapes.
    RepackRowArgs args;
    args.width = source.mWidth;
    args.stream = true;
    const int32_t outRows = shape == Shape::kOneFourth ? (height + 1) / 2 : height;
    for (int32_t r = 0; r < outRows; ++r) {
        args.d[0] = dest.mPlanes[0] + r * dest.mStrides[0];
        if (shape == Shape::kOneFourth) {
            const int32_t top = 2 * r;
            // Matters if height is odd here: with height 5, output row 2 has top 4 and bottom
            // min(5, 4) = 4, so the last row is paired with itself and nothing past the plane is
            // read.
            const int32_t bottom = std::min(top + 1, height - 1);
            // 4:2:0 chroma already has half the rows, so both slots get chroma row r and the
            // pair's mean is that row itself. The other samplings pair chroma rows 2r and 2r + 1
            // as luma does.
            const int32_t chromaTop = sampling == k420 ? r : top;
            const int32_t chromaBottom = sampling == k420 ? r : bottom;
            args.s[0] = luma(top);
            args.s[1] = luma(bottom);
            args.s[2] = chroma(1, chromaTop);
            args.s[3] = chroma(1, chromaBottom);
            args.s[4] = chroma(2, chromaTop);
            args.s[5] = chroma(2, chromaBottom);
        } else if (shape == Shape::kDeint) {
            // The rows above and below, repeating the first and the last.
            args.s[0] = luma(std::max(r - 1, 0));
            args.s[1] = luma(r);
            args.s[2] = luma(std::min(r + 1, height - 1));
            // Chroma neighbours are counted in chroma rows, not taken from luma rows r - 1 and r +
            // 1. In 4:2:0, luma rows 2 and 3 both have k = 1 and blend chroma rows 0, 1 and 2.
            const int32_t k = r >> chromaShift;
            for (int plane = 1; plane <= 2; ++plane) {
                // Slots 3 to 5 hold plane 1 and 6 to 8 plane 2, each as above, row, below like
                // luma's 0 to 2. The clamps repeat the plane's edge rows.
                args.s[3 * plane] = chroma(plane, std::max(k - 1, 0));
                args.s[3 * plane + 1] = chroma(plane, k);
                args.s[3 * plane + 2] = chroma(plane, std::min(k + 1, chromaRows - 1));
            }
        } else {
            args.s[0] = luma(r);
            // In 4:2:0 luma rows 4 and 5 both read chroma row 2: chroma is repeated downwards, not
            // interpolated.
            args.s[1] = chroma(1, r >> chromaShift);
            args.s[2] = chroma(2, r >> chromaShift);
        }
        RunRepackRow(rows, kind, args);
    }
    // Non-temporal stores are weakly ordered, so the fence must come before the status; otherwise
    // done could be seen before the last pixels.
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}

}  // namespace

void VU_420Planar_422YUYV(QVKernelContext* c) { ConvertPlanarToPacked(c, k420, Shape::kNone, true); }
void VU_420Planar_422UYVY(QVKernelContext* c) { ConvertPlanarToPacked(c, k420, Shape::kNone); }
void VU_420Planar_422UYVY_Deint(QVKernelContext* c) { ConvertPlanarToPacked(c, k420, Shape::kDeint); }
void VU_420Planar_422UYVY_HalfWidth(QVKernelContext* c) { ConvertPlanarToPacked(c, k420, Shape::kHalfWidth); }
void VU_420Planar_422UYVY_OneFourth(QVKernelContext* c) { ConvertPlanarToPacked(c, k420, Shape::kOneFourth); }
void VU_422Planar_422UYVY(QVKernelContext* c) { ConvertPlanarToPacked(c, k422, Shape::kNone); }
void VU_422Planar_422UYVY_Deint(QVKernelContext* c) { ConvertPlanarToPacked(c, k422, Shape::kDeint); }
void VU_422Planar_422UYVY_OneFourth(QVKernelContext* c) { ConvertPlanarToPacked(c, k422, Shape::kOneFourth); }
void VU_444Planar_422UYVY(QVKernelContext* c) { ConvertPlanarToPacked(c, k444, Shape::kNone); }
void VU_444Planar_422UYVY_Deint(QVKernelContext* c) { ConvertPlanarToPacked(c, k444, Shape::kDeint); }
void VU_444Planar_422UYVY_OneFourth(QVKernelContext* c) { ConvertPlanarToPacked(c, k444, Shape::kOneFourth); }
