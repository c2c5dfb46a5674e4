/*
 * Converts 4:2:0 planar pictures to 32-bit RGB two luma rows at a time, each pair sharing one
 * chroma row. The selected row function handles as many columns as it can and returns that count,
 * and the reference function of the same shape and order finishes the rest. The kernels at the end
 * only fix the shape and order and ask for streaming stores.
 */
#include "portable-core/imageconversion/kernels/Convert420PlanarToRGB32.h"

#include <immintrin.h>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

uint8_t GetRGB32AlphaByte(const CImageTraits& source)
{
    const uint32_t level = source.GetAlphaLevel();
    // A level above 255 is made opaque too, as the cast alone would turn 256 into 0.
    return level == 0 || level > 255 ? 255 : static_cast<uint8_t>(level);
}

void Convert420PlanarToRGB32(QVKernelContext* context, QV420Shape shape, QVRGB32Order order, QVStoreMode storeMode)
{
    const bool halvesWidth = shape == kQV420HalfWidth || shape == kQV420OneFourth;
    const bool oneRowPerPair = shape == kQV420OneFourth;
    const QVKernelFrame source = QVKernelFrame::ForSource(
        *context->mSource, oneRowPerPair ? QVHalving::kBoth : halvesWidth ? QVHalving::kWidth : QVHalving::kNone);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    // The variant is chosen per call, so a changed feature word takes effect
    // at the next conversion.
    const Rows420ToRGB32Function rows = SelectRows420ToRGB32(NoxCpuInfo.featureFlags, shape, order);
    const Rows420ToRGB32Function tail = kRows420ToRGB32Reference.rows[shape][order];
    // In the halved shapes two source columns make one 4-byte pixel, hence 2 bytes for each.
    const int32_t pixelBytes = halvesWidth ? 2 : 4;  // destination bytes per source column

    Rows420ToRGB32Args args;
    args.alpha = GetRGB32AlphaByte(*context->mSource);
    args.stream = storeMode == kQVStoreStreaming;
    // Rounded up so that an odd last row gets a pair: 5 rows give 3 pairs, the last with top and
    // bottom both 4. An empty picture runs no pair and still gets its success status.
    const int32_t pairs = (source.mHeight + 1) / 2;
    for (int32_t k = 0; k < pairs && source.mWidth > 0; ++k) {
        const int32_t top = 2 * k;
        const int32_t bottom = top + 1 < source.mHeight ? top + 1 : top;
        args.y0 = source.mPlanes[0] + top * source.mStrides[0];
        args.y1 = source.mPlanes[0] + bottom * source.mStrides[0];
        args.u = source.mPlanes[1] + k * source.mStrides[1];
        args.v = source.mPlanes[2] + k * source.mStrides[2];
        // With one output row per pair, d0 and d1 point to the same row k.
        const int32_t outTop = oneRowPerPair ? k : top;
        const int32_t outBottom = oneRowPerPair ? k : bottom;
        args.d0 = dest.mPlanes[0] + outTop * dest.mStrides[0];
        args.d1 = dest.mPlanes[0] + outBottom * dest.mStrides[0];
        // Counted in source columns, as is the returned count, not in destination pixels.
        args.width = source.mWidth;
        const int32_t done = rows(args);
        // After 16 of 22 columns, luma moves on by 16, chroma by 8 and the output by 64 bytes, or
        // 32 when the width is halved. The count has to be even, or done / 2 would put chroma out
        // of step with luma.
        if (done < source.mWidth) {
            Rows420ToRGB32Args rest = args;
            rest.y0 += done;
            rest.y1 += done;
            rest.u += done / 2;
            rest.v += done / 2;
            rest.d0 += done * pixelBytes;
            rest.d1 += done * pixelBytes;
            rest.width = source.mWidth - done;
            tail(rest);
        }
    }
    // Non-temporal stores are weakly ordered: make them visible before the
    // status.
    if (args.stream)
        _mm_sfence();
    // Halving the width alone changes the picture's proportions, which the caller learns from the
    // status; one-fourth halves both directions and keeps them.
    context->mStatus = shape == kQV420HalfWidth ? kQVStatusDoneAspectHalved : kQVStatusDone;
}

namespace {

// Shape and order are template arguments so that each kernel needs nothing but the context.
template <QV420Shape Shape, QVRGB32Order Order>
void Kernel(QVKernelContext* context)
{
    Convert420PlanarToRGB32(context, Shape, Order, kQVStoreStreaming);
}

}  // namespace

void VU_420Planar_ARGB(QVKernelContext* c) { Kernel<kQV420Full, kQVOrderARGB>(c); }
void VU_420Planar_BGRA(QVKernelContext* c) { Kernel<kQV420Full, kQVOrderBGRA>(c); }
void VU_420Planar_RGBA(QVKernelContext* c) { Kernel<kQV420Full, kQVOrderRGBA>(c); }
// The Deint shape keeps the full output size and walks the rows as the full shape does; only the
// row function differs.
void VU_420Planar_ARGB_Deint(QVKernelContext* c) { Kernel<kQV420Deint, kQVOrderARGB>(c); }
void VU_420Planar_BGRA_Deint(QVKernelContext* c) { Kernel<kQV420Deint, kQVOrderBGRA>(c); }
void VU_420Planar_RGBA_Deint(QVKernelContext* c) { Kernel<kQV420Deint, kQVOrderRGBA>(c); }
// A 640x480 source gives 320x480 here and 320x240 in the one-fourth kernels below.
void VU_420Planar_ARGB_HalfWidth(QVKernelContext* c) { Kernel<kQV420HalfWidth, kQVOrderARGB>(c); }
void VU_420Planar_BGRA_HalfWidth(QVKernelContext* c) { Kernel<kQV420HalfWidth, kQVOrderBGRA>(c); }
void VU_420Planar_RGBA_HalfWidth(QVKernelContext* c) { Kernel<kQV420HalfWidth, kQVOrderRGBA>(c); }
void VU_420Planar_ARGB_OneFourth(QVKernelContext* c) { Kernel<kQV420OneFourth, kQVOrderARGB>(c); }
void VU_420Planar_BGRA_OneFourth(QVKernelContext* c) { Kernel<kQV420OneFourth, kQVOrderBGRA>(c); }
void VU_420Planar_RGBA_OneFourth(QVKernelContext* c) { Kernel<kQV420OneFourth, kQVOrderRGBA>(c); }
