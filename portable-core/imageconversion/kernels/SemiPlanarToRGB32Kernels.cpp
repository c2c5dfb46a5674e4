// 4:2:0 semi-planar (UV and VU pairs) to 32-bit RGB at full size,
// deinterlaced and at one fourth of the size. The arithmetic, shapes and byte
// orders are those of the 4:2:0 planar rows. Where the processor has
// full-size rows that read the chroma pairs in place, those run; otherwise
// each chroma row is split into its two samples once and handed with its luma
// rows to the rows the processor feature word selects. The reference
// finishes each row's last columns. Every column and row of the region is
// converted, an odd last row paired with itself, also in pictures narrower
// than one block or of one row: stopping at the last whole 16-pixel block
// and row pair would leave those pixels stale under a success status. One
// fourth leaves out an odd last column and row (floor(width / 2) by
// floor(height / 2) pixels).
// The full-size UV to BGRA kernel reads a slow source
// through its staging area, one row pair at a time.
#include <immintrin.h>

#include <algorithm>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/Convert420PlanarToRGB32.h"
#include "portable-core/imageconversion/kernels/MatrixRowRunner.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"
#include "portable-core/imageconversion/kernels/SemiPlanarChromaRows.h"

namespace {

enum class Pairs { kUV, kVU };

// Runs the selected rows over the chunk and the reference over what they
// leave.
void RunRows(Rows420ToRGB32Function rows, Rows420ToRGB32Function tail, const Rows420ToRGB32Args& args,
             int32_t pixelBytes)
{
    const int32_t done = rows(args);
    if (done >= args.width)
        return;
    Rows420ToRGB32Args rest = args;
    rest.y0 += done;
    rest.y1 += done;
    rest.u += done / 2;
    rest.v += done / 2;
    rest.d0 += done * pixelBytes;
    rest.d1 += done * pixelBytes;
    rest.width = args.width - done;
    tail(rest);
}

// Runs the interleaved full-size rows and the reference over the columns
// they leave (fewer than a block), those few pairs split on the stack.
void RunInterleavedRows(const MatrixRowRunner& runner, Rows420ToRGB32Function rows, Rows420ToRGB32Function tail,
                        const Rows420ToRGB32Args& args)
{
    constexpr int32_t kStep = 64;  // columns split at a time; more than any block
    alignas(16) uint8_t first[kStep / 2];
    alignas(16) uint8_t second[kStep / 2];
    for (int32_t done = rows(args); done < args.width; done += kStep) {
        Rows420ToRGB32Args rest = args;
        rest.width = std::min(args.width - done, kStep);
        QVByteRowArgs split;
        split.a = args.uv + done;  // done is even: two bytes per pair of columns
        split.out0 = first;
        split.out1 = second;
        split.width = (rest.width + 1) / 2;
        runner.Deinterleave(split);
        rest.uv = nullptr;
        rest.u = args.crFirst ? second : first;
        rest.v = args.crFirst ? first : second;
        rest.y0 += done;
        rest.y1 += done;
        rest.d0 += done * 4;
        rest.d1 += done * 4;
        tail(rest);
    }
}

void ConvertSemiPlanarToRGB32(QVKernelContext* context, QV420Shape shape, QVRGB32Order order, Pairs pairs,
                              bool mayStage)
{
    const CImageBufferSpec& spec = *context->mSource;
    const QVKernelFrame source =
        QVKernelFrame::ForSource(spec, shape == kQV420OneFourth ? QVHalving::kBoth : QVHalving::kNone);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const Rows420ToRGB32Function rows = SelectRows420ToRGB32(NoxCpuInfo.featureFlags, shape, order);
    const Rows420ToRGB32Function tail = kRows420ToRGB32Reference.rows[shape][order];
    const MatrixRowRunner runner;
    uint8_t* const staging = mayStage ? MatrixRowRunner::GetStagingArea(spec, spec.mPlanes) : nullptr;
    const bool oneRowPerPair = shape == kQV420OneFourth;
    const int32_t pixelBytes = oneRowPerPair ? 2 : 4;  // destination bytes per source column
    const int32_t width = source.mHeight > 0 ? source.mWidth : 0;
    const int64_t chromaBytes = 2 * int64_t{QVKernelFrame::GetPlaneElements(spec.mFormat.mPixelFormat, 1, width)};

    // Full-size rows may read the pairs in place; the others take split rows.
    const Rows420ToRGB32Function interleaved =
        shape == kQV420Full ? SelectInterleavedRows420ToRGB32(NoxCpuInfo.featureFlags, order) : nullptr;
    SemiPlanarChromaRows split(1, interleaved ? 0 : (width + 1) / 2, pairs == Pairs::kVU);
    Rows420ToRGB32Args args;
    args.alpha = GetRGB32AlphaByte(spec);
    args.stream = true;
    const int32_t rowPairs = width > 0 ? (source.mHeight + 1) / 2 : 0;
    for (int32_t k = 0; k < rowPairs; ++k) {
        const int32_t top = 2 * k;
        const int32_t bottom = std::min(top + 1, source.mHeight - 1);
        const uint8_t* luma0 = source.mPlanes[0] + top * source.mStrides[0];
        const uint8_t* luma1 = source.mPlanes[0] + bottom * source.mStrides[0];
        const uint8_t* chroma = source.mPlanes[1] + k * source.mStrides[1];
        if (staging) {
            // Read the slow source once, copying only the region's bytes.
            MatrixRowRunner::Fence();
            uint8_t* slot = staging;
            luma0 = MatrixRowRunner::StageRow(slot, luma0, width);
            luma1 = bottom == top ? luma0 : MatrixRowRunner::StageRow(slot, luma1, width);
            chroma = MatrixRowRunner::StageRow(slot, chroma, chromaBytes);
            MatrixRowRunner::Fence();
        }
        args.y0 = luma0;
        args.y1 = luma1;
        args.d0 = dest.mPlanes[0] + (oneRowPerPair ? k : top) * dest.mStrides[0];
        args.d1 = dest.mPlanes[0] + (oneRowPerPair ? k : bottom) * dest.mStrides[0];
        args.width = width;
        if (interleaved) {
            args.uv = chroma;
            args.crFirst = pairs == Pairs::kVU;
            RunInterleavedRows(runner, interleaved, tail, args);
            continue;
        }
        const SemiPlanarChromaRows::Split samples = split.Get(runner, k, chroma);
        args.u = samples.cb;
        args.v = samples.cr;
        RunRows(rows, tail, args, pixelBytes);
    }
    // Non-temporal stores are weakly ordered: make them visible before the
    // status.
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}

template <QV420Shape Shape, QVRGB32Order Order, Pairs P, bool MayStage = false>
void Kernel(QVKernelContext* context)
{
    ConvertSemiPlanarToRGB32(context, Shape, Order, P, MayStage);
}

}  // namespace

