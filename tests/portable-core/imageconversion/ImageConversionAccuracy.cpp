// The accuracy table of the CPU converter's kernels.
//
// Walks every registry entry and fallback set that has a kernel, at every
// CPU level this machine runs, and feeds each the same generated pictures:
// chroma constant over each 2x2 block (over 16x16 patches for the peers,
// which filter chroma), source alpha level 0xFFFF. For each kernel it
// measures the largest absolute difference and the signed mean (ours less
// theirs, over the colour components) against:
//   - the kernel's own reference level (must be 0),
//   - the double-precision colour model of the test support,
//   - libyuv and swscale, where they have the conversion.
// It fails (exit status 1) when a bound is exceeded and then names the rows;
// with --table it prints every row.
#include <libyuv.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CImageConversionOptions.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/imageconversion/converter/QVBasicConverterRegistry.h"
#include "portable-core/imageconversion/kernels/QVKernelLevel.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"
#include "tests/support/imageconversion/CTestColorModel.h"
#include "tests/support/imageconversion/CTestMulHighMatrix.h"
#include "tests/support/imageconversion/RunnableKernelWords.h"
#include "tests/support/imageconversion/TiledLayoutReference.h"

namespace {

constexpr int32_t kWidth = 384;  // whole 64-pixel tiles and 16-pixel blocks
// Six rows of 16x16 patches. Both sizes must stay even after the halving in SlotSize (192x48) and
// after the two-thirds scaling in main (256x64), so that 4:2:0 chroma still covers whole 2x2
// blocks.
constexpr int32_t kHeight = 96;
constexpr uint32_t kFixedSpec = CColorSpec::kColorSpecDefault;  // the fixed kernels' BT.601 video range
constexpr uint32_t kBT709Spec = 0x01010105;
constexpr uint32_t kRGBSpec = 0;

// ---------------------------------------------------------------------------
// Reading and writing the colour components of one pixel: Y, Cb, Cr for the
// YUV formats, R, G, B for the RGB ones (5, 6 and 5 bits for RGB 5-6-5).

bool IsYUV(int32_t format) { return GetFormatFamily(format) == 'y'; }

// RGB formats get 1 here as well. That does no harm, because the RGB cases of ComponentAddresses
// work from x itself and not from the shifted position.
int ChromaShiftX(int32_t format) { return format == k444Planar ? 0 : 1; }
int ChromaShiftY(int32_t format)
{
    return format == k420Planar || format == k420SemiPlanarUV || format == k420SemiPlanarVU ||
                   format == k420SemiPlanarUVTiled64x16
               ? 1
               : 0;
}

// Here x counts bytes within the row, not pixels, so callers scale it first: 2 * x for RGB 5-6-5,
// 4 * x for 32-bit RGB. In the tiled format neighbouring bytes need not be neighbours in memory,
// so each byte of a tiled plane has to be looked up by its own call.
uint8_t* PlaneByte(const CImageBufferSpec& spec, int plane, int64_t x, int64_t y)
{
    const int64_t stride = spec.GetPlaneRowBytes(plane);
    if (spec.mFormat.mPixelFormat == k420SemiPlanarUVTiled64x16)
        return spec.mPlanes[plane] + TiledLayoutReference::Tiled64x16(x, y, stride);
    return spec.mPlanes[plane] + y * stride + x;
}

// The addresses of the three colour components of pixel (x, y); null for a
// format the table does not read.
std::optional<std::array<uint8_t*, 3>> ComponentAddresses(const CImageBufferSpec& spec, int x, int y)
{
    const int32_t f = spec.mFormat.mPixelFormat;
    // The chroma sample that covers the pixel. In a 4:2:0 format pixel (5, 3) uses sample (2, 1),
    // and so do (4, 2), (5, 2) and (4, 3).
    const int cx = x >> ChromaShiftX(f), cy = y >> ChromaShiftY(f);
    switch (f) {
    case k420Planar:
    case k422Planar:
    case k444Planar:
        return std::array<uint8_t*, 3>{PlaneByte(spec, 0, x, y), PlaneByte(spec, 1, cx, cy),
                                       PlaneByte(spec, 2, cx, cy)};
    // Plane 1 holds Cb and Cr in turn. Pixel (5, 3) has its Cb at byte 4 and its Cr at byte 5 of
    // chroma row 1.
    case k420SemiPlanarUV:
    case k420SemiPlanarUVTiled64x16:
        return std::array<uint8_t*, 3>{PlaneByte(spec, 0, x, y), PlaneByte(spec, 1, 2 * cx, cy),
                                       PlaneByte(spec, 1, 2 * cx + 1, cy)};
    // Cr comes first in memory here, so the two offsets are swapped to keep the result in the
    // order Y, Cb, Cr.
    case k420SemiPlanarVU:
        return std::array<uint8_t*, 3>{PlaneByte(spec, 0, x, y), PlaneByte(spec, 1, 2 * cx + 1, cy),
                                       PlaneByte(spec, 1, 2 * cx, cy)};
    // Four bytes Cb, Y0, Cr, Y1 serve two pixels. For x = 5 the group starts at byte 8, the luma
    // is at 8 + 1 + 2 = 11, and Cb and Cr are at 8 and 10.
    case k422UYVY: {
        uint8_t* pair = PlaneByte(spec, 0, 4 * cx, y);
        return std::array<uint8_t*, 3>{pair + 1 + 2 * (x & 1), pair, pair + 2};
    }
    // The same grouping with luma first: Y0, Cb, Y1, Cr. For x = 5 the luma is at byte 10, Cb at 9
    // and Cr at 11.
    case k422YUYV: {
        uint8_t* pair = PlaneByte(spec, 0, 4 * cx, y);
        return std::array<uint8_t*, 3>{pair + 2 * (x & 1), pair + 1, pair + 3};
    }
    // All three 32-bit orders give their addresses as R, G, B whatever the order in memory, so
    // pixels of different formats can be compared component by component. The alpha byte is left
    // out.
    case kARGB: {
        uint8_t* p = PlaneByte(spec, 0, 4 * int64_t{x}, y);
        return std::array<uint8_t*, 3>{p + 1, p + 2, p + 3};
    }
    case kBGRA: {
        uint8_t* p = PlaneByte(spec, 0, 4 * int64_t{x}, y);
        return std::array<uint8_t*, 3>{p + 2, p + 1, p};
    }
    case kRGBA: {
        uint8_t* p = PlaneByte(spec, 0, 4 * int64_t{x}, y);
        return std::array<uint8_t*, 3>{p, p + 1, p + 2};
    }
    // RGB 5-6-5 ends here too, because its components share bits of one word and have no addresses
    // of their own. ReadPixel and WritePixel deal with it before they call this function.
    default:
        return std::nullopt;
    }
}

// This list has to match the cases of ComponentAddresses, plus RGB 5-6-5. ReadPixel and WritePixel
// dereference the optional without a test, so a format added here but not there would make them
// read an empty one.
bool CanRead(int32_t format)
{
    return format == kRGB565 || format == k420Planar || format == k422Planar || format == k444Planar ||
           format == k420SemiPlanarUV || format == k420SemiPlanarVU || format == k420SemiPlanarUVTiled64x16 ||
           format == k422UYVY || format == k422YUYV || format == kARGB || format == kBGRA || format == kRGBA;
}

// Gives the raw stored levels, so RGB 5-6-5 comes back as 0 to 31, 0 to 63 and 0 to 31, not
// widened to 8 bits. The format must be one that CanRead accepts.
std::array<int, 3> ReadPixel(const CImageBufferSpec& spec, int x, int y)
{
    if (spec.mFormat.mPixelFormat == kRGB565) {
        const uint8_t* p = PlaneByte(spec, 0, 2 * int64_t{x}, y);
        // The word is stored low byte first with red in its top bits. Bytes 0x1F, 0xF8 make
        // 0xF81F, which reads as {31, 0, 31}.
        const int word = p[0] | (p[1] << 8);
        return {word >> 11, (word >> 5) & 63, word & 31};
    }
    const auto addresses = ComponentAddresses(spec, x, y);
    return {*(*addresses)[0], *(*addresses)[1], *(*addresses)[2]};
}

// In formats with subsampled chroma, several pixels write the same chroma sample and the last one
// wins. A picture is therefore well defined only if its chroma is the same for all pixels that
// share a sample, which FillPicture ensures by its blocks.
void WritePixel(const CImageBufferSpec& spec, int x, int y, const std::array<int, 3>& c)
{
    const int32_t f = spec.mFormat.mPixelFormat;
    if (f == kRGB565) {
        uint8_t* p = PlaneByte(spec, 0, 2 * int64_t{x}, y);
        // The levels are not masked, so each must already fit its field; a green of 64 would spill
        // into red.
        const int word = (c[0] << 11) | (c[1] << 5) | c[2];
        p[0] = static_cast<uint8_t>(word);
        p[1] = static_cast<uint8_t>(word >> 8);
        return;
    }
    const auto addresses = ComponentAddresses(spec, x, y);
    for (int i = 0; i < 3; ++i)
        *(*addresses)[i] = static_cast<uint8_t>(c[i]);
    // Alpha is the first byte of ARGB and the last of BGRA and RGBA. It is set to 255 here, since
    // ComponentAddresses gives no address for it.
    if (f == kARGB || f == kBGRA || f == kRGBA)
        PlaneByte(spec, 0, 4 * int64_t{x}, y)[f == kARGB ? 0 : 3] = 255;
}

// ---------------------------------------------------------------------------
// Pictures.

uint32_t Hash(uint32_t a, uint32_t b, uint32_t seed)
{
    // Depends on nothing but position and seed, so pixels can be generated in any order and each
    // run sees the same pictures. Unsigned arithmetic wraps by definition. The right shifts bring
    // high bits down into the low ones, which FillPicture uses directly as levels.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height, uint32_t colorSpec)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    traits.mFlags = 0xFFFFu << kImageFlagAlphaShift;
    traits.mGeometry.mColorSpec = CColorSpec(colorSpec);
    // Tiled planes hold whole tiles: the row count is given, since a derived
    // one has two spare rows below the tile rows.
    if (format == k420SemiPlanarUVTiled64x16) {
        traits.mAlignmentBits = 6 | (5 << 16);  // whole chroma tile rows
        // Rounds up to a multiple of 32 rows: 96 stays 96, while the 48 rows of a half-height
        // result become 64.
        traits.mGeometry.mForcedAllocHeight = (height + 31) & ~31;
    }
    if (format == k420SemiPlanarUVTiled64x32Swizzled) {
        traits.mAlignmentBits = 7 | (6 << 16);  // tile-row pairs of an even count of tile columns
        // Rounds up to a multiple of 64 rows, so 96 becomes 128 and 48 becomes 64.
        traits.mGeometry.mForcedAllocHeight = (height + 63) & ~63;
    }
    return traits;
}

// A picture of random luma (YUV) with chroma constant over blocks of
// blockSize x blockSize pixels; an RGB picture is constant over the blocks.
// With legalLevels, YUV levels stay in video range (luma 16 to 235, chroma
// 16 to 240): the peers' behaviour beyond it is their own (swscale's 4:4:4
// path wraps blue around instead of clamping it).
void FillPicture(CGuardPagedImage& image, int blockSize, uint32_t seed, bool legalLevels = false)
{
    // With legal levels and high = 235, the remainder of a division by 220 is 0 to 219, which
    // gives 16 to 235; with high = 240 the divisor is 225 and the result 16 to 240. Otherwise the
    // low 8 bits are used and the whole range 0 to 255 occurs.
    auto level = [legalLevels](uint32_t random, int high) {
        return legalLevels ? 16 + static_cast<int>(random % static_cast<uint32_t>(high - 15)) : static_cast<int>(random & 255);
    };
    const CImageBufferSpec& spec = image.GetSpec();
    const int32_t format = spec.mFormat.mPixelFormat;
    // Random bytes are enough for these formats: MeasureKernel compares them only with the
    // reference level, byte by byte, and never needs to know what a pixel means.
    if (!CanRead(format)) {
        image.FillRandom(seed);
        return;
    }
    for (int y = 0; y < spec.mHeight; ++y) {
        for (int x = 0; x < spec.mWidth; ++x) {
            // Integer division gives all pixels of a block the same arguments and so the same
            // hash. With blockSize 2, pixels (4, 6) and (5, 7) both hash (2, 3).
            const uint32_t block = Hash(static_cast<uint32_t>(x / blockSize), static_cast<uint32_t>(y / blockSize), seed);
            if (format == kRGB565) {
                WritePixel(spec, x, y, {static_cast<int>(block & 31), static_cast<int>((block >> 5) & 63),
                                        static_cast<int>((block >> 11) & 31)});
            } else if (IsYUV(format)) {
                // Luma is hashed from the pixel position and with another seed, so it varies
                // inside a block and is not tied to the block's chroma.
                const uint32_t luma = Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 1);
                // Cb and Cr come from separate halves of the block hash, which keeps them
                // independent of each other.
                WritePixel(spec, x, y, {level(luma, 235), level(block & 0xFFFF, 240), level(block >> 16, 240)});
            } else {
                WritePixel(spec, x, y, {static_cast<int>(block & 255), static_cast<int>((block >> 8) & 255),
                                        static_cast<int>((block >> 16) & 255)});
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Differences.

struct Difference {
    // Tells a comparison that never took place from one that found no difference. CheckBounds
    // skips the model and peer comparisons that were not measured, but fails a row whose reference
    // was not.
    bool measured = false;
    int maximum = 0;
    // Signed, so that a steady bias shows up in the mean while errors in both directions cancel
    // out. The maximum catches those.
    double sum = 0;
    // Counts single components or bytes, not pixels: Compare adds three for each pixel.
    int64_t count = 0;

    void Add(int ours, int theirs)
    {
        measured = true;
        maximum = std::max(maximum, std::abs(ours - theirs));
        sum += ours - theirs;
        ++count;
    }
    // Adds sums and counts rather than averaging two means, so each entry keeps the same weight
    // however many the two sides hold.
    void Merge(const Difference& other)
    {
        if (!other.measured)
            return;
        measured = true;
        maximum = std::max(maximum, other.maximum);
        sum += other.sum;
        count += other.count;
    }
    double Mean() const { return count ? sum / static_cast<double>(count) : 0; }
};

// The colour components of every destination pixel of the region against
// what `expected` gives for that pixel.
// With patchInterior, only the pixels at least 4 pixels inside their 16x16
// patch count: there a peer's chroma filter sees one level only.
Difference Compare(const CImageBufferSpec& ours, int32_t width, int32_t height,
                   const std::function<std::array<int, 3>(int, int)>& expected, bool patchInterior = false)
{
    // The callback must return levels in the same scale as ReadPixel gives for our format, so 5, 6
    // and 5 bits for an RGB 5-6-5 destination. A 4:2:0 chroma sample is compared once for each of
    // its four pixels, which leaves the maximum as it is.
    Difference d;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Keeps positions 4 to 11 of each 16, or 64 of a patch's 256 pixels. Column 20 counts,
            // since 20 % 16 is 4, and column 28 does not, since 28 % 16 is 12.
            if (patchInterior && (x % 16 < 4 || x % 16 >= 12 || y % 16 < 4 || y % 16 >= 12))
                continue;
            const std::array<int, 3> a = ReadPixel(ours, x, y);
            const std::array<int, 3> b = expected(x, y);
            for (int i = 0; i < 3; ++i)
                d.Add(a[i], b[i]);
        }
    return d;
}

// The double-precision model of a full-size conversion from the source's
// components at the same pixel; RGB 5-6-5 sources are the top bits of 8-bit
// levels, RGB 5-6-5 results the 8-bit levels truncated.
std::array<int, 3> ModelPixel(const CImageBufferSpec& source, int32_t destinationFormat, const CTestColorModel& model,
                              int x, int y)
{
    std::array<int, 3> s = ReadPixel(source, x, y);
    const int32_t sourceFormat = source.mFormat.mPixelFormat;
    // The freed low bits stay 0, so a full red of 31 becomes 248 and not 255, and a full green of
    // 63 becomes 252. The shifts back at the end undo this exactly when both sides are RGB 5-6-5.
    if (sourceFormat == kRGB565)
        s = {s[0] << 3, s[1] << 2, s[2] << 3};
    std::array<int, 3> out = s;
    const uint8_t in[3] = {static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1]), static_cast<uint8_t>(s[2])};
    uint8_t converted[3];
    // The model is used only when the conversion crosses between YUV and RGB. Within one family
    // the expected levels are the source's own. Reading a single source pixel is enough even for a
    // 4:2:0 result from RGB, because the RGB block picture is constant over each 2x2 block and
    // averaging would not change it.
    if (IsYUV(sourceFormat) && !IsYUV(destinationFormat)) {
        model.YUVToRGB8(in, converted);
        out = {converted[0], converted[1], converted[2]};
    } else if (!IsYUV(sourceFormat) && IsYUV(destinationFormat)) {
        model.RGBToYUV8(in, converted);
        out = {converted[0], converted[1], converted[2]};
    }
    if (destinationFormat == kRGB565)
        out = {out[0] >> 3, out[1] >> 2, out[2] >> 3};
    return out;
}

// ---------------------------------------------------------------------------
// Peers: one conversion of the same source into a buffer of the
// destination's format.

using PeerRun = std::function<bool(const CImageBufferSpec& s, const CImageBufferSpec& d)>;

// The bound is the largest absolute difference allowed for any component. A run that returns false
// means the peer did not convert, and its column in the table then stays empty.
struct Peer {
    const char* name;
    int bound;
    PeerRun run;
    bool maskRGB565 = false;     // theirs replicate the top bits of 5-6-5 levels, ours leave them 0
    bool filtersChroma = false;  // theirs interpolate chroma between samples
};

// Both libraries take strides as int, hence the cast from the wider row size.
int St(const CImageBufferSpec& spec, int plane) { return static_cast<int>(spec.GetPlaneRowBytes(plane)); }

// These expand to the pointer and stride pairs of a libyuv argument list. The argument is repeated
// several times, so pass a plain variable and no expression with side effects.
#define PLANES3(s) s.mPlanes[0], St(s, 0), s.mPlanes[1], St(s, 1), s.mPlanes[2], St(s, 2)
#define PLANES2(s) s.mPlanes[0], St(s, 0), s.mPlanes[1], St(s, 1)
#define PLANE1(s) s.mPlanes[0], St(s, 0)
// For sources with three planes and destinations with one. libyuv functions return 0 on success,
// which is turned into true for PeerRun.
#define YUV_TO_ONE(function)                                                         \
    [](const CImageBufferSpec& s, const CImageBufferSpec& d) {                       \
        return function(PLANES3(s), PLANE1(d), s.mWidth, s.mHeight) == 0;            \
    }

struct PeerKey {
    int32_t source, destination;
    bool matrix;
};

struct PeerRow {
    PeerKey key;
    Peer peer;
};

// libyuv names 32-bit orders by the word, we by the bytes: our ARGB is its
// "BGRA", our BGRA its "ARGB", our RGBA its "ABGR".
const std::vector<PeerRow>& LibyuvPeers()
{
    using S = const CImageBufferSpec&;
    // Built on the first call and kept. Plain moves of levels have bound 0. Conversions between
    // YUV and 32-bit RGB allow 3 or 4 towards RGB and 1 towards YUV. RGB 5-6-5 results allow 1,
    // counted in their coarser 5- and 6-bit levels. The trailing flags are maskRGB565 and
    // filtersChroma, in that order; the second is set for the two rows that enlarge planar chroma.
    static const std::vector<PeerRow> rows = {
        {{k420Planar, kARGB, false}, {"I420ToBGRA", 3, YUV_TO_ONE(libyuv::I420ToBGRA)}},
        {{k420Planar, kBGRA, false}, {"I420ToARGB", 3, YUV_TO_ONE(libyuv::I420ToARGB)}},
        {{k420Planar, kRGBA, false}, {"I420ToABGR", 3, YUV_TO_ONE(libyuv::I420ToABGR)}},
        {{k422Planar, kARGB, false}, {"I422ToBGRA", 4, YUV_TO_ONE(libyuv::I422ToBGRA)}},
        {{k422Planar, kBGRA, false}, {"I422ToARGB", 4, YUV_TO_ONE(libyuv::I422ToARGB)}},
        {{k422Planar, kRGBA, false}, {"I422ToABGR", 4, YUV_TO_ONE(libyuv::I422ToABGR)}},
        {{k420Planar, kRGB565, false}, {"I420ToRGB565", 1, YUV_TO_ONE(libyuv::I420ToRGB565)}},
        {{k422Planar, kRGB565, false}, {"I422ToRGB565", 1, YUV_TO_ONE(libyuv::I422ToRGB565)}},
        {{k420Planar, k422UYVY, false}, {"I420ToUYVY", 0, YUV_TO_ONE(libyuv::I420ToUYVY)}},
        {{k420Planar, k422YUYV, false}, {"I420ToYUY2", 0, YUV_TO_ONE(libyuv::I420ToYUY2)}},
        {{k422Planar, k422UYVY, false}, {"I422ToUYVY", 0, YUV_TO_ONE(libyuv::I422ToUYVY)}},
        {{k422YUYV, kBGRA, false},
         {"YUY2ToARGB", 3, [](S s, S d) { return libyuv::YUY2ToARGB(PLANE1(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }}},
        {{k422UYVY, kBGRA, false},
         {"UYVYToARGB", 3, [](S s, S d) { return libyuv::UYVYToARGB(PLANE1(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }}},
        {{k422YUYV, k420Planar, false},
         {"YUY2ToI420", 0, [](S s, S d) { return libyuv::YUY2ToI420(PLANE1(s), PLANES3(d), s.mWidth, s.mHeight) == 0; }}},
        {{k422UYVY, k420Planar, false},
         {"UYVYToI420", 0, [](S s, S d) { return libyuv::UYVYToI420(PLANE1(s), PLANES3(d), s.mWidth, s.mHeight) == 0; }}},
        {{k422YUYV, k420SemiPlanarUV, false},
         {"YUY2ToNV12", 0, [](S s, S d) { return libyuv::YUY2ToNV12(PLANE1(s), PLANES2(d), s.mWidth, s.mHeight) == 0; }}},
        {{k422UYVY, k420SemiPlanarUV, false},
         {"UYVYToNV12", 0, [](S s, S d) { return libyuv::UYVYToNV12(PLANE1(s), PLANES2(d), s.mWidth, s.mHeight) == 0; }}},
        {{kRGB565, kBGRA, false},
         {"RGB565ToARGB", 0,
          [](S s, S d) { return libyuv::RGB565ToARGB(PLANE1(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }, true}},
        {{kBGRA, kRGBA, false},
         {"ARGBToABGR", 0, [](S s, S d) { return libyuv::ARGBToABGR(PLANE1(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }}},
        {{kRGBA, kBGRA, false},
         {"ABGRToARGB", 0, [](S s, S d) { return libyuv::ABGRToARGB(PLANE1(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }}},
        {{kARGB, kBGRA, false},
         {"BGRAToARGB", 0, [](S s, S d) { return libyuv::BGRAToARGB(PLANE1(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }}},
        {{kBGRA, kARGB, false},
         {"ARGBToBGRA", 0, [](S s, S d) { return libyuv::ARGBToBGRA(PLANE1(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }}},
        {{k420Planar, k420SemiPlanarUV, false},
         {"I420ToNV12", 0, [](S s, S d) { return libyuv::I420ToNV12(PLANES3(s), PLANES2(d), s.mWidth, s.mHeight) == 0; }}},
        {{k420Planar, k420SemiPlanarVU, false},
         {"I420ToNV21", 0, [](S s, S d) { return libyuv::I420ToNV21(PLANES3(s), PLANES2(d), s.mWidth, s.mHeight) == 0; }}},
        {{k420SemiPlanarUV, k420Planar, false},
         {"NV12ToI420", 0, [](S s, S d) { return libyuv::NV12ToI420(PLANES2(s), PLANES3(d), s.mWidth, s.mHeight) == 0; }}},
        {{k420SemiPlanarVU, k420Planar, false},
         {"NV21ToI420", 0, [](S s, S d) { return libyuv::NV21ToI420(PLANES2(s), PLANES3(d), s.mWidth, s.mHeight) == 0; }}},
        {{k420Planar, k422Planar, false},
         {"I420ToI422", 0, [](S s, S d) { return libyuv::I420ToI422(PLANES3(s), PLANES3(d), s.mWidth, s.mHeight) == 0; },
          false, true}},
        {{k420Planar, k444Planar, false},
         {"I420ToI444", 0, [](S s, S d) { return libyuv::I420ToI444(PLANES3(s), PLANES3(d), s.mWidth, s.mHeight) == 0; },
          false, true}},
        {{k422Planar, k420Planar, false},
         {"I422ToI420", 0, [](S s, S d) { return libyuv::I422ToI420(PLANES3(s), PLANES3(d), s.mWidth, s.mHeight) == 0; }}},
        {{k420SemiPlanarUV, kBGRA, false},
         {"NV12ToARGB", 3, [](S s, S d) { return libyuv::NV12ToARGB(PLANES2(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }}},
        {{k420SemiPlanarUV, kRGBA, false},
         {"NV12ToABGR", 3, [](S s, S d) { return libyuv::NV12ToABGR(PLANES2(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }}},
        {{k420SemiPlanarVU, kBGRA, false},
         {"NV21ToARGB", 3, [](S s, S d) { return libyuv::NV21ToARGB(PLANES2(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }}},
        {{k420SemiPlanarVU, kRGBA, false},
         {"NV21ToABGR", 3, [](S s, S d) { return libyuv::NV21ToABGR(PLANES2(s), PLANE1(d), s.mWidth, s.mHeight) == 0; }}},
        {{kBGRA, k420Planar, false},
         {"ARGBToI420", 1, [](S s, S d) { return libyuv::ARGBToI420(PLANE1(s), PLANES3(d), s.mWidth, s.mHeight) == 0; }}},
        {{kRGBA, k420Planar, false},
         {"ABGRToI420", 1, [](S s, S d) { return libyuv::ABGRToI420(PLANE1(s), PLANES3(d), s.mWidth, s.mHeight) == 0; }}},
        {{kARGB, k420Planar, false},
         {"BGRAToI420", 1, [](S s, S d) { return libyuv::BGRAToI420(PLANE1(s), PLANES3(d), s.mWidth, s.mHeight) == 0; }}},
        {{kBGRA, k420SemiPlanarUV, false},
         {"ARGBToNV12", 1, [](S s, S d) { return libyuv::ARGBToNV12(PLANE1(s), PLANES2(d), s.mWidth, s.mHeight) == 0; }}},
        {{kBGRA, k420SemiPlanarVU, false},
         {"ARGBToNV21", 1, [](S s, S d) { return libyuv::ARGBToNV21(PLANE1(s), PLANES2(d), s.mWidth, s.mHeight) == 0; }}},
        {{kRGBA, k420SemiPlanarUV, false},
         {"ABGRToNV12", 1, [](S s, S d) { return libyuv::ABGRToNV12(PLANE1(s), PLANES2(d), s.mWidth, s.mHeight) == 0; }}},
    };
    return rows;
}

// AV_PIX_FMT_NONE makes SwscalePeer return no peer, so a format that is missing here simply gets
// no swscale comparison.
AVPixelFormat SwscaleFormat(int32_t format)
{
    switch (format) {
    case k420Planar: return AV_PIX_FMT_YUV420P;
    case k422Planar: return AV_PIX_FMT_YUV422P;
    case k444Planar: return AV_PIX_FMT_YUV444P;
    case k420SemiPlanarUV: return AV_PIX_FMT_NV12;
    case k420SemiPlanarVU: return AV_PIX_FMT_NV21;
    case k422UYVY: return AV_PIX_FMT_UYVY422;
    case k422YUYV: return AV_PIX_FMT_YUYV422;
    case kARGB: return AV_PIX_FMT_ARGB;
    case kBGRA: return AV_PIX_FMT_BGRA;
    case kRGBA: return AV_PIX_FMT_RGBA;
    default: return AV_PIX_FMT_NONE;
    }
}

// swscale, point-sampled at equal sizes, in BT.601 or BT.709 video range.
bool RunSwscale(const CImageBufferSpec& s, const CImageBufferSpec& d, int colorspace)
{
    // A context is made and freed for each call, as it is bound to one pair of sizes and formats.
    // Point sampling with accurate rounding and bit-exact code keeps filtering and
    // processor-specific shortcuts out of the comparison.
    SwsContext* context = sws_getContext(s.mWidth, s.mHeight, SwscaleFormat(s.mFormat.mPixelFormat), d.mWidth,
                                         d.mHeight, SwscaleFormat(d.mFormat.mPixelFormat),
                                         SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!context)
        return false;
    const int* coefficients = sws_getCoefficients(colorspace);
    // Both sides get the same coefficients and range 0, which is video range. Brightness 0 and
    // contrast and saturation of 1 << 16, which is 1.0 in 16.16 fixed point, leave the levels
    // unadjusted.
    sws_setColorspaceDetails(context, coefficients, 0, coefficients, 0, 0, 1 << 16, 1 << 16);
    // swscale takes arrays of four planes, so the fourth entry is null with stride 0.
    const uint8_t* in[4] = {s.mPlanes[0], s.mPlanes[1], s.mPlanes[2], nullptr};
    const int inStrides[4] = {St(s, 0), St(s, 1), St(s, 2), 0};
    uint8_t* out[4] = {d.mPlanes[0], d.mPlanes[1], d.mPlanes[2], nullptr};
    const int outStrides[4] = {St(d, 0), St(d, 1), St(d, 2), 0};
    // Returns the number of rows written, so 0 or a negative value counts as failure. The context
    // is freed before the result is looked at, on either outcome.
    const int rows = sws_scale(context, in, inStrides, 0, s.mHeight, out, outStrides);
    sws_freeContext(context);
    return rows > 0;
}

// The swscale peer of a full-size conversion, where the two formats are
// its own and one side is YUV (its RGB to RGB swaps need no check here).
std::optional<Peer> SwscalePeer(int32_t source, int32_t destination, bool matrix)
{
    if (SwscaleFormat(source) == AV_PIX_FMT_NONE || SwscaleFormat(destination) == AV_PIX_FMT_NONE)
        return std::nullopt;
    const bool yuvToRGB = IsYUV(source) && !IsYUV(destination);
    const bool rgbToYUV = !IsYUV(source) && IsYUV(destination);
    const int space = matrix ? SWS_CS_ITU709 : SWS_CS_ITU601;
    // The colour space is captured by value, because the returned Peer outlives this call.
    const PeerRun run = [space](const CImageBufferSpec& s, const CImageBufferSpec& d) { return RunSwscale(s, d, space); };
    if (yuvToRGB)
        return Peer{matrix ? "BT.709 point" : "BT.601 point", matrix ? 3 : 2, run};
    if (rgbToYUV)
        return Peer{matrix ? "BT.709 point" : "BT.601 point", 1, run};
    // Between YUV formats only packed 4:2:2 to 4:2:0 is checked, and only without a matrix. The
    // levels must then match exactly, hence the bound of 0.
    if (IsYUV(source) && IsYUV(destination) && !matrix && source != destination &&
        (destination == k420Planar || destination == k420SemiPlanarUV) && (source == k422YUYV || source == k422UYVY))
        return Peer{"point", 0, run};
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The table.

struct Row {
    std::string what;
    std::string formats;
    std::string levels;
    Difference reference;
    // This and the two peer differences stay unmeasured for rows without such a comparison, such
    // as reduced sizes.
    Difference model;
    std::string libyuvName;
    Difference libyuv;
    std::string swscaleName;
    Difference swscale;
    // The bounds start at 0, which MeasureThroughConvert relies on: it sets none, so its rotations
    // must match exactly.
    int modelBound = 0;
    double modelMeanLow = 0, modelMeanHigh = 0;
    int libyuvBound = 0;
    int swscaleBound = 0;
    std::string failure;  // empty when every bound holds
};

std::vector<uint32_t> LevelWords()
{
    // Word 0, the reference level, has to come first: the loops that use this list store its
    // output and compare the later levels with it.
    std::vector<uint32_t> words{0};
    for (uint32_t word : GetRunnableKernelWords())
        words.push_back(word);
    return words;
}

const char* LevelName(uint32_t word)
{
    static const char* const kNames[] = {"ref", "SSE2", "SSSE3", "AVX2"};
    return kNames[GetKernelLevel(word)];
}

// The sizes a kernel of a registry slot writes from a kWidth x kHeight source.
void SlotSize(int slot, int32_t& width, int32_t& height)
{
    // The slots give 384x96 for 0 and 1, 192x48 for 2, 384x48 for 3 and 192x96 for 4, in step with
    // the names in kSlotSuffixes.
    width = (slot == 2 || slot == 4) ? kWidth / 2 : kWidth;
    height = (slot == 2 || slot == 3) ? kHeight / 2 : kHeight;
}

// The model's bounds by family: largest absolute difference, and the range
// of the signed mean.
void ModelBounds(Row& row, int32_t source, int32_t destination, bool matrix, const std::string& name)
{
    row.modelMeanLow = -0.7;
    row.modelMeanHigh = 0.7;
    // Both YUV or both RGB, so no colour conversion is expected.
    if (IsYUV(source) == IsYUV(destination)) {
        // Repacks, channel swaps and RGB 5-6-5 expansion move levels unchanged;
        // an RGB-to-RGB colour matrix may lose one level to its 2^14 scale.
        row.modelBound = matrix ? 1 : 0;
        return;
    }
    // Every product of the 16-bit matrices is floored: colour conversions
    // run low by up to one level, never high on average.
    row.modelMeanHigh = 0;
    // The value for colour conversions in general; the test of the name below may raise it to 2.
    // Calling rfind with position 0 matches only at the start of the name, so it works as a prefix
    // test.
    row.modelBound = 1;
    // The fixed 4:2:2 planar kernels clear the low bit of their levels.
    if (name.rfind("VU_422Planar_", 0) == 0 && destination != kRGB565 && destination != k422UYVY)
        row.modelBound = 2;
}

std::string FormatPair(int32_t source, int32_t destination)
{
    return std::to_string(source) + "->" + std::to_string(destination);
}

// Runs one kernel at every level on the block picture, then (slot 0) checks
// it against the model and the peers on the block and the patch pictures.
Row MeasureKernel(const std::string& what, ConverterFunction kernel, int32_t source, int32_t destination, int slot,
                  bool matrix, const std::string& name)
{
    Row row;
    row.what = what;
    row.formats = FormatPair(source, destination);
    // Only a YUV side carries a matrix and range; an RGB side gets the plain spec. For a YUV to
    // RGB kernel with a matrix this gives BT.709 here and kRGBSpec for the destination.
    const uint32_t sourceSpec = IsYUV(source) ? (matrix ? kBT709Spec : kFixedSpec) : kRGBSpec;
    const uint32_t destinationSpec = IsYUV(destination) ? (matrix ? kBT709Spec : kFixedSpec) : kRGBSpec;
    // Must outlive every call of run below, since the context receives a pointer obtained from it.
    const CTestMulHighMatrix mulHigh(sourceSpec, source, destination, destinationSpec);
    int32_t outWidth = 0, outHeight = 0;
    SlotSize(slot, outWidth, outHeight);

    // One direct kernel call without the converter front end, so everything the kernel needs has
    // to be put into the context here.
    auto run = [&](const CGuardPagedImage& in, CGuardPagedImage& out) {
        QVKernelContext context;
        context.mSource = &in.GetSpec();
        context.mDest = &out.GetSpec();
        // Kernels with fixed coefficients get no matrix.
        context.mMatrix = matrix ? mulHigh.Get() : nullptr;
        // Aligned to 32 bytes, the width of an AVX2 register. Being static, the buffer is shared
        // by all runs on the thread and keeps what an earlier kernel left in it.
        alignas(32) static thread_local uint8_t scratch[1024];
        context.mWorkArea = scratch;
        // Starts as a failure value, so a kernel that returns without setting a status is caught
        // by the range test after the run.
        context.mStatus = -1;
        kernel(&context);
        return context.mStatus;
    };

    const CImageTraits sourceTraits = MakeTraits(source, kWidth, kHeight, sourceSpec);
    const CImageTraits destinationTraits = MakeTraits(destination, outWidth, outHeight, destinationSpec);
    CGuardPagedImage blocks(sourceTraits, {0, 0});
    FillPicture(blocks, 2, 11);

    std::vector<uint8_t> referenceBytes;
    int32_t referenceStatus = -1;
    for (uint32_t word : LevelWords()) {
        // Each level gets a fresh buffer that is poisoned before the run, so it cannot pass on the
        // output of the level before.
        CGuardPagedImage out(destinationTraits, {0, 0});
        out.Poison();
        int32_t status;
        {
            // The override object lives only inside these braces, around the one kernel call. The
            // kernel pointer is the same each time; what changes between runs is the processor
            // features in force.
            const CNoxCpuFeatureOverride features(word);
            status = run(blocks, out);
        }
        row.levels += std::string(row.levels.empty() ? "" : ",") + LevelName(word);
        // Accepts 0 to 2. Any other status ends the measurement, and the levels listed so far show
        // how far it got.
        if (status < 0 || status > 2) {
            row.failure = std::string("status ") + std::to_string(status) + " at " + LevelName(word);
            return row;
        }
        // Whole planes are gathered rather than pixels, so formats that ReadPixel cannot take
        // apart are compared as well. All levels share the same destination traits, so the byte
        // counts agree.
        std::vector<uint8_t> bytes;
        for (int p = 0; p < GetPlaneCount(destination); ++p)
            bytes.insert(bytes.end(), out.GetPlane(p), out.GetPlane(p) + out.GetPlaneSize(p));
        if (word == 0) {
            referenceBytes = bytes;
            referenceStatus = status;
            // The reference level enters as a single difference of 0 with itself. A machine that
            // runs no other level thus still has a measured row.
            row.reference.measured = true;
            row.reference.count = 1;
            continue;
        }
        // A differing status is noted but does not end the loop, so the bytes of this and the
        // remaining levels are still compared.
        if (status != referenceStatus)
            row.failure = std::string("status differs at ") + LevelName(word);
        Difference d;
        for (size_t i = 0; i < bytes.size(); ++i)
            d.Add(bytes[i], referenceBytes[i]);
        row.reference.Merge(d);
    }
    // Only slot 0 is a plain full-size conversion in which destination pixel (x, y) comes from
    // source pixel (x, y). The model and the peers assume that, so deinterlacing and reducing
    // slots stop at the comparison with the reference level.
    if (slot != 0 || !CanRead(source) || !CanRead(destination))
        return row;

    // The model, on the block picture.
    const CColorSpec yuvSpec(IsYUV(source) ? sourceSpec : destinationSpec);
    const CTestColorModel model(static_cast<int>(yuvSpec.mMatrix), yuvSpec.mFullRange != 0);
    CGuardPagedImage ours(destinationTraits, {0, 0});
    run(blocks, ours);
    row.model = Compare(ours.GetSpec(), outWidth, outHeight, [&](int x, int y) {
        return ModelPixel(blocks.GetSpec(), destination, model, x, y);
    });
    ModelBounds(row, source, destination, matrix, name);

    // The peers, on the patch picture.
    CGuardPagedImage patches(sourceTraits, {0, 0});
    // Patches of 16 pixels leave flat areas wide enough for a peer's chroma filter.
    FillPicture(patches, 16, 23, true);
    CGuardPagedImage oursOnPatches(destinationTraits, {0, 0});
    run(patches, oursOnPatches);
    // Runs the peer on the same patches. When it fails, the difference stays unmeasured, so the
    // callers below set neither name nor bound.
    auto comparePeer = [&](const Peer& peer, Difference& into) {
        CGuardPagedImage theirs(destinationTraits, {0, 0});
        if (!peer.run(patches.GetSpec(), theirs.GetSpec()))
            return false;
        into = Compare(oursOnPatches.GetSpec(), outWidth, outHeight, [&](int x, int y) {
            std::array<int, 3> t = ReadPixel(theirs.GetSpec(), x, y);
            // Clears the low bits that the peer fills by replication. A red of 31 is 255 in its
            // result and 248 in ours, and 255 & 0xF8 is 248 too; for green, 255 & 0xFC is 252.
            if (peer.maskRGB565)
                t = {t[0] & 0xF8, t[1] & 0xFC, t[2] & 0xF8};
            return t;
        }, peer.filtersChroma);
        return true;
    };
    if (!matrix) {
        // The formats are tested before comparePeer in the condition, so a peer runs only for the
        // pair it was written for.
        for (const PeerRow& p : LibyuvPeers())
            if (p.key.source == source && p.key.destination == destination && comparePeer(p.peer, row.libyuv)) {
                row.libyuvName = p.peer.name;
                row.libyuvBound = p.peer.bound;
            }
    }
    if (const std::optional<Peer> peer = SwscalePeer(source, destination, matrix); peer && comparePeer(*peer, row.swscale)) {
        row.swscaleName = peer->name;
        row.swscaleBound = peer->bound;
    }
    return row;
}

// A fallback set through the converter front end (it prepares what the
// resample and rotate units need), at every level, against the reference
// level; rotations also against where each pixel must land.
Row MeasureThroughConvert(const std::string& what, int32_t format, int32_t outWidth, int32_t outHeight,
                          const CImageConversionOptions& options)
{
    // Unlike MeasureKernel, this leaves the choice of kernel to the converter. It compares whole
    // planes between levels in the same way.
    Row row;
    row.what = what;
    row.formats = FormatPair(format, format);
    const CImageTraits sourceTraits = MakeTraits(format, kWidth, kHeight, kFixedSpec);
    const CImageTraits destinationTraits = MakeTraits(format, outWidth, outHeight, kFixedSpec);
    CGuardPagedImage blocks(sourceTraits, {0, 0});
    FillPicture(blocks, 2, 31);
    // One converter serves all levels, so whatever it keeps between calls is carried from one
    // level to the next.
    QVBasicConverter converter{CRelayLoggerPtr()};
    std::vector<uint8_t> referenceBytes;
    for (uint32_t word : LevelWords()) {
        CGuardPagedImage out(destinationTraits, {0, 0});
        double ratio;
        {
            const CNoxCpuFeatureOverride features(word);
            ratio = converter.Convert(blocks.GetSpec(), out.GetSpec(), options);
        }
        row.levels += std::string(row.levels.empty() ? "" : ",") + LevelName(word);
        // Written as a negation so that a NaN ratio counts as failure along with zero and negative
        // ones.
        if (!(ratio > 0)) {
            row.failure = std::string("conversion failed at ") + LevelName(word);
            return row;
        }
        std::vector<uint8_t> bytes;
        for (int p = 0; p < GetPlaneCount(format); ++p)
            bytes.insert(bytes.end(), out.GetPlane(p), out.GetPlane(p) + out.GetPlaneSize(p));
        if (word == 0) {
            referenceBytes = bytes;
            row.reference.measured = true;
            row.reference.count = 1;
        } else {
            Difference d;
            for (size_t i = 0; i < bytes.size(); ++i)
                d.Add(bytes[i], referenceBytes[i]);
            row.reference.Merge(d);
        }
        // Checked at the reference level only. The other levels are compared with it byte by byte,
        // so a difference in them shows up in the reference column.
        if (options.mRotation == kRotation90CW && word == 0) {
            // Destination (H - 1 - y, x) holds source (x, y).
            row.model = Compare(out.GetSpec(), outWidth, outHeight, [&](int x, int y) {
                // The inverse of the turn. Destination (0, 0) reads source (0, 95), so the bottom
                // left corner moves to the top left, and destination (95, 383) reads source (383,
                // 0), the top right corner.
                return ReadPixel(blocks.GetSpec(), y, kHeight - 1 - x);
            });
            CGuardPagedImage theirs(destinationTraits, {0, 0});
            const CImageBufferSpec& s = blocks.GetSpec();
            const CImageBufferSpec& d = theirs.GetSpec();
            // Whatever is not k420Planar is treated as 32-bit RGB. ARGBRotate moves whole pixels,
            // so the order of their bytes does not matter.
            const bool ran = format == k420Planar
                                 ? libyuv::I420Rotate(PLANES3(s), PLANES3(d), kWidth, kHeight, libyuv::kRotate90) == 0
                                 : libyuv::ARGBRotate(PLANE1(s), PLANE1(d), kWidth, kHeight, libyuv::kRotate90) == 0;
            if (ran) {
                row.libyuvName = format == k420Planar ? "I420Rotate" : "ARGBRotate";
                row.libyuv = Compare(out.GetSpec(), outWidth, outHeight,
                                     [&](int x, int y) { return ReadPixel(theirs.GetSpec(), x, y); });
            }
        }
    }
    return row;
}

void CheckBounds(Row& row)
{
    // Keeps the first reason. A status or conversion failure noted during measuring is therefore
    // not replaced by a bound that fails later.
    auto fail = [&](const std::string& why) {
        if (row.failure.empty())
            row.failure = why;
    };
    if (!row.reference.measured)
        fail("not run");
    if (row.reference.maximum != 0)
        fail("differs from the reference level");
    // The maximum and the mean are separate tests: a result can stay within one level everywhere
    // and still fail because it leans to one side.
    if (row.model.measured &&
        (row.model.maximum > row.modelBound || row.model.Mean() < row.modelMeanLow || row.model.Mean() > row.modelMeanHigh))
        fail("beyond the model's bound");
    if (row.libyuv.measured && row.libyuv.maximum > row.libyuvBound)
        fail("beyond libyuv's bound");
    if (row.swscale.measured && row.swscale.maximum > row.swscaleBound)
        fail("beyond swscale's bound");
}

std::string Cell(const Difference& d, const std::string& name = "")
{
    if (!d.measured)
        return "-";
    char text[96];
    std::snprintf(text, sizeof text, "%d/%+.3f", d.maximum, d.Mean());
    return name.empty() ? text : std::string(text) + " " + name;
}

void PrintRow(const Row& row)
{
    // The strings made here are temporaries that live until the whole printf call has finished, so
    // passing their c_str is valid.
    std::printf("%-58s %-7s %-18s %-10s %-15s %-26s %-22s %s\n", row.what.c_str(), row.formats.c_str(),
                row.levels.c_str(), Cell(row.reference).c_str(), Cell(row.model).c_str(),
                Cell(row.libyuv, row.libyuvName).c_str(), Cell(row.swscale, row.swscaleName).c_str(),
                row.failure.empty() ? "ok" : ("FAILED: " + row.failure).c_str());
}

// Indexed by registry slot. Its order must match the sizes in SlotSize.
const char* const kSlotSuffixes[5] = {"", " [deinterlace]", " [one-fourth]", " [half-height]", " [half-width]"};

}  // namespace

int main(int argc, char** argv)
{
    const bool table = argc > 1 && std::strcmp(argv[1], "--table") == 0;
    std::vector<Row> rows;

    for (int index = 0; index < kQVBasicConverterRegistrySize; ++index) {
        const QVBasicConverterSetEntry& entry = QVBasicConverterRegistry[index];
        for (int slot = 0; slot < 5; ++slot) {
            const QVBasicConverterSet& set = entry.mSets[slot];
            ConverterFunction kernel = nullptr;
            // Takes the function at the highest level that has one, and null when the slot is
            // empty. MeasureKernel then runs this one pointer under each of the feature words.
            for (int level = 3; level >= 0 && !kernel; --level)
                kernel = set.mFunctions[level];
            // The Arm kernels cannot run on this processor family.
            if (!kernel || set.mRequirement == kQVRequiresArm)
                continue;
            const std::string what = std::to_string(index) + " " + set.mName + kSlotSuffixes[slot];
            // Bit 0 of the capabilities decides whether the kernel is given a matrix and measured
            // in BT.709, or is taken as a fixed BT.601 one.
            rows.push_back(MeasureKernel(what, kernel, entry.mInputFormat, entry.mOutputFormat, slot,
                                         (entry.mCapabilities & 1) != 0, set.mName));
        }
    }

    // The identity fallback sets, between equal formats.
    const int32_t identityFormats[] = {k420Planar, k420SemiPlanarUV, k422UYVY, kBGRA};
    // Indexed by the fallback number. The first four sets stand for slots 1 to 4 and the last for
    // slot 0, so only the last one is also compared with the model and the peers.
    const int slotOfFallback[5] = {1, 2, 3, 4, 0};
    for (int fallback = kQVFallbackIdentityDeint; fallback <= kQVFallbackIdentity; ++fallback) {
        const QVBasicConverterSet& set = QVBasicConverterFallbackSets[fallback];
        for (int32_t format : identityFormats) {
            ConverterFunction kernel = nullptr;
            for (int level = 3; level >= 0 && !kernel; --level)
                kernel = set.mFunctions[level];
            if (!kernel)
                continue;
            // Equal formats and no matrix mean that the model expects the levels of the source
            // back unchanged.
            rows.push_back(MeasureKernel(std::string("fallback ") + set.mName, kernel, format, format,
                                         slotOfFallback[fallback], false, set.mName));
        }
    }

    // The resample and rotate units, through the front end.
    for (int32_t format : {k420Planar, k420SemiPlanarUV, kBGRA}) {
        CImageConversionOptions options;
        options.mScalingMode = kResampleHigh;
        // The destination is 256x64, so both directions are scaled. No model or peer applies to
        // these rows; the levels only have to agree with the reference level.
        rows.push_back(MeasureThroughConvert(std::string("fallback ") +
                                                 QVBasicConverterFallbackSets[kQVFallbackResample].mName + " H8V8",
                                             format, kWidth * 2 / 3, kHeight * 2 / 3, options));
    }
    for (int32_t format : {k420Planar, kBGRA}) {
        for (int32_t code : {kRotation90CW, kRotation180}) {
            CImageConversionOptions options;
            options.mScalingMode = kScalingNone;
            options.mRotation = code;
            // A quarter turn swaps width and height, so the destination is 96x384. A half turn
            // keeps 384x96 and is compared with the reference level only.
            const bool turns = code == kRotation90CW;
            rows.push_back(MeasureThroughConvert(std::string("fallback ") +
                                                     QVBasicConverterFallbackSets[kQVFallbackRotate].mName + " code " +
                                                     std::to_string(code),
                                                 format, turns ? kHeight : kWidth, turns ? kWidth : kHeight, options));
        }
    }

    int failures = 0;
    // All rows are checked before any is printed, because CheckBounds fills in the failure text
    // that decides which rows appear without --table.
    for (Row& row : rows) {
        CheckBounds(row);
        failures += row.failure.empty() ? 0 : 1;
    }
    if (table)
        std::printf("%-58s %-7s %-18s %-10s %-15s %-26s %-22s %s\n", "kernel", "formats", "levels", "reference",
                    "model", "libyuv", "swscale", "verdict");
    for (const Row& row : rows)
        if (table || !row.failure.empty())
            PrintRow(row);
    // Printed with or without failures.
    std::printf("%zu kernels measured, %d beyond their bounds (max/signed mean, ours less theirs)\n", rows.size(),
                failures);
    return failures ? 1 : 0;
}
