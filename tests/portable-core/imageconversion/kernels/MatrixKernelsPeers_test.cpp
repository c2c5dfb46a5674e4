// The colour-matrix and 32-bit RGB to 4:2:0 kernels beside the libraries a
// user would otherwise pick: swscale under each colour space, libyuv's
// BT.601 matrix functions and its 32-bit RGB to I420, NV12 and NV21.
#include <gtest/gtest.h>

#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/CTestMulHighMatrix.h"

namespace {

constexpr int kWidth = 4096;
constexpr int kStripRows = 256;  // 16 strips of 4096 x 256 hold all 2^24 values

// The returned spec points into `planes`, which owns the pixels, so `planes` must outlive the spec
// and not be resized while it is in use. The tests hand other libraries strides of kWidth or 4 *
// kWidth for these buffers, so they count on rows without padding.
CImageBufferSpec MakeSpec(int32_t format, int32_t width, int32_t height, std::vector<std::vector<uint8_t>>& planes)
{
    CImageBufferSpec spec;
    spec.mFormat = {format, kComponentOrderNormal};
    spec.mWidth = width;
    spec.mHeight = height;
    spec.mPixelAspectRatio = 1;
    spec.mFlags = 0xFFFFu << kImageFlagAlphaShift;
    planes.resize(GetPlaneCount(format));
    for (int p = 0; p < GetPlaneCount(format); ++p) {
        planes[p].assign(static_cast<size_t>(spec.GetPlaneRowBytes(p) * spec.GetPlaneRowCount(p)), 0);
        spec.mPlanes[p] = planes[p].data();
    }
    return spec;
}

// The kernel returns nothing itself; its result is read back from the context's status. Kernels
// that need no matrix are run with a null one.
int32_t RunKernel(ConverterFunction kernel, const CImageBufferSpec& source, const CImageBufferSpec& dest,
                  const int16_t* matrix)
{
    QVKernelContext context;
    context.mSource = &source;
    context.mDest = &dest;
    context.mMatrix = matrix;
    kernel(&context);
    return context.mStatus;
}

// A 4:4:4 strip in which pixel i of the whole sweep is Y = i & 255,
// U = (i >> 8) & 255, V = i >> 16.
struct YUVStrip {
    // Must stay declared before `spec`: members are initialised in declaration order, and MakeSpec
    // fills this vector while `spec` is being built. A copied strip would have a spec still
    // pointing at the planes of the original.
    std::vector<std::vector<uint8_t>> planes;
    CImageBufferSpec spec = MakeSpec(k444Planar, kWidth, kStripRows, planes);

    explicit YUVStrip(int index)
    {
        for (int i = 0; i < kWidth * kStripRows; ++i) {
            // Each strip covers 2^20 values, which is 16 steps of V. Strip 1 starts at 1048576, or
            // 0x100000, giving Y 0, U 0, V 16.
            const int value = index * kWidth * kStripRows + i;
            planes[0][i] = static_cast<uint8_t>(value);
            planes[1][i] = static_cast<uint8_t>(value >> 8);
            planes[2][i] = static_cast<uint8_t>(value >> 16);
        }
    }
};

// The same sweep as B, G, R (alpha 255) in a BGRA strip.
struct RGBStrip {
    // Declared ahead of `spec` for the same reason as in YUVStrip.
    std::vector<std::vector<uint8_t>> planes;
    CImageBufferSpec spec = MakeSpec(kBGRA, kWidth, kStripRows, planes);

