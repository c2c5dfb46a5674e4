// The semi-planar kernels beside the libraries a user would otherwise pick:
// packed 4:2:2 bit-exact with swscale's point sampling, and 32-bit RGB over
// every (Y, U, V) within the known rounding differences of libyuv and of
// swscale. Our BGRA and RGBA are libyuv's "ARGB" and "ABGR".
#include <gtest/gtest.h>

#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <memory>
#include <vector>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

using KernelLevelTable::MakeTraits;

constexpr int32_t kNoPadding[3] = {};

// Sources and destinations alike carry the full alpha flag, though the RGB comparison below looks
// at the three colours only.
std::unique_ptr<CGuardPagedImage> Image(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits = MakeTraits(format, width, height, kNoPadding);
    traits.mFlags = 0xFFFFu << kImageFlagAlphaShift;
    return std::make_unique<CGuardPagedImage>(traits);
}

// Runs the kernel directly on a fresh context and hands back the status for the caller to check.
// The destination is a const reference, yet its pixels change, because they are reached through
// the plane pointers in its spec.
int32_t Convert(ConverterFunction kernel, const CGuardPagedImage& source, const CGuardPagedImage& destination)
{
    QVKernelContext context;
    context.mSource = &source.GetSpec();
    context.mDest = &destination.GetSpec();
    kernel(&context);
    return context.mStatus;
}

uint8_t* Plane(const CGuardPagedImage& image, int p) { return image.GetSpec().mPlanes[p]; }
// Narrowed to int because swscale and libyuv both take their strides as int.
int Stride(const CGuardPagedImage& image, int p) { return static_cast<int>(image.GetSpec().GetPlaneRowBytes(p)); }

TEST(SemiPlanarPeers, PackedIsBitExactWithSwscalePointSampling)
{
    struct Peer {
        ConverterFunction kernel;
        int32_t source, destination;
        AVPixelFormat theirSource, theirDestination;
    };
    // NV12 stores U before V and NV21 V before U, so they must be paired with the UV and the VU
    // kernels respectively; a mix-up would swap the chroma bytes of every element.
    const Peer peers[] = {
        {&VU_420SemiPlanarUV_422UYVY, k420SemiPlanarUV, k422UYVY, AV_PIX_FMT_NV12, AV_PIX_FMT_UYVY422},
        {&VU_420SemiPlanarUV_422YUYV, k420SemiPlanarUV, k422YUYV, AV_PIX_FMT_NV12, AV_PIX_FMT_YUYV422},
        {&VU_420SemiPlanarVU_422UYVY, k420SemiPlanarVU, k422UYVY, AV_PIX_FMT_NV21, AV_PIX_FMT_UYVY422},
        {&VU_420SemiPlanarVU_422YUYV, k420SemiPlanarVU, k422YUYV, AV_PIX_FMT_NV21, AV_PIX_FMT_YUYV422},
    };
    // All widths and heights are even, so each chroma pair covers a full 2 x 2 block and the
    // comparison does not depend on how either side treats an odd edge.
    for (const Peer& peer : peers)
        for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{640, 38}, std::pair{34, 6}}) {
            SCOPED_TRACE(testing::Message() << peer.source << " to " << peer.destination << " " << width);
            auto source = Image(peer.source, width, height);
            source->FillRandom(static_cast<uint32_t>(width + height));
            auto ours = Image(peer.destination, width, height);
            auto theirs = Image(peer.destination, width, height);
            ASSERT_EQ(Convert(peer.kernel, *source, *ours), kQVStatusDone);
            // Input and output have the same size, so swscale only changes the format, and
            // SWS_POINT makes it repeat the nearest chroma row instead of interpolating.
            SwsContext* context = sws_getContext(width, height, peer.theirSource, width, height,
                                                 peer.theirDestination, SWS_POINT, nullptr, nullptr, nullptr);
            ASSERT_NE(context, nullptr);
            // Only the planes in use are set; the remaining pointers are null and their strides
            // zero.
            const uint8_t* in[4] = {Plane(*source, 0), Plane(*source, 1)};
            const int inStrides[4] = {Stride(*source, 0), Stride(*source, 1)};
            uint8_t* out[4] = {Plane(*theirs, 0)};
            const int outStrides[4] = {Stride(*theirs, 0)};
            sws_scale(context, in, inStrides, 0, height, out, outStrides);
            sws_freeContext(context);
            // Differences are counted and tested once, so a failure reports how many bytes are off
            // rather than one message per byte. Packed 4:2:2 has two bytes per pixel, hence 2 *
            // width, and bytes past the visible row are left out.
            int differing = 0;
            for (int y = 0; y < height; ++y)
                for (int i = 0; i < 2 * width; ++i)
                    differing +=
                        Plane(*ours, 0)[y * Stride(*ours, 0) + i] != Plane(*theirs, 0)[y * Stride(*theirs, 0) + i];
            EXPECT_EQ(differing, 0);
        }
}

