// 4:2:0 semi-planar (UV and VU pairs) to packed 4:2:2 at full size,
// deinterlaced and at one fourth of the size: samples moved, interleaved and
// averaged exactly as the planar 4:2:0 repacks do. Each chroma row is split
// into its two samples once, kept for the rows that read it again, and
// handed to the rows the processor feature word selects, the reference
// finishing each row.
// Every column and row of the region is converted, an odd last row of a
// full-size picture paired with itself (stopping at the last whole pixel
// pair, block or row pair would leave those pixels stale under a success
// status); one fourth leaves out an odd last column and row (floor(width /
// 2) by floor(height / 2) pixels). The full-size UV
// kernels read a slow source through its staging area, one row pair at a
// time.
#include <immintrin.h>

#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/MatrixRowRunner.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/imageconversion/kernels/RepackRows.h"
#include "portable-core/imageconversion/kernels/SemiPlanarChromaRows.h"

namespace {

enum class Pairs { kUV, kVU };
enum class Shape { kNone, kDeint, kOneFourth };

void ConvertSemiPlanarToPacked(QVKernelContext* context, Shape shape, bool yuyv, Pairs pairs, bool mayStage)
{
    const CImageBufferSpec& spec = *context->mSource;
    const QVKernelFrame source =
        QVKernelFrame::ForSource(spec, shape == Shape::kOneFourth ? QVHalving::kBoth : QVHalving::kNone);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const QVRepackKind kind = shape == Shape::kDeint       ? kRepackPlanarToUYVYDeint
                              : shape == Shape::kOneFourth ? kRepackPlanarToUYVYOneFourth
                              : yuyv                       ? kRepackPlanarToYUYV
                                                           : kRepackPlanarToUYVY;
    const RepackRow rows = SelectRepackRow(NoxCpuInfo.featureFlags, kind);
    const MatrixRowRunner runner;
    uint8_t* const staging = mayStage ? MatrixRowRunner::GetStagingArea(spec, spec.mPlanes) : nullptr;
    const int32_t width = source.mHeight > 0 ? source.mWidth : 0;
    const int32_t height = width > 0 ? source.mHeight : 0;
    const int32_t chromaRows = (height + 1) / 2;
    const int64_t chromaBytes = 2 * int64_t{QVKernelFrame::GetPlaneElements(spec.mFormat.mPixelFormat, 1, width)};
    auto luma = [&](int32_t r) -> const uint8_t* { return source.mPlanes[0] + r * source.mStrides[0]; };
    auto chroma = [&](int32_t k) -> const uint8_t* { return source.mPlanes[1] + k * source.mStrides[1]; };

    // A deinterlaced row reads three chroma rows, the next row two of them
    // again.
    SemiPlanarChromaRows split(shape == Shape::kDeint ? 4 : 1, (width + 1) / 2, pairs == Pairs::kVU);
    RepackRowArgs args;
    args.stream = true;
    const int32_t outRows = shape == Shape::kOneFourth ? chromaRows : height;
    for (int32_t r = 0; r < outRows; ++r) {
        uint8_t* const out = dest.mPlanes[0] + r * dest.mStrides[0];
        // Luma rows and chroma rows of this output row.
        const uint8_t* l[3] = {};
        const uint8_t* c[3] = {};
        int32_t ck[3] = {};
        int lumaCount = 1;
        int chromaCount = 1;
        if (shape == Shape::kOneFourth) {
            l[0] = luma(2 * r);
            l[1] = luma(std::min(2 * r + 1, height - 1));
            ck[0] = r;
            c[0] = chroma(r);
            lumaCount = 2;
        } else if (shape == Shape::kDeint) {
            // The rows above and below, repeating the first and the last.
            l[0] = luma(std::max(r - 1, 0));
            l[1] = luma(r);
            l[2] = luma(std::min(r + 1, height - 1));
            const int32_t k = r >> 1;
            ck[0] = std::max(k - 1, 0);
            ck[1] = k;
            ck[2] = std::min(k + 1, chromaRows - 1);
            for (int i = 0; i < 3; ++i)
                c[i] = chroma(ck[i]);
            lumaCount = 3;
            chromaCount = 3;
        } else {
            l[0] = luma(r);
            ck[0] = r >> 1;
            c[0] = chroma(ck[0]);
            if (staging && (r & 1) == 0) {
                // Read the slow source once per row pair, copying only the
                // region's bytes; the odd row of the pair reads the copy too.
                MatrixRowRunner::Fence();
                uint8_t* slot = staging;
                l[0] = MatrixRowRunner::StageRow(slot, l[0], width);
                if (r + 1 < height)
                    MatrixRowRunner::StageRow(slot, luma(r + 1), width);
                c[0] = MatrixRowRunner::StageRow(slot, c[0], chromaBytes);
                MatrixRowRunner::Fence();
            } else if (staging) {
                const int64_t lumaSlot = (int64_t{width} + 15) & ~int64_t{15};
                l[0] = staging + lumaSlot;
                c[0] = staging + 2 * lumaSlot;
            }
        }
        SemiPlanarChromaRows::Split samples[3] = {};
        for (int i = 0; i < chromaCount; ++i)
            samples[i] = split.Get(runner, ck[i], c[i]);
        for (int i = 0; i < lumaCount; ++i)
            args.s[i] = l[i];
        if (shape == Shape::kOneFourth) {
            // The one chroma row serves both luma rows.
            args.s[2] = args.s[3] = samples[0].cb;
            args.s[4] = args.s[5] = samples[0].cr;
        } else if (shape == Shape::kDeint) {
            for (int i = 0; i < 3; ++i) {
                args.s[3 + i] = samples[i].cb;
                args.s[6 + i] = samples[i].cr;
            }
        } else {
            args.s[1] = samples[0].cb;
            args.s[2] = samples[0].cr;
        }
        args.d[0] = out;
        args.width = width;
        RunRepackRow(rows, kind, args);
    }
    // Non-temporal stores are weakly ordered: make them visible before the
    // status.
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}

}  // namespace

void VU_420SemiPlanarUV_422YUYV(QVKernelContext* c)
{
    ConvertSemiPlanarToPacked(c, Shape::kNone, true, Pairs::kUV, true);
}
void VU_420SemiPlanarUV_422UYVY(QVKernelContext* c)
{
    ConvertSemiPlanarToPacked(c, Shape::kNone, false, Pairs::kUV, true);
}
void VU_420SemiPlanarUV_422UYVY_Deint(QVKernelContext* c)
{
    ConvertSemiPlanarToPacked(c, Shape::kDeint, false, Pairs::kUV, false);
}
void VU_420SemiPlanarUV_422UYVY_OneFourth(QVKernelContext* c)
{
    ConvertSemiPlanarToPacked(c, Shape::kOneFourth, false, Pairs::kUV, false);
}
void VU_420SemiPlanarVU_422YUYV(QVKernelContext* c)
{
    ConvertSemiPlanarToPacked(c, Shape::kNone, true, Pairs::kVU, false);
}
void VU_420SemiPlanarVU_422UYVY(QVKernelContext* c)
{
    ConvertSemiPlanarToPacked(c, Shape::kNone, false, Pairs::kVU, false);
}
void VU_420SemiPlanarVU_422UYVY_Deint(QVKernelContext* c)
{
    ConvertSemiPlanarToPacked(c, Shape::kDeint, false, Pairs::kVU, false);
}
void VU_420SemiPlanarVU_422UYVY_OneFourth(QVKernelContext* c)
{
    ConvertSemiPlanarToPacked(c, Shape::kOneFourth, false, Pairs::kVU, false);
}