void VU_420SemiPlanarUV_ARGB(QVKernelContext* c) { Kernel<kQV420Full, kQVOrderARGB, Pairs::kUV>(c); }
void VU_420SemiPlanarUV_BGRA(QVKernelContext* c) { Kernel<kQV420Full, kQVOrderBGRA, Pairs::kUV, true>(c); }
void VU_420SemiPlanarUV_RGBA(QVKernelContext* c) { Kernel<kQV420Full, kQVOrderRGBA, Pairs::kUV>(c); }
void VU_420SemiPlanarVU_ARGB(QVKernelContext* c) { Kernel<kQV420Full, kQVOrderARGB, Pairs::kVU>(c); }
void VU_420SemiPlanarVU_BGRA(QVKernelContext* c) { Kernel<kQV420Full, kQVOrderBGRA, Pairs::kVU>(c); }
void VU_420SemiPlanarVU_RGBA(QVKernelContext* c) { Kernel<kQV420Full, kQVOrderRGBA, Pairs::kVU>(c); }
void VU_420SemiPlanarUV_ARGB_Deint(QVKernelContext* c) { Kernel<kQV420Deint, kQVOrderARGB, Pairs::kUV>(c); }
void VU_420SemiPlanarUV_BGRA_Deint(QVKernelContext* c) { Kernel<kQV420Deint, kQVOrderBGRA, Pairs::kUV>(c); }
void VU_420SemiPlanarUV_RGBA_Deint(QVKernelContext* c) { Kernel<kQV420Deint, kQVOrderRGBA, Pairs::kUV>(c); }
void VU_420SemiPlanarVU_ARGB_Deint(QVKernelContext* c) { Kernel<kQV420Deint, kQVOrderARGB, Pairs::kVU>(c); }
void VU_420SemiPlanarVU_BGRA_Deint(QVKernelContext* c) { Kernel<kQV420Deint, kQVOrderBGRA, Pairs::kVU>(c); }
void VU_420SemiPlanarVU_RGBA_Deint(QVKernelContext* c) { Kernel<kQV420Deint, kQVOrderRGBA, Pairs::kVU>(c); }
void VU_420SemiPlanarUV_ARGB_OneFourth(QVKernelContext* c) { Kernel<kQV420OneFourth, kQVOrderARGB, Pairs::kUV>(c); }
void VU_420SemiPlanarUV_BGRA_OneFourth(QVKernelContext* c) { Kernel<kQV420OneFourth, kQVOrderBGRA, Pairs::kUV>(c); }
void VU_420SemiPlanarUV_RGBA_OneFourth(QVKernelContext* c) { Kernel<kQV420OneFourth, kQVOrderRGBA, Pairs::kUV>(c); }
void VU_420SemiPlanarVU_ARGB_OneFourth(QVKernelContext* c) { Kernel<kQV420OneFourth, kQVOrderARGB, Pairs::kVU>(c); }
void VU_420SemiPlanarVU_BGRA_OneFourth(QVKernelContext* c) { Kernel<kQV420OneFourth, kQVOrderBGRA, Pairs::kVU>(c); }
void VU_420SemiPlanarVU_RGBA_OneFourth(QVKernelContext* c) { Kernel<kQV420OneFourth, kQVOrderRGBA, Pairs::kVU>(c); }
