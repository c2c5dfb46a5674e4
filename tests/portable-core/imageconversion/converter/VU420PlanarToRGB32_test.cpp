// The 4:2:0 planar to 32-bit RGB kernels through the converter: every
// variant the machine runs against the scalar reference in guard-paged
// buffers, and the behaviours of the family.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/imageconversion/converter/testing/QVConverterTesting.h"
#include "portable-core/imageconversion/kernels/Rows420ToRGB32.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"
#include "tests/support/imageconversion/RunnableKernelWords.h"

namespace {

constexpr uint32_t kOpaque = 0xFFFFu << kImageFlagAlphaShift;

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height, uint32_t flags = 0)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    traits.mFlags = flags;
    return traits;
}

// The feature words that select each variant the machine runs, the
// reference (word 0) first.
std::vector<uint32_t> VariantWords()
{
    std::vector<uint32_t> words{0};
    for (uint32_t word : GetRunnableKernelWords())
        words.push_back(word);
    return words;
}

struct VariantCase {
    const char* what;
    int32_t width, height;
    int32_t mode;
    int sourceOffset, sourcePadding;  // plane start modulo 16 (-1: ends at the guard), extra row pixels
    int destinationOffset, destinationPadding;
    CImageRect overscan;               // applied through the options when not all 0
    CImageRect destinationRect;        // placement in a larger destination when not empty
    int32_t destinationWidth, destinationHeight;  // 0: the mode's size
};

// The destination a halved picture fits (half the region, rounded up), and
// what the kernel writes of it (half the region rounded down: an odd last
// column or row has no partner).
int32_t HalfUp(int32_t value) { return (value + 1) / 2; }
int32_t Half(int32_t value) { return value / 2; }

// Destination pixels the conversion writes, from the aligned target origin.
CImageRect ExpectedTarget(const VariantCase& c, int32_t regionWidth, int32_t regionHeight)
{
    const bool halfWidth = c.mode == kScalingHalfWidth || c.mode == kScalingOneFourth;
    const bool halfHeight = c.mode == kScalingOneFourth;
    const double width = halfWidth ? Half(regionWidth) : regionWidth;
    const double height = halfHeight ? Half(regionHeight) : regionHeight;
    const double left = static_cast<double>(static_cast<int>(c.destinationRect.mLeft) & ~15);
    const double top = c.destinationRect.mTop;
    return {left, top, left + width, top + height};
}

