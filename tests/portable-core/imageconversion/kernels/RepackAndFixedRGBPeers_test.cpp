// The packed and planar repacks, channel swaps, RGB 5-6-5 and the fixed
// BT.601 4:2:2 kernels beside the libraries a user would otherwise pick
// (libyuv, swscale), on even and odd sizes, comparing the pixels both sides
// define; and the repacks' round trips. Our ARGB, BGRA and RGBA are libyuv's
// "BGRA", "ARGB" and "ABGR".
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

using KernelLevelTable::kNoPadding;
// All ones in the 16-bit alpha field of the flags. The RGB 5-6-5 test relies on it: libyuv writes
// alpha 255 there, and that byte is compared whole.
constexpr uint32_t kOpaque = 0xFFFFu << kImageFlagAlphaShift;

struct Size {
    int32_t width, height;
};
// 333x37 is odd both ways, 64x7 has an odd height only, and 17x2 is one pixel past a block of 16.
// 1x1 has neither a right nor a lower neighbour to share its chroma with.
const Size kSizes[] = {{1920, 1080}, {333, 37}, {64, 7}, {17, 2}, {1, 1}};

// A seed of 0 means no random fill and is used for destinations; sources pass a nonzero seed,
// fixed per test, so their bytes repeat from run to run. The caller owns the image, and a failed
// ASSERT that leaves the test still frees it.
std::unique_ptr<CGuardPagedImage> Image(int32_t format, Size size, uint32_t seed)
{
    CImageTraits traits = MakeTraits(format, size.width, size.height, kNoPadding);
    traits.mFlags = kOpaque;
    auto image = std::make_unique<CGuardPagedImage>(traits);
    if (seed)
        image->FillRandom(seed);
    return image;
}

// Calls the kernel directly, with no CPU feature override, and returns the status it left in the
// context. The context only points at the two specs, so both images must outlive the call. The
// destination is const here, yet its planes are written through the spec's pointers.
int32_t Convert(ConverterFunction kernel, const CGuardPagedImage& source, const CGuardPagedImage& destination)
{
    QVKernelContext context;
    context.mSource = &source.GetSpec();
    context.mDest = &destination.GetSpec();
    kernel(&context);
    return context.mStatus;
}

// Gives a writable pointer even for a const image; the libyuv calls write their output through it.
uint8_t* Plane(const CGuardPagedImage& image, int p) { return image.GetSpec().mPlanes[p]; }
int Stride(const CGuardPagedImage& image, int p) { return static_cast<int>(image.GetSpec().GetPlaneRowBytes(p)); }

// The largest difference of the bytes of rows x columns of two planes.
int MaxDifference(const CGuardPagedImage& a, const CGuardPagedImage& b, int p, int rows, int rowBytes,
                  int skipEvery = 0, int skipAt = -1)
{
    // Stays 0 exactly when all compared bytes are equal, which is how the bit-exact tests use it.
    // Each image is stepped by its own stride, and nothing past rowBytes is read.
    int worst = 0;
    for (int y = 0; y < rows; ++y)
        for (int i = 0; i < rowBytes; ++i) {
            // With skipEvery 0 no byte is skipped. Otherwise the byte at skipAt in each group of
            // skipEvery bytes is left out; a group as long as the row drops one byte per row.
            if (skipEvery && i % skipEvery == skipAt)
                continue;
            // The bytes are promoted to int before the subtraction, so the difference can be
            // negative and abs gives 0 to 255.
            worst = std::max(worst, std::abs(Plane(a, p)[y * Stride(a, p) + i] - Plane(b, p)[y * Stride(b, p) + i]));
        }
    return worst;
}

// The size of a halved chroma dimension, where an odd last column or row still has its own sample:
// 333 gives 167 and 1 gives 1. Plain division would leave that last sample uncompared.
int HalfUp(int value) { return (value + 1) / 2; }

