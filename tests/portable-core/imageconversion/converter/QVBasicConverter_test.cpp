#include "portable-core/imageconversion/converter/QVBasicConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"
#include "portable-core/imageconversion/TSpeccedConstant.h"
#include "portable-core/imageconversion/converter/QVBasicConverterSearch.h"
#include "portable-core/imageconversion/converter/testing/QVConverterTesting.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"
#include "tests/support/imageconversion/TiledLayoutReference.h"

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

CImageConversionOptions Scaling(int32_t mode)
{
    CImageConversionOptions options;
    options.mScalingMode = mode;
    return options;
}

class QVBasicConverterTest : public ::testing::Test {
protected:
    void SetUp() override { QVResetFirstUseLogForTesting(); }

    // The level-5 lines logged so far.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const CCapturingRelayLogger::Line& line : mCapture->GetLines())
            if (line.level == 5)
                errors.push_back(line.text);
        return errors;
    }

    CCountedPtr<CCapturingRelayLogger> mCapture{new CCapturingRelayLogger};
    QVBasicConverter mConverter{CRelayLoggerPtr(mCapture.get())};
};

// Every refusal answers 0, touches no byte of either buffer, and (where the
// traits show it) CanConvert refuses it too. Bad input logs one line; a
// conversion that no kernel serves is refused silently.
TEST_F(QVBasicConverterTest, BadInputIsRefusedWithOneLine)
{
    struct Case {
        CImageTraits source;
        CImageTraits destination;
        CImageConversionOptions options;
        int nullPlane;   // source plane to leave out, or -1
        bool traitsShowIt;
        const char* line;  // null: no kernel, no line
    };
    CImageTraits narrowLuma = MakeTraits(k420Planar, 64, 32);
    narrowLuma.mPlaneAllocWidth[0] = 48;
    CImageTraits shortChroma = MakeTraits(k420Planar, 64, 33);
    for (int32_t& rows : shortChroma.mPlaneAllocHeight)
        rows = 33;
    CImageTraits narrowDestination = MakeTraits(kBGRA, 64, 32);
    narrowDestination.mPlaneAllocWidth[0] = 60;
    // Rows of 56 pixels in a 64-pixel picture: a 48-pixel target at x = 16
    // fits the row length but would run into the next row.
    CImageTraits shortRows = MakeTraits(kBGRA, 64, 32);
    shortRows.mPlaneAllocWidth[0] = 56;
    CImageConversionOptions rightHalf = Scaling(kScalingNone);
    rightHalf.mDestRect = {16, 0, 64, 32};
    CImageConversionOptions leftOfThePlane = Scaling(kScalingNone);
    leftOfThePlane.mOverscanMode = kOverscanOverride;
    leftOfThePlane.mOverscanRect = {-16, 0, 0, 0};
    // Rows without spare ones, and a picture from column 1 that ends one
    // column past the row: the rotate unit reads it from column 1, so its
    // last row would end past the plane.
    CImageTraits exactRows = MakeTraits(k420Planar, 18, 8);
    for (int32_t& rows : exactRows.mPlaneAllocHeight)
        rows = 8;
    CImageConversionOptions flipPastTheRow = Scaling(kScalingNone);
    flipPastTheRow.mRotation = kRotationVertical;
    flipPastTheRow.mOverscanMode = kOverscanOverride;
    flipPastTheRow.mOverscanRect = {1, 0, -1, 0};
    const Case cases[] = {
        {MakeTraits(kAnyFormat, 64, 32), MakeTraits(kBGRA, 64, 32), {}, -1, true,
         "Source format <AnyFormat> has no planes."},
        {MakeTraits(k420Planar, 64, 32), MakeTraits(kInvalidFormat, 64, 32), {}, -1, true,
         "Destination format <InvalidFormat> has no planes."},
        {MakeTraits(k420Planar, 0, 32), MakeTraits(kBGRA, 64, 32), {}, -1, true, "Source size 0x32 is empty."},
        {MakeTraits(k420Planar, 64, 32), MakeTraits(kBGRA, 64, -2), {}, -1, true, "Destination size 64x-2 is empty."},
        {MakeTraits(k420Planar, 64, 32), MakeTraits(kBGRA, 64, 32), {}, 1, false,
         "Source has a null buffer pointer for plane 1!"},
        {MakeTraits(k422Planar, 64, 32), MakeTraits(kARGB, 32, 32), Scaling(kScalingHalfWidth), -1, true, nullptr},
        {MakeTraits(k420Planar, 1920, 1080), MakeTraits(kBGRA, 1280, 720), Scaling(kScalingNone), -1, true,
         "Converter can't fit 1920x1080 into a 1280x720 buffer as per the given scaling options."},
        {narrowLuma, MakeTraits(kBGRA, 64, 32), {}, -1, true,
         "Source region 64x32 at (0, 0) does not fit plane 0 of the source."},
        {MakeTraits(k420Planar, 33, 32), MakeTraits(kBGRA, 33, 32), {}, -1, true,
         "Source region 33x32 at (0, 0) does not fit plane 1 of the source."},
        {shortChroma, MakeTraits(kBGRA, 64, 33), {}, -1, true,
         "Source region 64x33 at (0, 0) does not fit plane 1 of the source."},
        {MakeTraits(k420Planar, 64, 32), narrowDestination, {}, -1, true,
         "Destination target 64x32 at (0, 0) does not fit plane 0 of the destination."},
        {MakeTraits(k420Planar, 48, 32), shortRows, rightHalf, -1, true,
         "Destination target 48x32 at (16, 0) does not fit plane 0 of the destination."},
        {MakeTraits(k420Planar, 64, 32), MakeTraits(kBGRA, 80, 32), leftOfThePlane, -1, true,
         "Source region 80x32 at (-16, 0) does not fit plane 0 of the source."},
        {exactRows, MakeTraits(k420Planar, 18, 8), flipPastTheRow, -1, true,
         "Source region 18x8 at (1, 0) does not fit plane 0 of the source."},
        // Tiled planes hold tiles, not rows: no row copy serves them.
        {MakeTraits(k420SemiPlanarUVTiled64x16, 128, 32), MakeTraits(k420SemiPlanarUVTiled64x16, 256, 32),
         Scaling(kScalingNone), -1, true, nullptr},
        {MakeTraits(k420SemiPlanarUVTiled64x16, 128, 32), MakeTraits(k420SemiPlanarUVTiled64x16, 128, 16),
         Scaling(kScalingHalfHeight), -1, true, nullptr},
        {MakeTraits(k420SemiPlanarUVTiled64x32Swizzled, 128, 64),
         MakeTraits(k420SemiPlanarUVTiled64x32Swizzled, 128, 64), Scaling(kScalingNone), -1, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "no kernel");
        mCapture->Clear();
        std::unique_ptr<CGuardPagedImage> source;
        std::unique_ptr<CGuardPagedImage> destination;
        CImageBufferSpec sourceSpec;
        CImageBufferSpec destinationSpec;
        static_cast<CImageTraits&>(sourceSpec) = c.source;
        static_cast<CImageTraits&>(destinationSpec) = c.destination;
        if (GetPlaneCount(c.source.mFormat.mPixelFormat) > 0 && c.source.mWidth > 0) {
            source = std::make_unique<CGuardPagedImage>(c.source);
            sourceSpec = source->GetSpec();
        }
        if (GetPlaneCount(c.destination.mFormat.mPixelFormat) > 0 && c.destination.mHeight > 0) {
            destination = std::make_unique<CGuardPagedImage>(c.destination);
            destinationSpec = destination->GetSpec();
        }
        if (c.nullPlane >= 0)
            sourceSpec.mPlanes[c.nullPlane] = nullptr;
        EXPECT_EQ(mConverter.Convert(sourceSpec, destinationSpec, c.options), 0.0);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_EQ(errors[0], c.line);
        }
        if (source) {
            EXPECT_EQ(source->DescribeLostPoison(), "");
        }
        if (destination) {
            EXPECT_EQ(destination->DescribeLostPoison(), "");
        }
        if (c.traitsShowIt) {
            mCapture->Clear();
            EXPECT_FALSE(mConverter.CanConvert(c.source, c.destination, c.options));
            EXPECT_TRUE(mCapture->GetLines().empty());
        }
    }
}

