// Runs one conversion of the CPU converter with everything taken from the
// input: both formats, sizes, row padding, plane start offsets, alignment
// bits, flags, geometry modes of either side, colour specs, overscan, and
// every conversion option (crops, field dropping, scaling mode, border fill,
// colour adjustment, rotation, approximation flags), in every combination.
//
// Source and destination lie in guard-paged planes (an access past a plane
// faults). The destination starts poisoned; afterwards every byte outside
// what the conversion may write must still hold the poison: outside the
// target rectangle the search placed, or, when the border was painted,
// outside the destination picture; nothing at all when no kernel was found.
// The source must come back unchanged.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/CImageConversionOptions.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/imageconversion/converter/QVBasicConverterSearch.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"

namespace {

// Reads the input front to back; past its end every value is 0.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    // Multi-byte values are little-endian; each read is its own statement, so
    // that the bytes are taken in order.
    uint16_t Word()
    {
        const uint8_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    uint32_t Long()
    {
        const uint32_t low = Word();
        return low | (static_cast<uint32_t>(Word()) << 16);
    }
    // Mostly small values in steps of a quarter, sometimes the extremes.
    double Coordinate()
    {
        static const double kSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(), -1e12, 1e12, -0.5, 1e-300};
        const uint8_t kind = Byte();
        if (kind >= 248)
            return kSpecial[kind % (sizeof kSpecial / sizeof kSpecial[0])];
        return static_cast<int16_t>(Word()) / 4.0 * ((kind & 1) ? 1 : 0.125);
    }
    CImageRect Rect() { return {Coordinate(), Coordinate(), Coordinate(), Coordinate()}; }
    double Adjustment()
    {
        const uint8_t kind = Byte();
        if (kind >= 250)
            return kind == 255 ? std::numeric_limits<double>::quiet_NaN() : (kind - 252.0) * 10;
        return (kind - 125) / 100.0;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

// Every format with planes: the ones the registry serves and the ones it
// must refuse.
constexpr int32_t kFormats[] = {k420Planar,
                                k422Planar,
                                k444Planar,
                                k422UYVY,
                                kRGB24,
                                kARGB,
                                kBGRA,
                                kRGBA,
                                kRGB565,
                                k444Interleaved,
                                kRGB24Planar,
                                k420SemiPlanarUV,
                                k420SemiPlanarVU,
                                k420SemiPlanarUVTiled64x32Swizzled,
                                k420SemiPlanarUVTiled64x16,
                                k422YUYV,
                                k420SemiPlanarUV16,
                                kRGBA64,
                                kLuma8};

constexpr uint32_t kColorSpecs[] = {0x02020205, 0x01010105, 0x82020205, 0x81010105, 0x09090905, 0x06060605,
                                    0x04040405, 0x07070705, 0xFFFFFF7F, 0};

int32_t Format(Reader& in) { return kFormats[in.Byte() % (sizeof kFormats / sizeof kFormats[0])]; }

uint32_t ColorSpec(Reader& in)
{
    const uint8_t pick = in.Byte();
    return pick < 240 ? kColorSpecs[pick % (sizeof kColorSpecs / sizeof kColorSpecs[0])] : in.Long();
}

struct Side {
    CImageTraits traits;
    CGuardPagedImage::Options options;
};

// One buffer's traits and placement. Sizes stay small enough for many runs a
// second; the planes are sized from the traits, so any traits that size a
// plane larger than the budget are refused before mapping.
Side ReadSide(Reader& in)
{
    Side side;
    CImageTraits& t = side.traits;
    t.mFormat = {Format(in), kComponentOrderNormal};
    const uint8_t orderPick = in.Byte();
    if (orderPick >= 224)
        t.mFormat.mComponentOrder = orderPick & 1 ? 0x0213 : static_cast<uint32_t>(in.Word());
    t.mWidth = static_cast<int32_t>(in.Word() % 520);
    if (in.Byte() == 255)
        t.mWidth -= 4;
    t.mHeight = static_cast<int32_t>(in.Word() % 300);
    if (in.Byte() == 255)
        t.mHeight -= 4;
    const uint8_t ratio = in.Byte();
    t.mPixelAspectRatio = ratio == 0 ? 0 : ratio >= 250 ? std::numeric_limits<double>::quiet_NaN() : ratio / 100.0;
    t.mFlags = in.Byte() & 7u;
    t.mFlags |= static_cast<uint32_t>(in.Word()) << kImageFlagAlphaShift;
    t.mAlignmentBits = in.Byte() % 9u;
    t.mAlignmentBits |= (in.Byte() % 8u) << 16;
    if (in.Byte() >= 200) {
        for (int p = 0; p < 4; ++p) {
            if (in.Byte() >= 128)
                t.mPlaneAllocWidth[p] = in.Word() % 600;
            if (in.Byte() >= 128)
                t.mPlaneAllocHeight[p] = in.Word() % 340;
        }
    }
    t.mGeometry.mGeometryMode = in.Byte() % 6;
    t.mGeometry.mVerticallyFlipped = in.Byte() & 1;
    if (in.Byte() >= 192)
        t.mGeometry.mOverscan = in.Rect();
    if (in.Byte() >= 240) {
        t.mGeometry.mForcedAllocWidth = in.Word() % 600;
        t.mGeometry.mForcedAllocHeight = in.Word() % 340;
    }
    t.mGeometry.mColorSpec = CColorSpec(ColorSpec(in));
    const uint8_t offset = in.Byte();
    side.options.mStartOffsetMod16 = offset >= 128 ? 0 : static_cast<int>(offset % 17) - 1;
    if (in.Byte() >= 192)
        side.options.mRowPadding = in.Byte() % 48;
    return side;
}

CImageConversionOptions ReadOptions(Reader& in)
{
    CImageConversionOptions o;
    if (in.Byte() >= 128)
        o.mOverscanRect = in.Rect();
    if (in.Byte() >= 96)
        o.mDestRect = in.Rect();
    o.mDropField = in.Byte() % 5;
    o.mOverscanMode = in.Byte() % 5;
    o.mBorderFill = in.Byte() % 4;
    o.mScalingMode = in.Byte() % 25;
    if (in.Byte() >= 192) {
        o.mBrightness = in.Adjustment();
        o.mContrast = in.Adjustment();
        o.mSaturation = in.Adjustment();
    }
    o.mRotation = in.Byte() % 9;
    o.mApproximation = in.Byte() % 8;
    return o;
}

// The byte budget of one plane, and of a buffer: the fixture maps each plane
// of the traits' own size.
constexpr uint64_t kPlaneBudget = 8u << 20;

bool WithinBudget(const CImageTraits& traits)
{
    const int planes = GetPlaneCount(traits.mFormat.mPixelFormat);
    if (planes <= 0 || traits.mWidth < 0 || traits.mHeight < 0)
        return false;
    for (int p = 0; p < planes; ++p)
        if (traits.GetPlaneByteSize(p) < 0 || static_cast<uint64_t>(traits.GetPlaneByteSize(p)) > kPlaneBudget)
            return false;
    return true;
}

uint64_t Fingerprint(const CGuardPagedImage& image, int planes)
{
    uint64_t h = 1469598103934665603ull;
    for (int p = 0; p < planes; ++p)
        for (size_t i = 0; i < image.GetPlaneSize(p); ++i)
            h = (h ^ image.GetPlane(p)[i]) * 1099511628211ull;
    return h;
}

// The rectangle a kernel may write: the target the search placed.
//
// A tiled 64x16 plane is checked by where its tiles put each byte (see
// LostPoison), so its reach is the target itself. A 64x32 swizzled plane
// holds each tile-row pair of 64 luma rows in as many linear rows, the
// tiles side by side and swizzled: a target there reaches every byte of the
// linear rows of the pairs it touches.
CImageRect KernelReach(const CImageBufferSpec& destination, const CImageRect& target)
{
    if (destination.mFormat.mPixelFormat == k420SemiPlanarUVTiled64x32Swizzled)
        return {0, std::floor(target.mTop / 64) * 64, static_cast<double>(destination.GetPlaneRowBytes(0)),
                std::ceil(target.mBottom / 64) * 64};
    return target;
}

// The bytes outside what may change, read in the destination's own layout:
// a tiled 64x16 plane keeps a row of 64 bytes by 16 rows tiles in each 16
// of its linear rows (the tiles side by side), so a pixel (x, y) lies at
// 16 (y / 16) P + 1024 (x / 64) + 64 (y mod 16) + x mod 64, far from its
// linear position.
std::string LostPoison(const CGuardPagedImage& image, const CImageRect& allowed)
{
    if (image.GetSpec().mFormat.mPixelFormat == k420SemiPlanarUVTiled64x16)
        return image.DescribeLostPoisonInTiles64x16(allowed);
    return image.DescribeLostPoison(allowed);
}

std::string DescribeTraits(const CImageTraits& t)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "format %d order %04x %dx%d ratio %g flags %08x alignment %08x alloc %d,%d,%d geometry %d "
                  "overscan %g %g %g %g",
                  t.mFormat.mPixelFormat, t.mFormat.mComponentOrder, t.mWidth, t.mHeight, t.mPixelAspectRatio, t.mFlags,
                  t.mAlignmentBits, t.mPlaneAllocWidth[0], t.mPlaneAllocWidth[1], t.mGeometry.mForcedAllocWidth,
                  t.mGeometry.mGeometryMode, t.mGeometry.mOverscan.mLeft, t.mGeometry.mOverscan.mTop,
                  t.mGeometry.mOverscan.mRight, t.mGeometry.mOverscan.mBottom);
    return text;
}