TEST(RepackPeers, PackedTo420IsBitExactWithLibyuv)
{
    using ToI420 = int (*)(const uint8_t*, int, uint8_t*, int, uint8_t*, int, uint8_t*, int, int, int);
    using ToNV12 = int (*)(const uint8_t*, int, uint8_t*, int, uint8_t*, int, int, int);
    // Each packed format is paired with two kernels, one per 4:2:0 layout, and with the libyuv
    // functions that write the same layouts. Both conversions read one source image.
    struct Peer {
        int32_t source;
        ConverterFunction planar, semiPlanar;
        ToI420 toI420;
        ToNV12 toNV12;
    };
    for (const Peer& peer : {Peer{k422YUYV, &VU_422YUYV_420Planar, &VU_422YUYV_420SemiPlanarUV, &libyuv::YUY2ToI420,
                                  &libyuv::YUY2ToNV12},
                             Peer{k422UYVY, &VU_422UYVY_420Planar, &VU_422UYVY_420SemiPlanarUV, &libyuv::UYVYToI420,
                                  &libyuv::UYVYToNV12}})
        for (const Size& size : kSizes) {
            SCOPED_TRACE(testing::Message() << peer.source << " " << size.width << "x" << size.height);
            auto source = Image(peer.source, size, 11);
            auto ours = Image(k420Planar, size, 0);
            auto theirs = Image(k420Planar, size, 0);
            ASSERT_EQ(Convert(peer.planar, *source, *ours), kQVStatusDone);
            peer.toI420(Plane(*source, 0), Stride(*source, 0), Plane(*theirs, 0), Stride(*theirs, 0), Plane(*theirs, 1),
                        Stride(*theirs, 1), Plane(*theirs, 2), Stride(*theirs, 2), size.width, size.height);
            EXPECT_EQ(MaxDifference(*ours, *theirs, 0, size.height, size.width), 0);
            // Chroma is compared at its rounded-up size, so 333x37 checks 167 bytes in each of 19
            // rows, including the column and row that come from the odd edge.
            for (int p = 1; p <= 2; ++p)
                EXPECT_EQ(MaxDifference(*ours, *theirs, p, HalfUp(size.height), HalfUp(size.width)), 0) << p;

            // libyuv's NV12 rows (version 1857) disagree with its own I420 rows
            // on the last chroma pairs of some widths just above a block
            // (17, 19): there the I420 comparison stands for both.
            if (size.width > 16 && size.width < 32)
                continue;
            auto oursNV12 = Image(k420SemiPlanarUV, size, 0);
            auto theirsNV12 = Image(k420SemiPlanarUV, size, 0);
            ASSERT_EQ(Convert(peer.semiPlanar, *source, *oursNV12), kQVStatusDone);
            peer.toNV12(Plane(*source, 0), Stride(*source, 0), Plane(*theirsNV12, 0), Stride(*theirsNV12, 0),
                        Plane(*theirsNV12, 1), Stride(*theirsNV12, 1), size.width, size.height);
            EXPECT_EQ(MaxDifference(*oursNV12, *theirsNV12, 0, size.height, size.width), 0);
            // Plane 1 holds U and V side by side, so a row has two bytes per chroma sample: width
            // 333 gives 2 * 167 = 334, one more than the luma row.
            EXPECT_EQ(MaxDifference(*oursNV12, *theirsNV12, 1, HalfUp(size.height), 2 * HalfUp(size.width)), 0);
        }
}