    explicit RGBStrip(int index)
    {
        for (int i = 0; i < kWidth * kStripRows; ++i) {
            const int value = index * kWidth * kStripRows + i;
            // The value 0x123456 becomes B 0x56, G 0x34, R 0x12.
            planes[0][4 * i] = static_cast<uint8_t>(value);
            planes[0][4 * i + 1] = static_cast<uint8_t>(value >> 8);
            planes[0][4 * i + 2] = static_cast<uint8_t>(value >> 16);
            planes[0][4 * i + 3] = 255;
        }
    }
};

// Largest absolute difference between two buffers, where `b` must be at least as long as `a`.
// Passing step 4 and skip 3 leaves out bytes 3, 7, 11 and so on, the alpha of 32-bit pixels; with
// the defaults the remainder is 0 and never equals -1, so every byte counts.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int step = 1, int skip = -1)
{
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (static_cast<int>(i % step) != skip)
            worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// Names one matrix twice, by swscale's code and by the spec word given to CTestMulHighMatrix. Both
// must mean the same matrix, or the comparison measures the gap between two standards.
struct Colorspace {
    const char* name;
    int swsCode;
    uint32_t spec;  // video range, the matrix code in the top byte
};
const Colorspace kColorspaces[] = {{"ITU601", SWS_CS_ITU601, 0x06020205},
                                   {"ITU709", SWS_CS_ITU709, 0x01010105},
                                   {"FCC", SWS_CS_FCC, 0x04020205},
                                   {"SMPTE240M", SWS_CS_SMPTE240M, 0x07020205},
                                   {"BT2020", SWS_CS_BT2020, 0x09020205}};

// Returns null if swscale refuses the conversion; otherwise the caller owns the context and
// releases it with sws_freeContext.
SwsContext* MakeSwscale(AVPixelFormat from, AVPixelFormat to, int swsCode, bool fromYUV)
{
    // Input and output have the same size, so swscale converts without scaling, and the flags ask
    // for accurate rounding and full horizontal chroma interpolation.
    SwsContext* context = sws_getContext(kWidth, kStripRows, from, kWidth, kStripRows, to,
                                         SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!context)
        return nullptr;
    // The same table serves as source and destination coefficients, and only the range flags swap
    // with the direction. Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in
    // 16.16 fixed point, leaves the colours unadjusted.
    const int* coefficients = sws_getCoefficients(swsCode);
    // Video-range YUV, full-range RGB.
    sws_setColorspaceDetails(context, coefficients, fromYUV ? 0 : 1, coefficients, fromYUV ? 1 : 0, 0, 1 << 16,
                             1 << 16);
    return context;
}

TEST(MatrixKernelsPeers, YUVToRGBBesideSwscale)
{
    for (const Colorspace& cs : kColorspaces) {
        SwsContext* sws = MakeSwscale(AV_PIX_FMT_YUV444P, AV_PIX_FMT_BGRA, cs.swsCode, true);
        ASSERT_NE(sws, nullptr);
        // The colour spec goes first when the source is YUV and last when the destination is; the
        // RGB side gets 0.
        const CTestMulHighMatrix matrix(cs.spec, k444Planar, kBGRA, 0);
        int worst = 0;
        for (int index = 0; index < 16; ++index) {
            YUVStrip strip(index);
            std::vector<std::vector<uint8_t>> ours;
            const CImageBufferSpec out = MakeSpec(kBGRA, kWidth, kStripRows, ours);
            ASSERT_EQ(RunKernel(&VU_Matrix_444Planar_Interleaved32, strip.spec, out, matrix.Get()), kQVStatusDone);
            std::vector<uint8_t> theirs(ours[0].size());
            const uint8_t* planes[3] = {strip.planes[0].data(), strip.planes[1].data(), strip.planes[2].data()};
            const int strides[3] = {kWidth, kWidth, kWidth};
            uint8_t* outPlanes[1] = {theirs.data()};
            const int outStrides[1] = {4 * kWidth};
            // Each strip is passed as a complete picture starting at row 0, so one context serves
            // all 16 strips, and the return value is the number of rows written.
            ASSERT_EQ(sws_scale(sws, planes, strides, 0, kStripRows, outPlanes, outStrides), kStripRows);
            // Inside the video range only: swscale's integer tables wrap
            // for the far corners beyond it (Y 255 with Cb 244 and Cr 0
            // gives blue 0).
            int difference = 0;
            // `i` counts bytes of the interleaved output, so i / 4 is the pixel in the planar
            // source and i % 4 == 3 is alpha.
            for (size_t i = 0; i < theirs.size(); ++i) {
                const int y = strip.planes[0][i / 4], u = strip.planes[1][i / 4], v = strip.planes[2][i / 4];
                if (i % 4 == 3 || y < 16 || y > 235 || u < 16 || u > 240 || v < 16 || v > 240)
                    continue;
                // Reports only when a strip's largest difference grows, which keeps a broken
                // matrix from flooding the log: differences of 2, 5, 5, 7 give messages for the
                // first 5 and for the 7.
                if (std::abs(ours[0][i] - theirs[i]) > difference) {
                    difference = std::abs(ours[0][i] - theirs[i]);
                    if (difference > 3)
                        ADD_FAILURE() << cs.name << ": Y, U, V " << y << ", " << u << ", " << v << " byte " << i % 4
                                      << ": ours " << int(ours[0][i]) << ", swscale " << int(theirs[i]);
                }
            }
            worst = std::max(worst, difference);
        }
        sws_freeContext(sws);
        EXPECT_LE(worst, 3) << cs.name;
    }
}

TEST(MatrixKernelsPeers, RGBToYUVBesideSwscale)
{
    for (const Colorspace& cs : kColorspaces) {
        SwsContext* sws = MakeSwscale(AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV444P, cs.swsCode, false);
        ASSERT_NE(sws, nullptr);
        // Mirrors the YUV to RGB test, with the spec now on the destination side.
        const CTestMulHighMatrix matrix(0, kBGRA, k444Planar, cs.spec);
        int worst = 0;
        for (int index = 0; index < 16; ++index) {
            RGBStrip strip(index);
            std::vector<std::vector<uint8_t>> ours;
            const CImageBufferSpec out = MakeSpec(k444Planar, kWidth, kStripRows, ours);
            ASSERT_EQ(RunKernel(&VU_Matrix_Interleaved32_444Planar, strip.spec, out, matrix.Get()), kQVStatusDone);
            // Copied to get three planes of the right sizes for swscale to write into.
            std::vector<std::vector<uint8_t>> theirs = ours;
            const uint8_t* planes[1] = {strip.planes[0].data()};
            const int strides[1] = {4 * kWidth};
            uint8_t* outPlanes[3] = {theirs[0].data(), theirs[1].data(), theirs[2].data()};
            const int outStrides[3] = {kWidth, kWidth, kWidth};
            ASSERT_EQ(sws_scale(sws, planes, strides, 0, kStripRows, outPlanes, outStrides), kStripRows);
            // No triple is left out here, since every B, G, R value is within full range, and the
            // allowance is a single step.
            for (int p = 0; p < 3; ++p)
                worst = std::max(worst, MaxDifference(ours[p], theirs[p]));
        }
        sws_freeContext(sws);
        EXPECT_LE(worst, 1) << cs.name;
    }
}

// libyuv's matrix functions under its BT.601 constants.
TEST(MatrixKernelsPeers, BT601BesideLibyuvMatrixFunctions)
{
    // The same spec word as the ITU601 entry of kColorspaces.
    const CTestMulHighMatrix matrix(0x06020205, k444Planar, kBGRA, 0);
    int worst = 0;
    for (int index = 0; index < 16; ++index) {
        YUVStrip strip(index);
        std::vector<std::vector<uint8_t>> ours;
        const CImageBufferSpec out = MakeSpec(kBGRA, kWidth, kStripRows, ours);
        ASSERT_EQ(RunKernel(&VU_Matrix_444Planar_Interleaved32, strip.spec, out, matrix.Get()), kQVStatusDone);
        std::vector<uint8_t> theirs(ours[0].size());
        // libyuv names 32-bit formats by the little-endian word, so its ARGB lies in memory as B,
        // G, R, A and matches kBGRA.
        ASSERT_EQ(libyuv::I444ToARGBMatrix(strip.planes[0].data(), kWidth, strip.planes[1].data(), kWidth,
                                           strip.planes[2].data(), kWidth, theirs.data(), 4 * kWidth,
                                           &libyuv::kYuvI601Constants, kWidth, kStripRows),
                  0);
        // Covers all 2^24 triples, including those outside the video range that the swscale test
        // skips; only alpha is left out.
        worst = std::max(worst, MaxDifference(ours[0], theirs, 4, 3));
    }
    EXPECT_LE(worst, 3);
}

// 32-bit RGB to 4:2:0: pictures of uniform 2 x 2 blocks, every colour once
// over 32 strips, in each byte order and layout.
struct BlockStrip {
    // 2048 x 256 blocks make 2^19 colours a strip, so 32 strips reach 2^24. Because the four
    // pixels of a block are equal, averaging them for chroma gives the colour itself, and
    // differences in how two libraries average cannot show.
    static constexpr int kBlocksWide = 2048;
    static constexpr int kBlockRows = 256;
    std::vector<uint8_t> bgra = std::vector<uint8_t>(4 * 2 * kBlocksWide * 2 * kBlockRows);

    explicit BlockStrip(int index)
    {
        for (int by = 0; by < kBlockRows; ++by)
            for (int bx = 0; bx < kBlocksWide; ++bx) {
                // Strip 1 starts at 524288, or 0x80000, which is B 0, G 0, R 8.
                const int value = (index * kBlockRows + by) * kBlocksWide + bx;
                for (int i = 0; i < 4; ++i) {
                    // i / 2 picks the row and i % 2 the column inside the block. Block bx 1, by 0
                    // with i 3 is pixel 4096 + 2 + 1 = 4099, at byte 16396.
                    uint8_t* p = &bgra[4 * ((2 * by + i / 2) * 2 * kBlocksWide + 2 * bx + i % 2)];
                    p[0] = static_cast<uint8_t>(value);
                    p[1] = static_cast<uint8_t>(value >> 8);
                    p[2] = static_cast<uint8_t>(value >> 16);
                    // Alpha changes along with the colour, so a conversion that mistook it for a
                    // colour byte would give a different result from block to block. The product
                    // stays below 2^27 and cannot overflow an int.
                    p[3] = static_cast<uint8_t>(value * 5);
                }
            }
    }
    // The same pixels in another byte order.
    std::vector<uint8_t> As(int32_t format) const
    {
        std::vector<uint8_t> out(bgra.size());
        for (size_t i = 0; i < bgra.size(); i += 4) {
            const uint8_t b = bgra[i], g = bgra[i + 1], r = bgra[i + 2], a = bgra[i + 3];
            const uint8_t argb[4] = {a, r, g, b};
            const uint8_t rgba[4] = {r, g, b, a};
            // Any format other than kARGB and kRGBA gets the BGRA order. A pixel B 1, G 2, R 3, A
            // 4 becomes 4, 3, 2, 1 as ARGB and 3, 2, 1, 4 as RGBA.
            const uint8_t* order = format == kARGB ? argb : format == kRGBA ? rgba : &bgra[i];
            std::copy(order, order + 4, &out[i]);
        }
        return out;
    }
};

TEST(MatrixKernelsPeers, RGB32To420BesideLibyuv)
{
    constexpr int width = 2 * BlockStrip::kBlocksWide;
    constexpr int height = 2 * BlockStrip::kBlockRows;
    struct Case {
        int32_t source;
        int32_t layout;
        ConverterFunction kernel;
    };
    const Case cases[] = {
        {kBGRA, k420Planar, &VU_BGRA_420Planar},         {kARGB, k420Planar, &VU_ARGB_420Planar},
        {kRGBA, k420Planar, &VU_RGBA_420Planar},         {kBGRA, k420SemiPlanarUV, &VU_BGRA_420SemiPlanar},
        {kBGRA, k420SemiPlanarVU, &VU_BGRA_420SemiPlanar}, {kRGBA, k420SemiPlanarUV, &VU_RGBA_420SemiPlanar},
        {kRGBA, k420SemiPlanarVU, &VU_RGBA_420SemiPlanar},
    };
    // One entry per element of `cases`; a new case needs this size raised, as the loops index it
    // up to std::size(cases).
    int worst[7] = {};
    // Every colour in 32 strips; every eighth strip under ThreadSanitizer, which
    // these single-threaded kernels give nothing to find and run many times
    // slower.
#if defined(__SANITIZE_THREAD__)
    constexpr int kStripStep = 8;
#else
    constexpr int kStripStep = 1;
#endif
    for (int index = 0; index < 32; index += kStripStep) {
        const BlockStrip strip(index);
        for (size_t c = 0; c < std::size(cases); ++c) {
            const Case& k = cases[c];
            std::vector<uint8_t> pixels = strip.As(k.source);
            std::vector<std::vector<uint8_t>> sourcePlanes;
            CImageBufferSpec source = MakeSpec(k.source, width, height, sourcePlanes);
            // Replaces the zeroed plane that MakeSpec allocated, so `pixels` has to live as long
            // as `source` is used.
            source.mPlanes[0] = pixels.data();
            std::vector<std::vector<uint8_t>> ours;
            const CImageBufferSpec out = MakeSpec(k.layout, width, height, ours);
            ASSERT_EQ(RunKernel(k.kernel, source, out, nullptr), kQVStatusDone);
            std::vector<std::vector<uint8_t>> theirs = ours;
            const uint8_t* p = pixels.data();
            int result = -1;
            if (k.layout == k420Planar) {
                // The names look swapped because libyuv's describe the little-endian word: its
                // BGRA is A, R, G, B in memory, our kARGB, and its ABGR is R, G, B, A, our kRGBA.
                const auto convert = k.source == kBGRA ? &libyuv::ARGBToI420
                                     : k.source == kARGB ? &libyuv::BGRAToI420
                                                         : &libyuv::ABGRToI420;
                result = convert(p, 4 * width, theirs[0].data(), width, theirs[1].data(), width / 2, theirs[2].data(),
                                 width / 2, width, height);
            } else {
                const bool bgra = k.source == kBGRA;
                // Only kBGRA and kRGBA sources occur with the semi-planar layouts; any other
                // source added here would be sent to the ABGR functions.
                const auto convert = k.layout == k420SemiPlanarUV ? (bgra ? &libyuv::ARGBToNV12 : &libyuv::ABGRToNV12)
                                                                  : (bgra ? &libyuv::ARGBToNV21 : &libyuv::ABGRToNV21);
                // The interleaved chroma row holds width / 2 pairs of two bytes, hence a stride of
                // width where I420 has width / 2 for each plane.
                result = convert(p, 4 * width, theirs[0].data(), width, theirs[1].data(), width, width, height);
            }
            ASSERT_EQ(result, 0);
            for (size_t plane = 0; plane < ours.size(); ++plane)
                worst[c] = std::max(worst[c], MaxDifference(ours[plane], theirs[plane]));
        }
    }
    for (size_t c = 0; c < std::size(cases); ++c)
        EXPECT_LE(worst[c], 1) << "source " << cases[c].source << " layout " << cases[c].layout;
}

// The tiled kernel beside libyuv's NV12 put into tiles by the layout's own
// address formula.
TEST(MatrixKernelsPeers, TiledBesideLibyuvAndATiler)
{
    // A single strip is enough to exercise the layout: strip 7 holds the values 0x380000 to
    // 0x3FFFFF, so red runs from 56 to 63 with every blue and green.
    const BlockStrip strip(7);
    constexpr int width = 2 * BlockStrip::kBlocksWide;
    constexpr int height = 2 * BlockStrip::kBlockRows;
    std::vector<std::vector<uint8_t>> sourcePlanes;
    CImageBufferSpec source = MakeSpec(kBGRA, width, height, sourcePlanes);
    std::vector<uint8_t> pixels = strip.bgra;
    source.mPlanes[0] = pixels.data();
    std::vector<std::vector<uint8_t>> ours;
    const CImageBufferSpec out = MakeSpec(k420SemiPlanarUVTiled64x16, width, height, ours);
    ASSERT_EQ(RunKernel(&VU_BGRA_420SemiPlanarUVTiled64x16, source, out, nullptr), kQVStatusDone);

    std::vector<uint8_t> luma(static_cast<size_t>(width) * height);
    std::vector<uint8_t> chroma(static_cast<size_t>(width) * height / 2);
    ASSERT_EQ(libyuv::ARGBToNV12(pixels.data(), 4 * width, luma.data(), width, chroma.data(), width, width, height), 0);
    // Byte offset of (x, y) in tiles of 64 x 16, 1024 bytes each, stored left to right, then down.
    // With stride 4096, (70, 17) is 65536 + 1024 + 64 + 6 = 66630. The stride must be a multiple
    // of 64 for a row of tiles to fill exactly 16 * stride bytes.
    const auto tile = [](int x, int y, int64_t stride) {
        return (y / 16) * 16 * stride + (x / 64) * 1024 + (y % 16) * 64 + (x % 64);
    };
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            worst = std::max(worst, std::abs(ours[0][tile(x, y, width)] - luma[y * width + x]));
            // Chroma has half the rows but the same width in bytes, as U and V alternate, so the
            // same formula applies from the start of its own plane.
            if (y < height / 2)
                worst = std::max(worst, std::abs(ours[1][tile(x, y, width)] - chroma[y * width + x]));
        }
    EXPECT_LE(worst, 1);
}

}  // namespace