// What ran, for the failure message.
std::string DescribeRun(const CImageTraits& source, const CImageTraits& destination,
                        const CImageConversionOptions& o, const QVBasicConverterSearch& search,
                        const CImageRect& target, double ratio)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "\n  source %s\n  destination %s\n  options scaling %d drop %d overscan mode %d border %d "
                  "rotation %d dest rect %g %g %g %g\n  kernel %s, mode %d, target %g %g %g %g, answer %g",
                  DescribeTraits(source).c_str(), DescribeTraits(destination).c_str(), o.mScalingMode, o.mDropField,
                  o.mOverscanMode, o.mBorderFill, o.mRotation, o.mDestRect.mLeft, o.mDestRect.mTop, o.mDestRect.mRight,
                  o.mDestRect.mBottom, search.mFound && search.mSet.mName ? search.mSet.mName : "none",
                  search.mScalingMode, target.mLeft, target.mTop, target.mRight, target.mBottom, ratio);
    return text;
}

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "image_conversion_fuzzer: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    Side source = ReadSide(in);
    Side destination = ReadSide(in);
    // A decoder's overscan margins describe what a decoder delivered: only
    // sources carry them.
    destination.traits.mFlags &= ~kImageFlagDecoderOverscan;
    CImageConversionOptions options = ReadOptions(in);
    if (!WithinBudget(source.traits) || !WithinBudget(destination.traits))
        return 0;

    CGuardPagedImage sourceImage(source.traits, source.options);
    CGuardPagedImage destinationImage(destination.traits, destination.options);
    sourceImage.FillRandom(static_cast<uint32_t>(size));
    destinationImage.Poison();
    const int sourcePlanes = GetPlaneCount(source.traits.mFormat.mPixelFormat);
    const uint64_t sourceBefore = Fingerprint(sourceImage, sourcePlanes);

    // The search as the conversion runs it, for the target it places.
    CImageRect target{};
    const QVBasicConverterSearch search(sourceImage.GetSpec(), destinationImage.GetSpec(), options, CRelayLoggerPtr(),
                                        true, &target);

    QVBasicConverter converter{CRelayLoggerPtr()};
    const double ratio = converter.Convert(sourceImage.GetSpec(), destinationImage.GetSpec(), options);

    if (Fingerprint(sourceImage, sourcePlanes) != sourceBefore)
        Fail("the source changed",
             DescribeRun(sourceImage.GetSpec(), destinationImage.GetSpec(), options, search, target, ratio));
    std::string lost;
    if (ratio > 0 && options.mBorderFill != 0) {
        const CImageBufferSpec& d = destinationImage.GetSpec();
        lost = LostPoison(destinationImage, CImageRect{0, 0, static_cast<double>(d.GetEffectiveWidth()),
                                                       static_cast<double>(d.GetEffectiveHeight())});
    } else if (search.mFound) {
        lost = LostPoison(destinationImage, KernelReach(destinationImage.GetSpec(), target));
    } else {
        lost = destinationImage.DescribeLostPoison();
    }
    if (!lost.empty())
        Fail("bytes written outside the destination's target",
             lost + DescribeRun(sourceImage.GetSpec(), destinationImage.GetSpec(), options, search, target, ratio));
    if (!(ratio >= 0))
        Fail("the answer is neither a ratio nor 0", std::to_string(ratio));
    return 0;
}