TEST(RepackPeers, YUYVTo420PlanarIsBitExactWithSwscale)
{
    // Both sizes are even, so the plain halves used for the chroma planes below lose no sample.
    for (const Size& size : {Size{1920, 1080}, Size{640, 38}}) {
        auto source = Image(k422YUYV, size, 12);
        auto ours = Image(k420Planar, size, 0);
        auto theirs = Image(k420Planar, size, 0);
        ASSERT_EQ(Convert(&VU_422YUYV_420Planar, *source, *ours), kQVStatusDone);
        // Input and output sizes are equal, so only the pixel format changes. The call returns
        // null when it cannot make a context, hence the check before sws_scale uses it.
        SwsContext* context = sws_getContext(size.width, size.height, AV_PIX_FMT_YUYV422, size.width, size.height,
                                             AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
        ASSERT_NE(context, nullptr);
        // swscale takes arrays of plane pointers and strides. The entries not listed are zeroed by
        // the initialiser, which marks them as unused planes.
        const uint8_t* in[4] = {Plane(*source, 0)};
        const int inStrides[4] = {Stride(*source, 0)};
        uint8_t* out[4] = {Plane(*theirs, 0), Plane(*theirs, 1), Plane(*theirs, 2)};
        const int outStrides[4] = {Stride(*theirs, 0), Stride(*theirs, 1), Stride(*theirs, 2)};
        // The slice starts at row 0 and has the full height, so one call converts the whole
        // picture.
        sws_scale(context, in, inStrides, 0, size.height, out, outStrides);
        // Freed before the comparisons; the context is not needed once the planes are written.
        sws_freeContext(context);
        EXPECT_EQ(MaxDifference(*ours, *theirs, 0, size.height, size.width), 0);
        for (int p = 1; p <= 2; ++p)
            EXPECT_EQ(MaxDifference(*ours, *theirs, p, size.height / 2, size.width / 2), 0) << p;
    }
}

TEST(RepackPeers, PlanarToPackedIsBitExactWithLibyuv)
{
    using ToPacked = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int, int);
    // An element is four bytes for two pixels. UYVY stores U, Y, V, Y, which puts the right
    // pixel's luma at byte 3; YUYV stores Y, U, Y, V, which puts it at byte 2.
    struct Peer {
        int32_t source, destination;
        ConverterFunction kernel;
        ToPacked peer;
        int rightLuma;  // byte of an element holding the right pixel's luma
    };
    for (const Peer& peer : {Peer{k420Planar, k422UYVY, &VU_420Planar_422UYVY, &libyuv::I420ToUYVY, 3},
                             Peer{k420Planar, k422YUYV, &VU_420Planar_422YUYV, &libyuv::I420ToYUY2, 2},
                             Peer{k422Planar, k422UYVY, &VU_422Planar_422UYVY, &libyuv::I422ToUYVY, 3}})
        for (const Size& size : kSizes) {
            SCOPED_TRACE(testing::Message() << peer.destination << " " << size.width << "x" << size.height);
            auto source = Image(peer.source, size, 13);
            auto ours = Image(peer.destination, size, 0);
            auto theirs = Image(peer.destination, size, 0);
            ASSERT_EQ(Convert(peer.kernel, *source, *ours), kQVStatusDone);
            peer.peer(Plane(*source, 0), Stride(*source, 0), Plane(*source, 1), Stride(*source, 1), Plane(*source, 2),
                      Stride(*source, 2), Plane(*theirs, 0), Stride(*theirs, 0), size.width, size.height);
            // Counts the half-filled last element too: width 17 gives 9 elements, or 36 bytes, of
            // which the first 32 are complete.
            const int elements = HalfUp(size.width);
            // An odd width's last element has no right pixel: its luma byte is
            // compared nowhere.
            EXPECT_EQ(MaxDifference(*ours, *theirs, 0, size.height, 4 * (size.width / 2)), 0);
            // This second pass adds the last element's left luma and chroma. For width 17 in UYVY
            // the row is 36 bytes and the byte skipped is 36 - 4 + 3 = 35. For an even width the
            // skipped byte was already compared by the pass above.
            EXPECT_EQ(MaxDifference(*ours, *theirs, 0, size.height, 4 * elements, 4 * elements, 4 * elements - 4 + peer.rightLuma), 0);
        }
}