// Every (Y, U, V) once, in four strips of a 4096 x 4096 picture: 2 x 2 block
// b carries U = (b >> 6) & 255, V = b >> 14 and luma 4 (b & 63) + 0..3.
TEST(SemiPlanarPeers, RGBWithinBoundsOfLibyuvAndSwscaleForEveryInput)
{
    // A quarter of the full height keeps each picture to a quarter of the memory; the strips
    // together still reach all 4096 x 4096 = 256 * 256 * 256 inputs.
    constexpr int kWidth = 4096, kHeight = 1024;
    using NVToRGB = int (*)(const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int, int);
    struct Peer {
        ConverterFunction kernel;
        int32_t source, destination;
        NVToRGB peer;
        AVPixelFormat theirSource, theirDestination;
        // Where red, green and blue sit within a pixel of the destination format, which lets one
        // comparison loop serve both BGRA and RGBA.
        int r, g, b;  // byte positions
    };
    const Peer peers[] = {
        {&VU_420SemiPlanarUV_BGRA, k420SemiPlanarUV, kBGRA, &libyuv::NV12ToARGB, AV_PIX_FMT_NV12, AV_PIX_FMT_BGRA, 2,
         1, 0},
        {&VU_420SemiPlanarUV_RGBA, k420SemiPlanarUV, kRGBA, &libyuv::NV12ToABGR, AV_PIX_FMT_NV12, AV_PIX_FMT_RGBA, 0,
         1, 2},
        {&VU_420SemiPlanarVU_BGRA, k420SemiPlanarVU, kBGRA, &libyuv::NV21ToARGB, AV_PIX_FMT_NV21, AV_PIX_FMT_BGRA, 2,
         1, 0},
        {&VU_420SemiPlanarVU_RGBA, k420SemiPlanarVU, kRGBA, &libyuv::NV21ToABGR, AV_PIX_FMT_NV21, AV_PIX_FMT_RGBA, 0,
         1, 2},
    };
    for (const Peer& peer : peers) {
        SCOPED_TRACE(testing::Message() << peer.source << " to " << peer.destination);
        auto source = Image(peer.source, kWidth, kHeight);
        auto ours = Image(peer.destination, kWidth, kHeight);
        auto theirs = Image(peer.destination, kWidth, kHeight);
        auto swscaled = Image(peer.destination, kWidth, kHeight);
        // One context serves all four strips, as each call passes a complete picture from row 0 to
        // kHeight.
        SwsContext* sws = sws_getContext(kWidth, kHeight, peer.theirSource, kWidth, kHeight, peer.theirDestination,
                                         SWS_POINT, nullptr, nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        const bool vu = peer.source == k420SemiPlanarVU;
        // Kept outside the strip loop, so the maxima cover every input and not just the last
        // strip.
        int worst[3] = {};
        int worstSwscale[3] = {};
        for (int strip = 0; strip < 4; ++strip) {
            for (int j = 0; j < kHeight / 2; ++j)
                for (int k = 0; k < kWidth / 2; ++k) {
                    // The block number runs on across strips, from 0 to 2048 * 2048 - 1 = 4194303,
                    // so V ends at 255. Strip 1 starts at b = 512 * 2048 = 1048576, which gives U
                    // = 0 and V = 64; each strip covers 64 values of V.
                    const int b = (strip * (kHeight / 2) + j) * (kWidth / 2) + k;
                    const uint8_t u = static_cast<uint8_t>((b >> 6) & 255);
                    const uint8_t v = static_cast<uint8_t>(b >> 14);
                    uint8_t* pair = Plane(*source, 1) + j * Stride(*source, 1) + 2 * k;
                    pair[0] = vu ? v : u;
                    pair[1] = vu ? u : v;
                    // i / 2 picks the row and i % 2 the column within the block. For b = 70 the
                    // four lumas are 4 * 6 + 0..3 = 24 to 27, with U = 1 and V = 0.
                    for (int i = 0; i < 4; ++i)
                        Plane(*source, 0)[(2 * j + i / 2) * Stride(*source, 0) + 2 * k + i % 2] =
                            static_cast<uint8_t>(4 * (b & 63) + i);
                }
            ASSERT_EQ(Convert(peer.kernel, *source, *ours), kQVStatusDone);
            peer.peer(Plane(*source, 0), Stride(*source, 0), Plane(*source, 1), Stride(*source, 1), Plane(*theirs, 0),
                      Stride(*theirs, 0), kWidth, kHeight);
            const uint8_t* in[4] = {Plane(*source, 0), Plane(*source, 1)};
            const int inStrides[4] = {Stride(*source, 0), Stride(*source, 1)};
            uint8_t* out[4] = {Plane(*swscaled, 0)};
            const int outStrides[4] = {Stride(*swscaled, 0)};
            // swscale returns the number of rows it wrote, so anything short of kHeight would
            // leave stale rows in the comparison.
            ASSERT_EQ(sws_scale(sws, in, inStrides, 0, kHeight, out, outStrides), kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const uint8_t* a = Plane(*ours, 0) + y * Stride(*ours, 0) + 4 * x;
                    const uint8_t* t = Plane(*theirs, 0) + y * Stride(*theirs, 0) + 4 * x;
                    const uint8_t* w = Plane(*swscaled, 0) + y * Stride(*swscaled, 0) + 4 * x;
                    // Ordered red, green, blue whatever the memory layout, so index 0 of both
                    // arrays of maxima is red for every peer. Alpha is not compared.
                    const int at[3] = {peer.r, peer.g, peer.b};
                    for (int c = 0; c < 3; ++c) {
                        // The bytes are promoted to int before the subtraction, so a negative
                        // difference is kept and std::abs sees its true size.
                        worst[c] = std::max(worst[c], std::abs(a[at[c]] - t[at[c]]));
                        worstSwscale[c] = std::max(worstSwscale[c], std::abs(a[at[c]] - w[at[c]]));
                    }
                }
        }
        sws_freeContext(sws);
        // Both sets of bounds are upper limits over all inputs. Blue may differ from libyuv by up
        // to 3, but from swscale by no more than 2, like the other channels.
        EXPECT_LE(worst[0], 1) << "red, libyuv";
        EXPECT_LE(worst[1], 1) << "green, libyuv";
        EXPECT_LE(worst[2], 3) << "blue, libyuv";
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(worstSwscale[c], 2) << "channel " << c << " (R, G, B), swscale";
    }
}

}  // namespace