// One table of cases, each converted by every variant into every 32-bit
// order: the bytes equal the reference's, and no byte outside the target
// (nor before or after a plane) loses its poison.
TEST(VU420PlanarToRGB32, EveryVariantEqualsTheReference)
{
    const VariantCase cases[] = {
        {"aligned 1080p", 1920, 1080, kScalingNone, 0, 0, 0, 0, {}, {}, 0, 0},
        {"odd size, planes ending at their guard", 333, 37, kScalingNone, -1, 0, -1, 0, {}, {}, 0, 0},
        {"starts 1 byte off", 97, 20, kScalingNone, 1, 0, 1, 0, {}, {}, 0, 0},
        {"starts 7 and 15 bytes off", 130, 9, kScalingNone, 7, 0, 15, 0, {}, {}, 0, 0},
        {"padded strides", 100, 30, kScalingNone, 3, 13, 9, 5, {}, {}, 0, 0},
        {"narrower than a block", 13, 5, kScalingNone, 5, 0, 2, 0, {}, {}, 0, 0},
        {"one column, one row", 1, 1, kScalingNone, -1, 0, -1, 0, {}, {}, 0, 0},
        {"overscan crop off the pair grid", 120, 40, kScalingNone, 0, 0, 4, 0, {9, 3, 6, 4}, {}, 0, 0},
        {"placed into a larger destination", 90, 21, kScalingNone, 11, 0, 0, 3, {}, {37, 5, 37 + 90, 5 + 21}, 200,
         40},
        {"deinterlaced, odd height", 131, 23, kScalingDeinterlace, 6, 2, 3, 0, {}, {}, 0, 0},
        {"half width, odd width", 141, 18, kScalingHalfWidth, 2, 1, 14, 0, {}, {}, 0, 0},
        {"one fourth, odd size", 203, 41, kScalingOneFourth, 9, 4, 5, 7, {}, {}, 0, 0},
        {"one fourth with a crop", 160, 64, kScalingOneFourth, 0, 0, 0, 0, {17, 5, 2, 8}, {}, 0, 0},
    };
    QVBasicConverter converter{CRelayLoggerPtr()};
    const std::vector<uint32_t> words = VariantWords();
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.what);
        CImageTraits sourceTraits = MakeTraits(k420Planar, c.width, c.height, 0xAB12u << kImageFlagAlphaShift);
        sourceTraits.mAlignmentBits = 1;  // room for the last chroma sample of odd sizes
        CGuardPagedImage source(sourceTraits, {c.sourceOffset, c.sourcePadding});
        source.FillRandom(static_cast<uint32_t>(c.width * 131 + c.height));

        CImageConversionOptions options;
        options.mScalingMode = c.mode;
        options.mDestRect = c.destinationRect;
        if (!(c.overscan == CImageRect{})) {
            options.mOverscanMode = kOverscanOverride;
            options.mOverscanRect = c.overscan;
        }
        const int32_t regionWidth = static_cast<int32_t>(c.width - c.overscan.mLeft - c.overscan.mRight);
        const int32_t regionHeight = static_cast<int32_t>(c.height - c.overscan.mTop - c.overscan.mBottom);
        const bool halves = c.mode == kScalingHalfWidth || c.mode == kScalingOneFourth;
        const int32_t destinationWidth = c.destinationWidth ? c.destinationWidth
                                                            : (halves ? HalfUp(regionWidth) : regionWidth);
        const int32_t destinationHeight = c.destinationHeight   ? c.destinationHeight
                                          : c.mode == kScalingOneFourth ? HalfUp(regionHeight)
                                                                        : regionHeight;
        const CImageRect target = ExpectedTarget(c, regionWidth, regionHeight);

        for (int32_t format : {kARGB, kBGRA, kRGBA}) {
            std::vector<std::vector<uint8_t>> results;
            for (uint32_t word : words) {
                CGuardPagedImage destination(MakeTraits(format, destinationWidth, destinationHeight),
                                             {c.destinationOffset, c.destinationPadding});
                {
                    const CNoxCpuFeatureOverride features(word);
                    ASSERT_GT(converter.Convert(source.GetSpec(), destination.GetSpec(), options), 0)
                        << GetRows420ToRGB32VariantName(word);
                }
                ASSERT_EQ(destination.DescribeLostPoison(target), "") << GetRows420ToRGB32VariantName(word);
                const uint8_t* plane = destination.GetPlane(0);
                results.emplace_back(plane, plane + destination.GetPlaneSize(0));
            }
            for (size_t i = 1; i < results.size(); ++i)
                EXPECT_TRUE(results[i] == results[0])
                    << GetRows420ToRGB32VariantName(words[i]) << " differs from the reference, format " << format;
            // Every pixel of the target was written.
            const std::vector<uint8_t>& reference = results[0];
            const int64_t stride = MakeTraits(format, destinationWidth, destinationHeight).GetPlaneRowBytes(0) +
                                   4 * c.destinationPadding;
            int untouched = 0;
            for (int y = static_cast<int>(target.mTop); y < target.mBottom; ++y)
                for (int x = static_cast<int>(target.mLeft); x < target.mRight; ++x) {
                    const uint8_t* pixel = &reference[y * stride + 4 * x];
                    // The alpha byte is 171, never the poison.
                    const int alpha = format == kARGB ? pixel[0] : pixel[3];
                    untouched += alpha != 171;
                }
            EXPECT_EQ(untouched, 0) << "format " << format;
        }
    }
}

class VU420PlanarToRGB32Values : public ::testing::Test {
protected:
    // A 4:2:0 source of constant chroma whose luma rows come from a function.
    template <class LumaOf>
    void MakeSource(int32_t width, int32_t height, LumaOf luma, uint8_t u = 128, uint8_t v = 128,
                    uint32_t flags = kOpaque)
    {
        CImageTraits traits = MakeTraits(k420Planar, width, height, flags);
        traits.mAlignmentBits = 1;
        mSource = std::make_unique<CGuardPagedImage>(traits);
        const CImageBufferSpec& spec = mSource->GetSpec();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                spec.mPlanes[0][y * spec.GetPlaneRowBytes(0) + x] = luma(x, y);
        std::memset(spec.mPlanes[1], u, mSource->GetPlaneSize(1));
        std::memset(spec.mPlanes[2], v, mSource->GetPlaneSize(2));
    }

    double Convert(int32_t format, int32_t width, int32_t height, int32_t mode)
    {
        mDestination = std::make_unique<CGuardPagedImage>(MakeTraits(format, width, height));
        CImageConversionOptions options;
        options.mScalingMode = mode;
        return mConverter.Convert(mSource->GetSpec(), mDestination->GetSpec(), options);
    }