TEST(RepackPeers, ChannelSwapsAreBitExactWithLibyuv)
{
    using Swap = int (*)(const uint8_t*, int, uint8_t*, int, int, int);
    // Exchanging red and blue, or reversing all four bytes, undoes itself, so one kernel appears
    // with both directions. Moving alpha from one end to the other does not, so ARGB to RGBA and
    // its reverse name two kernels.
    struct Peer {
        int32_t source, destination;
        ConverterFunction kernel;
        Swap peer;            // null: ARGBShuffle with the mask
        // mask[c] is the source byte that lands in destination byte c. {1, 2, 3, 0} turns A, R, G,
        // B into R, G, B, A, and {3, 0, 1, 2} turns it back.
        uint8_t mask[4];
    };
    const Peer peers[] = {
        {kBGRA, kRGBA, &VU_RGBA_BGRA, &libyuv::ARGBToABGR, {}},
        {kRGBA, kBGRA, &VU_RGBA_BGRA, &libyuv::ABGRToARGB, {}},
        {kBGRA, kARGB, &VU_ARGB_BGRA, &libyuv::ARGBToBGRA, {}},
        {kARGB, kBGRA, &VU_ARGB_BGRA, &libyuv::BGRAToARGB, {}},
        {kARGB, kRGBA, &VU_ARGB_RGBA, nullptr, {1, 2, 3, 0}},
        {kRGBA, kARGB, &VU_RGBA_ARGB, nullptr, {3, 0, 1, 2}},
    };
    for (const Peer& peer : peers)
        for (const Size& size : kSizes) {
            SCOPED_TRACE(testing::Message() << peer.source << " to " << peer.destination << " " << size.width);
            auto source = Image(peer.source, size, 14);
            auto ours = Image(peer.destination, size, 0);
            auto theirs = Image(peer.destination, size, 0);
            ASSERT_EQ(Convert(peer.kernel, *source, *ours), kQVStatusDone);
            if (peer.peer) {
                peer.peer(Plane(*source, 0), Stride(*source, 0), Plane(*theirs, 0), Stride(*theirs, 0), size.width,
                          size.height);
            } else {
                // ARGBShuffle takes indices for 16 bytes, that is four pixels, so the mask is
                // repeated with 4 added per pixel. For i = 5 and {1, 2, 3, 0} the entry is mask[1]
                // + 4 * 1 = 6.
                uint8_t shuffler[16];
                for (int i = 0; i < 16; ++i)
                    shuffler[i] = static_cast<uint8_t>(peer.mask[i % 4] + 4 * (i / 4));
                libyuv::ARGBShuffle(Plane(*source, 0), Stride(*source, 0), Plane(*theirs, 0), Stride(*theirs, 0),
                                    shuffler, size.width, size.height);
            }
            // All four bytes of a pixel count, alpha included, since a swap only moves bytes.
            EXPECT_EQ(MaxDifference(*ours, *theirs, 0, size.height, 4 * size.width), 0);
        }
}

// libyuv repeats the top bits of each field in the low ones; ours leaves
// them 0, so libyuv's bytes are compared masked.
TEST(RepackPeers, RGB565ToRGB32EqualsLibyuvMasked)
{
    for (const Size& size : kSizes) {
        auto source = Image(kRGB565, size, 15);
        auto ours = Image(kBGRA, size, 0);
        auto theirs = Image(kBGRA, size, 0);
        ASSERT_EQ(Convert(&VU_RGB565_BGRA, *source, *ours), kQVStatusDone);
        libyuv::RGB565ToARGB(Plane(*source, 0), Stride(*source, 0), Plane(*theirs, 0), Stride(*theirs, 0), size.width,
                             size.height);
        // In byte order B, G, R, A: five bits kept for blue and red, six for green, and alpha
        // whole. A 5-bit 17 is 140 in libyuv, 10001 followed by its top bits 100, and 136 after
        // the mask.
        const uint8_t masks[4] = {0xF8, 0xFC, 0xF8, 0xFF};
        // Masks the reference in place, so it has to come after the libyuv call and before the
        // comparison. Our own output stays unmasked, and a low bit set there would show as a
        // difference.
        for (int y = 0; y < size.height; ++y)
            for (int i = 0; i < 4 * size.width; ++i)
                Plane(*theirs, 0)[y * Stride(*theirs, 0) + i] &= masks[i % 4];
        EXPECT_EQ(MaxDifference(*ours, *theirs, 0, size.height, 4 * size.width), 0) << size.width;
    }
}