TEST_F(QVBasicConverterTest, CanConvertAnswersFromTraitsAlone)
{
    EXPECT_TRUE(mConverter.CanConvert(MakeTraits(k420Planar, 1920, 1080), MakeTraits(kBGRA, 1920, 1080), {}));
    EXPECT_TRUE(mConverter.CanConvert(MakeTraits(k420Planar, 1920, 1080), MakeTraits(kRGBA, 960, 540),
                                      Scaling(kScalingOneFourth)));
    EXPECT_FALSE(mConverter.CanConvert(MakeTraits(kRGB24, 64, 32), MakeTraits(kBGRA, 64, 32), {}));
    // Odd sizes fit when the rows leave room for the last chroma sample.
    CImageTraits odd = MakeTraits(k420Planar, 33, 31);
    odd.mAlignmentBits = 1;
    EXPECT_TRUE(mConverter.CanConvert(odd, MakeTraits(kBGRA, 33, 31), {}));
    EXPECT_TRUE(mCapture->GetLines().empty());
    // The base interface says yes to anything and converts nothing.
    QVConverter base;
    EXPECT_TRUE(base.CanConvert({}, {}, {}));
    EXPECT_EQ(base.Convert({}, {}), 0.0);
}

// The kernel's status becomes the pixel aspect ratio of the result.
TEST_F(QVBasicConverterTest, StatusAndAspectRatio)
{
    struct Case {
        double sourceRatio;
        int32_t mode;
        int32_t dropField;
        int32_t width, height;  // destination
        double result;
    };
    const Case cases[] = {
        {1.0, kScalingNone, kDropFieldNone, 64, 32, 1.0},
        {1.0, kScalingHalfWidth, kDropFieldNone, 32, 32, 0.5},
        {1.0, kScalingOneFourth, kDropFieldNone, 32, 16, 1.0},
        {4.0 / 3, kScalingDeinterlace, kDropFieldNone, 64, 32, 4.0 / 3},
        // Dropping a field doubles the ratio already in the search.
        {1.0, kScalingNone, kDropFieldOdd, 64, 16, 2.0},
        {1.0, kScalingNone, kDropFieldEven, 64, 16, 2.0},
        {0.0, kScalingNone, kDropFieldNone, 64, 32, 0.0},
    };
    for (const Case& c : cases) {
        CImageTraits sourceTraits = MakeTraits(k420Planar, 64, 32);
        sourceTraits.mPixelAspectRatio = c.sourceRatio;
        CGuardPagedImage source(sourceTraits);
        source.FillRandom(7);
        CGuardPagedImage destination(MakeTraits(kBGRA, c.width, c.height));
        CImageConversionOptions options = Scaling(c.mode);
        options.mDropField = c.dropField;
        options.mBorderFill = 2;
        EXPECT_DOUBLE_EQ(mConverter.Convert(source.GetSpec(), destination.GetSpec(), options), c.result)
            << "mode " << c.mode;
        EXPECT_EQ(destination.CountLostPoison({0, 0, double(c.width), double(c.height)}), 0u);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(QVBasicConverterTest, KernelsThatCannotRunAnswerZero)
{
    // The resample unit finds no row kernel for the 3-byte elements of RGB24.
    CGuardPagedImage source(MakeTraits(kRGB24, 64, 32));
    CGuardPagedImage destination(MakeTraits(kRGB24, 48, 24));
    CImageConversionOptions options = Scaling(kResampleHigh);
    options.mApproximation = 6;
    options.mBorderFill = 1;
    EXPECT_EQ(mConverter.Convert(source.GetSpec(), destination.GetSpec(), options), 0.0);
    EXPECT_EQ(destination.DescribeLostPoison(), "");
    EXPECT_EQ(mCapture->CountLines(3, "QVConverter using function VU_Identity8_Resample_3(normal->normal) for the "
                                      "first time."),
              1u);

}

// A quarter turn writes the transposed size; the check knows it, so the
// conversion reaches the rotate unit.
TEST_F(QVBasicConverterTest, QuarterTurnTargetIsTransposed)
{
    CGuardPagedImage source(MakeTraits(k420Planar, 64, 32));
    CGuardPagedImage destination(MakeTraits(k420Planar, 32, 64));
    CImageConversionOptions options = Scaling(kScalingNone);
    options.mRotation = kRotation90CW;
    EXPECT_TRUE(mConverter.CanConvert(source.GetSpec(), destination.GetSpec(), options));
    EXPECT_EQ(mConverter.Convert(source.GetSpec(), destination.GetSpec(), options), 1.0);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(mCapture->CountLines(3, "QVConverter using function VU_Identity8_Rotate_3(rotation,normal->normal) "
                                      "for the first time."),
              1u);
}

// A turned source whose geometry halves it (a dropped field, a halving
// geometry mode) is placed with the halving turned as well: the rotate unit
// writes the turned picture, which is the target, and nothing past it.
TEST_F(QVBasicConverterTest, TurnedHalvedSourcesWriteOnlyTheirTarget)
{
    struct Case {
        const char* what;
        int32_t format, width, height;
        uint8_t geometryMode;
        int32_t dropField, rotation;
        CImageRect target;  // the turned picture
    };
    const Case cases[] = {
        {"bottom field of an odd-width picture, a quarter turn", kBGRA, 11, 131, kDropBottomField, kDropFieldNone,
         kRotation90CW, {0, 0, 65, 11}},
        {"a field dropped by the options, a diagonal mirror", kLuma8, 3, 63, kNormalGeometry, kDropFieldOdd,
         kRotationBackslash, {0, 0, 31, 3}},
        {"half width, a quarter turn back", k420Planar, 40, 36, kHalfWidth, kDropFieldNone, kRotation90CCW,
         {0, 0, 36, 20}},
        {"half height, the other diagonal", kBGRA, 24, 50, kHalfHeight, kDropFieldNone, kRotationSlash,
         {0, 0, 25, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CImageTraits sourceTraits = MakeTraits(c.format, c.width, c.height, kOpaque);
        sourceTraits.mGeometry.mGeometryMode = c.geometryMode;
        CGuardPagedImage source(sourceTraits);
        source.FillRandom(7);
        // Room on every side of the turned picture.
        CGuardPagedImage destination(MakeTraits(c.format, c.height + 8, c.width + 8, kOpaque));
        destination.Poison();
        CImageConversionOptions options = Scaling(kScalingNone);
        options.mDropField = c.dropField;
        options.mRotation = c.rotation;
        CImageRect target{};
        const QVBasicConverterSearch search(source.GetSpec(), destination.GetSpec(), options, CRelayLoggerPtr(), true,
                                            &target);
        EXPECT_EQ(target, c.target);
        EXPECT_GT(mConverter.Convert(source.GetSpec(), destination.GetSpec(), options), 0);
        EXPECT_EQ(destination.DescribeLostPoison(c.target), "");
        EXPECT_TRUE(Errors().empty());
    }
}

// A slow-memory NV12 source with a staging area, deinterlaced, lands on a
// kernel that reads it directly: the first use says so at level 4.
TEST_F(QVBasicConverterTest, PartialSupportIsLoggedOnFirstUse)
{
    CGuardPagedImage source(MakeTraits(k420SemiPlanarUV, 64, 32, kImageFlagSlowMemory));
    CImageBufferSpec spec = source.GetSpec();
    uint8_t staging[4096];
    spec.mPlanes[3] = staging;
    CGuardPagedImage destination(MakeTraits(kBGRA, 64, 32));
    for (int round = 0; round < 2; ++round)
        mConverter.Convert(spec, destination.GetSpec(), Scaling(kScalingDeinterlace));
    EXPECT_EQ(mCapture->CountLines(3, "QVConverter using function VU_420SemiPlanarUV_BGRA_Deint_3(normal->normal) "
                                      "for the first time to fulfill request for (slow->normal)."),
              1u);
    EXPECT_EQ(mCapture->CountLines(4, "QVConverter function VU_420SemiPlanarUV_BGRA_Deint_3(normal->normal) does "
                                      "not support all of the requested flags (slow->normal)."),
              1u);
}

uint32_t ReadPixel(const CGuardPagedImage& image, int x, int y)
{
    uint32_t pixel;
    std::memcpy(&pixel, image.GetPlane(0) + y * image.GetSpec().GetPlaneRowBytes(0) + 4 * x, 4);
    return pixel;
}

// The bands around a target of 100..200 x 50..150, moved to 96..196 by the
// 16-pixel alignment, are painted opaque black; the picture is the kernel's.
TEST_F(QVBasicConverterTest, BorderBandsAroundTheTarget)
{
    CGuardPagedImage source(MakeTraits(k420Planar, 100, 100));
    std::memset(source.GetPlane(0), 235, source.GetPlaneSize(0));
    std::memset(source.GetPlane(1), 128, source.GetPlaneSize(1));
    std::memset(source.GetPlane(2), 128, source.GetPlaneSize(2));
    CGuardPagedImage destination(MakeTraits(kBGRA, 320, 240));
    CImageConversionOptions options = Scaling(kScalingNone);
    options.mDestRect = {100, 50, 200, 150};
    options.mBorderFill = 1;
    ASSERT_EQ(mConverter.Convert(source.GetSpec(), destination.GetSpec(), options), 1.0);
    const uint32_t black = 0xFF000000;
    const uint32_t grey = 0xFFFEFEFE;  // video white through the fixed BT.601 arithmetic
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= 96 && x < 196 && y >= 50 && y < 150;
            ASSERT_EQ(ReadPixel(destination, x, y), inside ? grey : black) << x << "," << y;
        }
}

// Pictures 100 (or 96) pixels wide and 5 rows high, converted whole: the
// columns after the last block of 16 and the odd last row hold converted
// pixels, not what the destination held before, since nothing else writes
// them.
TEST_F(QVBasicConverterTest, EveryPixelOfAnyPictureSizeIsConverted)
{
    constexpr int kHeight = 5;
    struct Case {
        const char* name;
        int32_t source, destination, mode, width;
        // Each source plane's bytes, and each destination plane's expected bytes.
        std::vector<uint8_t> in, out;
    };
    const Case cases[] = {
        {"4:2:2 planar to BGRA", k422Planar, kBGRA, kScalingNone, 100, {235, 128, 128}, {254, 254, 254, 255}},
        {"4:2:2 planar to BGRA, deinterlaced", k422Planar, kBGRA, kScalingDeinterlace, 100, {235, 128, 128},
         {252, 252, 252, 255}},
        {"4:2:2 planar to BGRA, deinterlaced, whole blocks", k422Planar, kBGRA, kScalingDeinterlace, 96,
         {235, 128, 128}, {252, 252, 252, 255}},
        {"BGRA to 4:2:0 planar", kBGRA, k420Planar, kScalingNone, 100, {255}, {235, 127, 127}},
        {"BGRA to 4:2:0 planar, whole blocks", kBGRA, k420Planar, kScalingNone, 96, {255}, {235, 127, 127}},
        {"BGRA to 4:2:0 semi-planar", kBGRA, k420SemiPlanarUV, kScalingNone, 100, {255}, {235, 127, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGuardPagedImage source(MakeTraits(c.source, c.width, kHeight, kOpaque));
        for (int p = 0; p < GetPlaneCount(c.source); ++p)
            std::memset(source.GetPlane(p), c.in[static_cast<size_t>(p)], source.GetPlaneSize(p));
        CGuardPagedImage destination(MakeTraits(c.destination, c.width, kHeight, kOpaque));
        destination.Poison();
        ASSERT_EQ(mConverter.Convert(source.GetSpec(), destination.GetSpec(), Scaling(c.mode)), 1.0);
        const CImageBufferSpec& spec = destination.GetSpec();
        size_t next = 0;
        for (int p = 0; p < GetPlaneCount(c.destination); ++p) {
            const int bytes = GetBytesPerElement(c.destination, p);
            const int columns = c.width >> GetHorizontalShift(c.destination, p);
            const int rows = p == 0 || c.destination == kBGRA ? kHeight : (kHeight + 1) / 2;
            const std::vector<uint8_t> expected(c.out.begin() + static_cast<std::ptrdiff_t>(next),
                                                c.out.begin() + static_cast<std::ptrdiff_t>(next + bytes));
            next += static_cast<size_t>(bytes);
            std::string wrong;
            for (int y = 0; y < rows && wrong.empty(); ++y)
                for (int x = 0; x < columns && wrong.empty(); ++x) {
                    const uint8_t* at = destination.GetPlane(p) + y * spec.GetPlaneRowBytes(p) + x * bytes;
                    if (std::vector<uint8_t>(at, at + bytes) != expected)
                        wrong = "plane " + std::to_string(p) + " at " + std::to_string(x) + "," + std::to_string(y);
                }
            EXPECT_EQ(wrong, "");
        }
    }
}

// A single pixel has no quarter: the whole destination picture is border,
// painted black, and nothing beyond it (its allocation's spare rows keep
// what they held).
TEST_F(QVBasicConverterTest, ABorderWithoutAPictureFillsOnlyTheDestinationPicture)
{
    CGuardPagedImage source(MakeTraits(kBGRA, 1, 1));
    CGuardPagedImage destination(MakeTraits(kBGRA, 20, 6));
    destination.Poison();
    CImageConversionOptions options = Scaling(kScalingOneFourth);
    options.mBorderFill = 1;
    ASSERT_GT(mConverter.Convert(source.GetSpec(), destination.GetSpec(), options), 0);
    EXPECT_EQ(destination.DescribeLostPoison({0, 0, 20, 6}), "");
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(ReadPixel(destination, x, y), 0xFF000000u) << x << "," << y;
}

// A tiled 64x16 destination has its bands painted at their tile positions:
// the picture keeps every converted byte, and every pixel outside it is
// black (linear bands would paint over the picture's tiles instead).
TEST_F(QVBasicConverterTest, BorderBandsOfATiledDestinationLieInItsTiles)
{
    CGuardPagedImage source(MakeTraits(k420Planar, 100, 40));
    std::memset(source.GetPlane(0), 200, source.GetPlaneSize(0));
    std::memset(source.GetPlane(1), 60, source.GetPlaneSize(1));
    std::memset(source.GetPlane(2), 190, source.GetPlaneSize(2));
    // Whole tiles: the forced row count stays with the crop to the target.
    CImageTraits tiled = MakeTraits(k420SemiPlanarUVTiled64x16, 192, 64);
    tiled.mGeometry.mForcedAllocHeight = 64;
    CGuardPagedImage destination(tiled);
    CImageConversionOptions options = Scaling(kScalingNone);
    options.mDestRect = {0, 0, 100, 40};
    options.mBorderFill = 1;
    ASSERT_EQ(mConverter.Convert(source.GetSpec(), destination.GetSpec(), options), 1.0);
    const int64_t lumaPitch = destination.GetSpec().GetPlaneRowBytes(0);
    const int64_t chromaPitch = destination.GetSpec().GetPlaneRowBytes(1);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 192; ++x) {
            const bool inside = x < 100 && y < 40;
            const uint8_t* chroma =
                destination.GetPlane(1) + TiledLayoutReference::Tiled64x16(x & ~1, y / 2, chromaPitch);
            ASSERT_EQ(destination.GetPlane(0)[TiledLayoutReference::Tiled64x16(x, y, lumaPitch)], inside ? 200 : 16)
                << x << "," << y;
            ASSERT_EQ(chroma[0], inside ? 60 : 128) << x << "," << y;
            ASSERT_EQ(chroma[1], inside ? 190 : 128) << x << "," << y;
        }
    // The spare rows after the picture's tile rows stay untouched.
    EXPECT_EQ(destination.DescribeLostPoison({0, 0, 192, 64}), "");
}

TEST_F(QVBasicConverterTest, ResamplingBuildsTheFiltersOfItsSizes)
{
    using Filter = TSpeccedConstant<TResamplingFilterCoefficients<short>>;
    CGuardPagedImage source(MakeTraits(k420Planar, 1920, 1080));
    CGuardPagedImage narrower(MakeTraits(k420Planar, 1280, 1080));
    EXPECT_EQ(mConverter.Convert(source.GetSpec(), narrower.GetSpec(), Scaling(kResampleHorizHigh)), 1.0);
    ASSERT_NE(Filter::GetCache(), nullptr);
    EXPECT_TRUE(Filter::GetCache()->Find({&HannWindow, 2, 3, 8}));
    CGuardPagedImage lower(MakeTraits(k420Planar, 1920, 720));
    EXPECT_EQ(mConverter.Convert(source.GetSpec(), lower.GetSpec(), Scaling(kResampleVertLow)), 1.0);
    EXPECT_TRUE(Filter::GetCache()->Find({&HannWindow, 2, 3, 2}));
    CGuardPagedImage smaller(MakeTraits(k420Planar, 1280, 720));
    EXPECT_EQ(mConverter.Convert(source.GetSpec(), smaller.GetSpec(), Scaling(kResampleMedium)), 1.0);
    EXPECT_TRUE(Filter::GetCache()->Find({&HannWindow, 2, 3, 4}));
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
