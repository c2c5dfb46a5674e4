// The kernels that turn each source row into one destination row of 32-bit
// pixels: the channel-order swaps (bytes permuted, values unchanged) and RGB
// 5-6-5 to 32-bit RGB (fields moved to the top of their byte, low bits 0,
// the source's alpha level as alpha, opaque when it has none). Every column
// and row is converted; both planes step by their own stride.
#include <immintrin.h>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/Convert420PlanarToRGB32.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/imageconversion/kernels/RepackRows.h"

namespace {

void ConvertRows(QVKernelContext* context, QVRepackKind kind)
{
    const QVKernelFrame source = QVKernelFrame::ForSource(*context->mSource);
    const QVKernelFrame dest = QVKernelFrame::ForDestination(*context->mDest);
    const RepackRow rows = SelectRepackRow(NoxCpuInfo.featureFlags, kind);
    RepackRowArgs args;
    args.width = source.mWidth;
    args.alpha = GetRGB32AlphaByte(*context->mSource);
    args.stream = true;
    for (int32_t r = 0; r < source.mHeight && source.mWidth > 0; ++r) {
        args.s[0] = source.mPlanes[0] + r * source.mStrides[0];
        args.d[0] = dest.mPlanes[0] + r * dest.mStrides[0];
        RunRepackRow(rows, kind, args);
    }
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}

}  // namespace

void VU_RGBA_BGRA(QVKernelContext* c) { ConvertRows(c, kRepackSwap2103); }
void VU_ARGB_BGRA(QVKernelContext* c) { ConvertRows(c, kRepackSwap3210); }
void VU_ARGB_RGBA(QVKernelContext* c) { ConvertRows(c, kRepackSwap1230); }
void VU_RGBA_ARGB(QVKernelContext* c) { ConvertRows(c, kRepackSwap3012); }
void VU_RGB565_ARGB(QVKernelContext* c) { ConvertRows(c, kRepack565ToARGB); }
void VU_RGB565_BGRA(QVKernelContext* c) { ConvertRows(c, kRepack565ToBGRA); }
void VU_RGB565_RGBA(QVKernelContext* c) { ConvertRows(c, kRepack565ToRGBA); }