// I420 to UYVY or YUYV and back gives the picture byte for byte.
TEST(RepackPeers, PlanarToPackedAndBackRoundTrips)
{
    // Both kernels of a trip must agree on the packed byte order, as the second reads what the
    // first wrote.
    struct Trip {
        int32_t packed;
        ConverterFunction there, back;
    };
    for (const Trip& trip : {Trip{k422UYVY, &VU_420Planar_422UYVY, &VU_422UYVY_420Planar},
                             Trip{k422YUYV, &VU_420Planar_422YUYV, &VU_422YUYV_420Planar}})
        for (const Size& size : kSizes) {
            // The chroma survives because both packed rows of a pair carry the same 4:2:0 chroma
            // row, and the rounded average of two equal values is that value: (77 + 77 + 1) / 2
            // gives 77. Full-range random bytes are therefore fine here.
            auto source = Image(k420Planar, size, 16);
            auto packed = Image(trip.packed, size, 0);
            auto result = Image(k420Planar, size, 0);
            Convert(trip.there, *source, *packed);
            Convert(trip.back, *packed, *result);
            EXPECT_EQ(KernelLevelTable::RegionBytes(*result, size.width, size.height),
                      KernelLevelTable::RegionBytes(*source, size.width, size.height))
                << trip.packed << " " << size.width << "x" << size.height;
        }
}

// The largest difference per channel (B, G, R of our BGRA) beside a libyuv
// conversion into libyuv's "ARGB".
void ExpectWithinBounds(const CGuardPagedImage& ours, const CGuardPagedImage& theirs, Size size, const int bounds[3])
{
    // Indexed by the channel's byte in the pixel, the same order as bounds. Byte 3, alpha, is not
    // looked at.
    int worst[3] = {};
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            for (int c = 0; c < 3; ++c)
                worst[c] = std::max(worst[c], std::abs(Plane(ours, 0)[y * Stride(ours, 0) + 4 * x + c] -
                                                       Plane(theirs, 0)[y * Stride(theirs, 0) + 4 * x + c]));
    // EXPECT rather than ASSERT, so one run reports every channel that is out of bounds.
    EXPECT_LE(worst[0], bounds[0]) << "blue";
    EXPECT_LE(worst[1], bounds[1]) << "green";
    EXPECT_LE(worst[2], bounds[2]) << "red";
}

// Samples squeezed into video range (16 to 235), where both sides define
// the conversion alike.
void FillVideoRange(CGuardPagedImage& image)
{
    // Goes over the whole plane and treats luma and chroma bytes alike, which lets it serve planar
    // and packed images. The scaling maps 0 to 16, 128 to 16 + 109 = 125 and 255 to 235. It works
    // in place, so it belongs after the random fill and before either conversion.
    for (int p = 0; p < GetPlaneCount(image.GetSpec().mFormat.mPixelFormat); ++p)
        for (size_t i = 0; i < image.GetPlaneSize(p); ++i)
            image.GetPlane(p)[i] = static_cast<uint8_t>(16 + image.GetPlane(p)[i] * 219 / 255);
}

TEST(FixedRGBPeers, Planar422ToRGB32WithinBoundsOfLibyuv)
{
    using I422ToRGB = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int, int);
    struct Peer {
        ConverterFunction kernel;
        I422ToRGB peer;
        int32_t format;
    };
    // 14.102's bounds (R, G 1; B 3), one more for the cleared low bit.
    const int bounds[3] = {4, 2, 2};
    for (const Peer& peer : {Peer{&VU_422Planar_BGRA, &libyuv::I422ToARGB, kBGRA}})
        for (const Size& size : kSizes) {
            auto source = Image(k422Planar, size, 17);
            // Squeezed before both conversions, so the two sides read the same samples.
            FillVideoRange(*source);
            auto ours = Image(peer.format, size, 0);
            auto theirs = Image(peer.format, size, 0);
            ASSERT_EQ(Convert(peer.kernel, *source, *ours), kQVStatusDone);
            peer.peer(Plane(*source, 0), Stride(*source, 0), Plane(*source, 1), Stride(*source, 1), Plane(*source, 2),
                      Stride(*source, 2), Plane(*theirs, 0), Stride(*theirs, 0), size.width, size.height);
            // The bounds passed are in the order blue, green, red: blue gets 3 + 1 = 4, green and
            // red 1 + 1 = 2.
            ExpectWithinBounds(*ours, *theirs, size, bounds);
        }
}