    // B, G, R, A of a BGRA destination pixel.
    std::vector<uint8_t> Pixel(int x, int y) const
    {
        const uint8_t* p = mDestination->GetPlane(0) + y * mDestination->GetSpec().GetPlaneRowBytes(0) + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<CGuardPagedImage> mSource;
    std::unique_ptr<CGuardPagedImage> mDestination;
    QVBasicConverter mConverter{CRelayLoggerPtr()};
};

// A 40-column, 7-row region is converted whole at full size: the columns
// after the last block and the odd last row included. At one fourth the odd
// last row has no partner: the target is 20 x 3, and the destination's
// fourth row is left alone.
TEST_F(VU420PlanarToRGB32Values, LastColumnsAndOddLastRowAreConverted)
{
    MakeSource(40, 7, [](int, int) { return 235; });
    ASSERT_EQ(Convert(kBGRA, 40, 7, kScalingNone), 1.0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(Pixel(x, y), (std::vector<uint8_t>{254, 254, 254, 255})) << x << "," << y;
    ASSERT_EQ(Convert(kBGRA, 20, 4, kScalingOneFourth), 1.0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(Pixel(x, y), (std::vector<uint8_t>{254, 254, 254, 255})) << x << "," << y;
    EXPECT_EQ(mDestination->DescribeLostPoison({0, 0, 20, 3}), "");
}

TEST_F(VU420PlanarToRGB32Values, DeinterlacingBlendsEachRowPair)
{
    MakeSource(32, 4, [](int, int y) { return y == 1 ? 16 : 235; });
    ASSERT_EQ(Convert(kBGRA, 32, 4, kScalingDeinterlace), 1.0);
    EXPECT_EQ(Pixel(5, 0), (std::vector<uint8_t>{124, 124, 124, 255}));
    EXPECT_EQ(Pixel(5, 1), (std::vector<uint8_t>{124, 124, 124, 255}));
    EXPECT_EQ(Pixel(31, 2), (std::vector<uint8_t>{252, 252, 252, 255}));
    EXPECT_EQ(Pixel(31, 3), (std::vector<uint8_t>{252, 252, 252, 255}));
}

TEST_F(VU420PlanarToRGB32Values, HalfWidthAveragesPairsAndHalvesTheRatio)
{
    MakeSource(64, 2, [](int x, int) { return x % 2 ? 201 : 200; });
    ASSERT_EQ(Convert(kBGRA, 32, 2, kScalingHalfWidth), 0.5);
    MakeSource(64, 2, [](int, int) { return 201; });
    CGuardPagedImage expected(MakeTraits(kBGRA, 64, 2));
    QVBasicConverter(CRelayLoggerPtr()).Convert(mSource->GetSpec(), expected.GetSpec());
    for (int x = 0; x < 32; ++x)
        ASSERT_EQ(std::memcmp(mDestination->GetPlane(0) + 4 * x, expected.GetPlane(0), 4), 0) << x;
}

TEST_F(VU420PlanarToRGB32Values, ComponentOrderAndAlpha)
{
    struct Case {
        int32_t format;
        uint32_t flags;
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {kBGRA, kOpaque, {0, 0, 254, 255}},
        {kARGB, kOpaque, {255, 254, 0, 0}},
        {kRGBA, kOpaque, {254, 0, 0, 255}},
        {kBGRA, 0xAB00u << kImageFlagAlphaShift, {0, 0, 254, 171}},
        {kBGRA, 0xABFFu << kImageFlagAlphaShift, {0, 0, 254, 171}},
        // Traits without an alpha level (engine buffers) give opaque pixels.
        {kBGRA, 0, {0, 0, 254, 255}},
    };
    for (const Case& c : cases) {
        MakeSource(18, 2, [](int, int) { return 81; }, 90, 240, c.flags);
        ASSERT_EQ(Convert(c.format, 18, 2, kScalingNone), 1.0);
        for (int x : {0, 17})
            EXPECT_EQ(std::memcmp(mDestination->GetPlane(0) + 4 * x, c.bytes, 4), 0)
                << "format " << c.format << " flags " << c.flags << " column " << x;
    }
}

// The region starts at its own chroma pair, and each chroma plane is read by
// its own stride.
TEST_F(VU420PlanarToRGB32Values, RegionOriginAndPerPlaneStrides)
{
    CImageTraits traits = MakeTraits(k420Planar, 64, 8, kOpaque);
    traits.mPlaneAllocWidth[1] = 128;  // Cb rows of 64 bytes
    traits.mPlaneAllocWidth[2] = 96;   // Cr rows of 48 bytes
    CGuardPagedImage source(traits);
    const CImageBufferSpec& spec = source.GetSpec();
    std::memset(spec.mPlanes[0], 81, source.GetPlaneSize(0));
    std::memset(spec.mPlanes[1], 128, source.GetPlaneSize(1));
    std::memset(spec.mPlanes[2], 128, source.GetPlaneSize(2));
    // Red chroma in chroma row 1 from column 9: picture row 2 (and 3), from
    // column 18.
    for (int x = 9; x < 32; ++x) {
        spec.mPlanes[1][1 * 64 + x] = 90;
        spec.mPlanes[2][1 * 48 + x] = 240;
    }
    CImageConversionOptions options;
    options.mScalingMode = kScalingNone;
    options.mOverscanMode = kOverscanOverride;
    options.mOverscanRect = {18, 2, 6, 2};
    CGuardPagedImage destination(MakeTraits(kBGRA, 40, 4));
    ASSERT_EQ(mConverter.Convert(spec, destination.GetSpec(), options), 1.0);
    const uint8_t red[4] = {0, 0, 254, 255};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(std::memcmp(destination.GetPlane(0) + y * 160 + 4 * x, red, 4), 0) << x << "," << y;
    // Row pair 1 reads chroma row 2, which is grey.
    EXPECT_NE(std::memcmp(destination.GetPlane(0) + 2 * 160, red, 4), 0);
}

}  // namespace
