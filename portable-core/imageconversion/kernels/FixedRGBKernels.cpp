// The fixed BT.601 kernels on FixedRGBRows: 4:2:2 planar to 32-bit RGB,
// planar YUV to RGB 5-6-5, and packed 4:2:2 to 32-bit RGB and RGB 5-6-5.
// Every column and row of the region is converted: an odd last row of a
// row-pair shape pairs with itself (the converter calls a kernel once over
// a picture of any size and nothing else writes the columns after the last
// block of 16 or that row: stopping there would leave them stale under a
// success status); half-size shapes give floor(width / 2)
// (and floor(height / 2)) pixels, leaving out an odd last column (row), as
// every halving kernel does. Each plane steps by its own stride. The
// alpha byte is the source's alpha level, opaque when it has none.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/Convert420PlanarToRGB32.h"
#include "portable-core/imageconversion/kernels/FixedRGBRows.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"

namespace {

enum class Walk {
    kRows,        // every row with its own chroma row (4:2:2, packed)
    kRows420,     // every row with chroma row r / 2
    kPairs,       // row pairs with their own chroma rows, written to both
    kPairs420,    // row pairs sharing chroma row k
    kQuarter,     // one output row per pair, own chroma rows
    kQuarter420,  // one output row per pair, chroma row k
};

struct Kernel {
    const QVKernelFrame source;
    const QVKernelFrame dest;
    const QVFixedRGBKind kind;
    const FixedRGBRow rows;
    FixedRGBRowArgs args;

    Kernel(QVKernelContext* context, QVFixedRGBKind k, QVHalving halving = QVHalving::kNone)
        : source(QVKernelFrame::ForSource(*context->mSource, halving)),
          dest(QVKernelFrame::ForDestination(*context->mDest)),
          kind(k),
          rows(SelectFixedRGBRow(NoxCpuInfo.featureFlags, k))
    {
        args.width = source.mWidth;
        args.alpha = GetRGB32AlphaByte(*context->mSource);
        args.stream = true;
    }

    const uint8_t* Row(int plane, int32_t r) const { return source.mPlanes[plane] + r * source.mStrides[plane]; }
    uint8_t* Out(int32_t r) const { return dest.mPlanes[0] + r * dest.mStrides[0]; }
    void Run() { RunFixedRGBRow(rows, kind, args); }
};

void ConvertPlanar(QVKernelContext* context, QVFixedRGBKind kind, Walk walk,
                   QVKernelStatus status = kQVStatusDone)
{
    const bool quarter = walk == Walk::kQuarter || walk == Walk::kQuarter420;
    Kernel k(context, kind,
             quarter ? QVHalving::kBoth : kind == kFixedPlanarTo565HalfWidth ? QVHalving::kWidth : QVHalving::kNone);
    const int32_t height = k.source.mWidth > 0 ? k.source.mHeight : 0;
    const bool shared = walk == Walk::kRows420 || walk == Walk::kPairs420 || walk == Walk::kQuarter420;
    if (walk == Walk::kRows || walk == Walk::kRows420) {
        for (int32_t r = 0; r < height; ++r) {
            const int32_t c = shared ? r >> 1 : r;
            k.args.s[0] = k.Row(0, r);
            k.args.s[1] = k.Row(1, c);
            k.args.s[2] = k.Row(2, c);
            k.args.d[0] = k.Out(r);
            k.Run();
        }
    } else {
        for (int32_t pair = 0; 2 * pair < height; ++pair) {
            const int32_t top = 2 * pair;
            const int32_t bottom = std::min(top + 1, height - 1);
            k.args.s[0] = k.Row(0, top);
            k.args.s[1] = k.Row(0, bottom);
            for (int plane = 1; plane <= 2; ++plane) {
                k.args.s[2 * plane] = k.Row(plane, shared ? pair : top);
                k.args.s[2 * plane + 1] = k.Row(plane, shared ? pair : bottom);
            }
            k.args.d[0] = k.Out(quarter ? pair : top);
            k.args.d[1] = k.Out(quarter ? pair : bottom);
            k.Run();
        }
    }
    _mm_sfence();
    context->mStatus = status;
}

void ConvertPacked(QVKernelContext* context, QVFixedRGBKind kind)
{
    Kernel k(context, kind);
    for (int32_t r = 0; r < k.source.mHeight && k.source.mWidth > 0; ++r) {
        k.args.s[0] = k.Row(0, r);
        k.args.d[0] = k.Out(r);
        k.Run();
    }
    _mm_sfence();
    context->mStatus = kQVStatusDone;
}

// Each row blended with the row below it; the last row receives a copy of
// the row above, which this call has converted whole. A single row is
// blended with itself.
void ConvertPackedDeint(QVKernelContext* context, QVFixedRGBKind kind, int32_t pixelBytes)
{
    Kernel k(context, kind);
    const int32_t height = k.source.mWidth > 0 ? k.source.mHeight : 0;
    for (int32_t r = 0; r < std::max(height - 1, std::min(height, 1)); ++r) {
        k.args.s[0] = k.Row(0, r);
        k.args.s[1] = k.Row(0, std::min(r + 1, height - 1));
        k.args.d[0] = k.Out(r);
        k.Run();
    }
    _mm_sfence();
    if (height >= 2)
        std::memcpy(k.Out(height - 1), k.Out(height - 2), static_cast<size_t>(k.source.mWidth) * pixelBytes);
    context->mStatus = kQVStatusDone;
}

}  // namespace