TEST(FixedRGBPeers, PlanarToRGB565WithinOneUnitOfLibyuv)
{
    using ToRGB565 = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int, int);
    struct Peer {
        int32_t source;
        ConverterFunction kernel;
        ToRGB565 peer;
    };
    for (const Peer& peer : {Peer{k420Planar, &VU_420Planar_RGB565, &libyuv::I420ToRGB565},
                             Peer{k422Planar, &VU_422Planar_RGB565, &libyuv::I422ToRGB565}})
        for (const Size& size : kSizes) {
            auto source = Image(peer.source, size, 18);
            FillVideoRange(*source);
            auto ours = Image(kRGB565, size, 0);
            auto theirs = Image(kRGB565, size, 0);
            ASSERT_EQ(Convert(peer.kernel, *source, *ours), kQVStatusDone);
            peer.peer(Plane(*source, 0), Stride(*source, 0), Plane(*source, 1), Stride(*source, 1), Plane(*source, 2),
                      Stride(*source, 2), Plane(*theirs, 0), Stride(*theirs, 0), size.width, size.height);
            // Ordered red, green, blue, from the top field of the word down, the reverse of the
            // order used by ExpectWithinBounds.
            int worst[3] = {};
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) {
                    // Builds the 16-bit pixel from its two bytes, low byte first, so the result
                    // depends on neither the host's byte order nor the row's alignment.
                    auto word = [&](const CGuardPagedImage& image) {
                        const uint8_t* p = Plane(image, 0) + y * Stride(image, 0) + 2 * x;
                        return p[0] | (p[1] << 8);
                    };
                    const int a = word(*ours);
                    const int b = word(*theirs);
                    // Each field is separated before subtracting, because a difference of whole
                    // words would mix the channels: one step of red changes the word by 2048, one
                    // step of blue by 1. 0xF800 reads as red 31, green 0, blue 0.
                    worst[0] = std::max(worst[0], std::abs((a >> 11) - (b >> 11)));
                    worst[1] = std::max(worst[1], std::abs(((a >> 5) & 63) - ((b >> 5) & 63)));
                    worst[2] = std::max(worst[2], std::abs((a & 31) - (b & 31)));
                }
            // One unit is a step of the field, not of an 8-bit sample: red and blue have 32 levels
            // and green has 64.
            EXPECT_LE(worst[0], 1) << "red " << size.width;
            EXPECT_LE(worst[1], 1) << "green " << size.width;
            EXPECT_LE(worst[2], 1) << "blue " << size.width;
        }
}

TEST(FixedRGBPeers, PackedToRGB32WithinBoundsOfLibyuv)
{
    using PackedToARGB = int (*)(const uint8_t*, int, uint8_t*, int, int, int);
    struct Peer {
        int32_t source;
        ConverterFunction kernel;
        PackedToARGB peer;
    };
    // Blue, green, red again, each one tighter than in the planar 4:2:2 test.
    const int bounds[3] = {3, 1, 1};
    for (const Peer& peer : {Peer{k422YUYV, &VU_422YUYV_BGRA, &libyuv::YUY2ToARGB},
                             Peer{k422UYVY, &VU_422UYVY_BGRA, &libyuv::UYVYToARGB}})
        for (const Size& size : kSizes) {
            auto source = Image(peer.source, size, 19);
            // Every byte of a packed row is a luma or chroma sample, so squeezing the single plane
            // covers both.
            FillVideoRange(*source);
            auto ours = Image(kBGRA, size, 0);
            auto theirs = Image(kBGRA, size, 0);
            ASSERT_EQ(Convert(peer.kernel, *source, *ours), kQVStatusDone);
            peer.peer(Plane(*source, 0), Stride(*source, 0), Plane(*theirs, 0), Stride(*theirs, 0), size.width,
                      size.height);
            ExpectWithinBounds(*ours, *theirs, size, bounds);
        }
}

}  // namespace