void VU_422Planar_ARGB(QVKernelContext* c) { ConvertPlanar(c, kFixed422ToARGB, Walk::kRows); }
void VU_422Planar_BGRA(QVKernelContext* c) { ConvertPlanar(c, kFixed422ToBGRA, Walk::kRows); }
void VU_422Planar_RGBA(QVKernelContext* c) { ConvertPlanar(c, kFixed422ToRGBA, Walk::kRows); }
void VU_422Planar_ARGB_Deint(QVKernelContext* c) { ConvertPlanar(c, kFixed422DeintToARGB, Walk::kPairs); }
void VU_422Planar_BGRA_Deint(QVKernelContext* c) { ConvertPlanar(c, kFixed422DeintToBGRA, Walk::kPairs); }
void VU_422Planar_RGBA_Deint(QVKernelContext* c) { ConvertPlanar(c, kFixed422DeintToRGBA, Walk::kPairs); }

void VU_420Planar_RGB565(QVKernelContext* c) { ConvertPlanar(c, kFixedPlanarTo565, Walk::kRows420); }
void VU_420Planar_RGB565_Deint(QVKernelContext* c) { ConvertPlanar(c, kFixedPlanarTo565Deint, Walk::kPairs420); }
void VU_420Planar_RGB565_OneFourth(QVKernelContext* c)
{
    ConvertPlanar(c, kFixedPlanarTo565OneFourth, Walk::kQuarter420);
}
void VU_420Planar_RGB565_HalfWidth(QVKernelContext* c)
{
    ConvertPlanar(c, kFixedPlanarTo565HalfWidth, Walk::kRows420, kQVStatusDoneAspectHalved);
}
void VU_422Planar_RGB565(QVKernelContext* c) { ConvertPlanar(c, kFixedPlanarTo565, Walk::kRows); }
void VU_422Planar_RGB565_Deint(QVKernelContext* c) { ConvertPlanar(c, kFixedPlanarTo565Deint, Walk::kPairs); }
void VU_422Planar_RGB565_OneFourth(QVKernelContext* c) { ConvertPlanar(c, kFixedPlanarTo565OneFourth, Walk::kQuarter); }

void VU_422YUYV_ARGB(QVKernelContext* c) { ConvertPacked(c, kFixedYUYVToARGB); }
void VU_422YUYV_BGRA(QVKernelContext* c) { ConvertPacked(c, kFixedYUYVToBGRA); }
void VU_422YUYV_RGBA(QVKernelContext* c) { ConvertPacked(c, kFixedYUYVToRGBA); }
void VU_422UYVY_ARGB(QVKernelContext* c) { ConvertPacked(c, kFixedUYVYToARGB); }
void VU_422UYVY_BGRA(QVKernelContext* c) { ConvertPacked(c, kFixedUYVYToBGRA); }
void VU_422UYVY_RGBA(QVKernelContext* c) { ConvertPacked(c, kFixedUYVYToRGBA); }
void VU_422UYVY_RGB565(QVKernelContext* c) { ConvertPacked(c, kFixedUYVYTo565); }
void VU_422UYVY_ARGB_Deint(QVKernelContext* c) { ConvertPackedDeint(c, kFixedUYVYDeintToARGB, 4); }
void VU_422UYVY_BGRA_Deint(QVKernelContext* c) { ConvertPackedDeint(c, kFixedUYVYDeintToBGRA, 4); }
void VU_422UYVY_RGBA_Deint(QVKernelContext* c) { ConvertPackedDeint(c, kFixedUYVYDeintToRGBA, 4); }
void VU_422UYVY_RGB565_Deint(QVKernelContext* c) { ConvertPackedDeint(c, kFixedUYVYDeintTo565, 2); }
