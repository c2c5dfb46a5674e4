// The colour-matrix kernels, the 32-bit RGB to 4:2:0 and tiled kernels and
// the semi-planar deinterlace through the converter: the search reaches
// them, and every variant the machine runs equals the scalar reference on
// one table of cases in guard-paged buffers (slow sources read through a
// staging area included), writing nothing outside the target.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/imageconversion/kernels/MatrixRows.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"
#include "tests/support/imageconversion/RunnableKernelWords.h"

namespace {

// Joins the captured lines of level 5 and above into one string, one line each. An empty result
// means nothing was logged at those levels, which is what the first test expects at its end.
std::string LinesAtLevel5(const CCapturingRelayLogger& logger)
{
    std::string text;
    for (const CCapturingRelayLogger::Line& line : logger.GetLines())
        if (line.level >= 5)
            text += line.text + "\n";
    return text;
}

// Fills the 16-bit alpha field with ones. The search drops a requested matrix when the RGB side is
// transparent and approximate colours are allowed, so without this flag the matrix cases could
// land on the fixed kernels.
constexpr uint32_t kOpaque = 0xFFFFu << kImageFlagAlphaShift;
constexpr uint32_t kBT709 = 0x01010105;

// The traits leave the overscan at its default and ask for an alignment of 1 bit. The tiled test
// overwrites the alignment and the allocated height afterwards.
CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height, uint32_t flags = 0, uint32_t spec = 0x02020205)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    traits.mFlags = flags;
    traits.mAlignmentBits = 1;
    traits.mGeometry.mColorSpec = CColorSpec(spec);
    return traits;
}

// Word 0 has to stay first: its result becomes results[0], the reference the others are compared
// with. The tests also rely on results[i] belonging to words[i].
std::vector<uint32_t> VariantWords()
{
    std::vector<uint32_t> words{0};
    for (uint32_t word : GetRunnableKernelWords())
        words.push_back(word);
    return words;
}

// One source format, converted to each listed destination. A spec of 0 is given for RGB sides, and
// slow adds both the slow-memory flag and a staging area.
struct Family {
    const char* what;
    int32_t source;
    std::vector<int32_t> destinations;
    uint32_t sourceSpec, destinationSpec;
    int32_t mode;
    bool slow;
    double brightness;
};

// One picture size with its placement in memory. An offset of -1 makes the planes end at their
// guard page; other offsets move the start by that many bytes. The overscan is the margin cropped
// from the source, as left, top, right and bottom.
struct Geometry {
    const char* what;
    int32_t width, height;
    int sourceOffset, sourcePadding;
    int destinationOffset, destinationPadding;
    CImageRect overscan;
};

// The destination a halved picture fits (half the region, rounded up), and
// what the kernel writes of it (half the region rounded down: an odd last
// column or row has no partner).
int32_t HalfUp(int32_t value) { return (value + 1) / 2; }
// For the width 333, HalfUp gives 167 and Half gives 166, so the last destination column must
// still hold its poison after the conversion.
int32_t Half(int32_t value) { return value / 2; }

TEST(MatrixKernelsThroughConverter, EveryVariantEqualsTheReference)
{
    // In the RGB to RGB row both specs are 0, so the brightness of 0.1 is the one thing that asks
    // for a colour change.
    const Family families[] = {
        {"4:2:0 to RGB, BT.709", k420Planar, {kARGB, kBGRA, kRGBA}, kBT709, 0, kScalingNone, false, 0},
        {"4:2:0 to RGB, BT.709, one fourth", k420Planar, {kBGRA}, kBT709, 0, kScalingOneFourth, false, 0},
        {"NV12 to RGB, BT.709", k420SemiPlanarUV, {kARGB, kRGBA}, kBT709, 0, kScalingNone, false, 0},
        {"NV21 to RGB, BT.709, slow", k420SemiPlanarVU, {kBGRA}, kBT709, 0, kScalingNone, true, 0},
        {"NV12 to RGB, BT.709, deinterlaced", k420SemiPlanarUV, {kBGRA}, kBT709, 0, kScalingDeinterlace, false, 0},
        {"NV21 to RGB, BT.709, one fourth, slow", k420SemiPlanarVU, {kBGRA}, kBT709, 0, kScalingOneFourth, true, 0},
        {"4:4:4 to RGB", k444Planar, {kARGB, kBGRA}, 0x02020205, 0, kScalingNone, false, 0},
        {"4:4:4 to RGB, slow", k444Planar, {kRGBA}, kBT709, 0, kScalingNone, true, 0},
        {"RGB to 4:2:0, fixed", kBGRA, {k420Planar, k420SemiPlanarUV, k420SemiPlanarVU}, 0, 0x02020205, kScalingNone,
         false, 0},
        {"ARGB and RGBA to 4:2:0, fixed", kARGB, {k420Planar, k420SemiPlanarVU}, 0, 0x02020205, kScalingNone, false, 0},
        {"RGB to YUV, BT.709", kRGBA, {k420Planar, k420SemiPlanarUV, k444Planar}, 0, kBT709, kScalingNone, false, 0},
        {"RGB to RGB, brighter", kARGB, {kBGRA, kRGBA}, 0, 0, kScalingNone, false, 0.1},
        {"NV12 and NV21 to 4:2:0, deinterlaced", k420SemiPlanarVU, {k420Planar}, 0x02020205, 0x02020205,
         kScalingDeinterlace, false, 0},
    };
    const Geometry geometries[] = {
        {"odd size, planes ending at their guard", 333, 37, -1, 0, -1, 0, {}},
        {"starts 1 byte off", 97, 20, 1, 0, 1, 0, {}},
        {"starts 7 and 15 bytes off", 130, 9, 7, 0, 15, 0, {}},
        {"padded strides", 100, 30, 3, 13, 9, 5, {}},
        {"narrower than a block", 13, 5, 5, 0, 2, 0, {}},
        {"one column, one row", 1, 1, -1, 0, -1, 0, {}},
        {"overscan crop off the pair grid", 120, 40, 0, 0, 4, 0, {9, 3, 6, 4}},
        {"wider than a filter chunk", 1100, 6, 0, 0, 0, 0, {}},
    };
    // The test does not delete the logger, which is handed over in a CRelayLoggerPtr. The raw
    // pointer is kept to read the lines back while the converter is alive.
    CCapturingRelayLogger* capture = new CCapturingRelayLogger;
    QVBasicConverter converter{CRelayLoggerPtr(capture)};
    const std::vector<uint32_t> words = VariantWords();
    for (const Family& f : families)
        for (const Geometry& g : geometries) {
            SCOPED_TRACE(std::string(f.what) + ", " + g.what);
            CImageTraits sourceTraits =
                MakeTraits(f.source, g.width, g.height, kOpaque | (f.slow ? kImageFlagSlowMemory : 0), f.sourceSpec);
            CGuardPagedImage source(sourceTraits, {g.sourceOffset, g.sourcePadding});
            // The source is filled once per geometry and then shared by all destinations and
            // variants; refilling it between variants would make their bytes incomparable. The
            // seed depends on the size alone: 333 x 37 gives 43660.
            source.FillRandom(static_cast<uint32_t>(g.width * 131 + g.height));
            // The extra 64 bytes leave room for the alignment step below, which skips 1 to 16
            // bytes: an address ending in 5 (hexadecimal) moves up by 11, one already on a 16-byte
            // boundary by 16. The spec keeps a plain pointer into this vector, so the vector must
            // outlive the conversions.
            std::vector<uint8_t> staging(3 * 4 * 2048 + 64);
            if (f.slow)
                source.GetSpec().mPlanes[3] = staging.data() + (16 - reinterpret_cast<uintptr_t>(staging.data()) % 16);

            CImageConversionOptions options;
            options.mScalingMode = f.mode;
            options.mBrightness = f.brightness;
            // Only the geometry with margins switches to the override; the others run with the
            // default overscan mode.
            if (!(g.overscan == CImageRect{})) {
                options.mOverscanMode = kOverscanOverride;
                options.mOverscanRect = g.overscan;
            }
            // The margins {9, 3, 6, 4} on 120 x 40 leave a region of 105 x 33, odd on both axes.
            // At one fourth that needs a destination of 53 x 17, of which 52 x 16 is written.
            const int32_t regionWidth = static_cast<int32_t>(g.width - g.overscan.mLeft - g.overscan.mRight);
            const int32_t regionHeight = static_cast<int32_t>(g.height - g.overscan.mTop - g.overscan.mBottom);
            const bool quarter = f.mode == kScalingOneFourth;
            const int32_t destinationWidth = quarter ? HalfUp(regionWidth) : regionWidth;
            const int32_t destinationHeight = quarter ? HalfUp(regionHeight) : regionHeight;
            // In the 1 x 1 geometry the quarter size becomes 0 x 0 here while the destination is
            // still 1 x 1: the conversion must succeed and yet write nothing.
            const int32_t width = quarter ? Half(regionWidth) : regionWidth;
            const int32_t height = quarter ? Half(regionHeight) : regionHeight;
            const CImageRect target{0, 0, double(width), double(height)};

            for (int32_t format : f.destinations) {
                std::vector<std::vector<uint8_t>> results;
                for (uint32_t word : words) {
                    // Each variant gets a fresh, poisoned destination, so bytes left by the
                    // previous variant cannot hide a pixel that this one missed.
                    CGuardPagedImage destination(
                        MakeTraits(format, destinationWidth, destinationHeight, kOpaque, f.destinationSpec),
                        {g.destinationOffset, g.destinationPadding});
                    {
                        // The override lives just for this block, so the checks that follow run
                        // without it. The variant names in the messages do not depend on it, since
                        // SelectMatrixRows is given the word directly.
                        const CNoxCpuFeatureOverride features(word);
                        // A positive return means success. Stopping at the first failure also
                        // keeps results and words in step.
                        ASSERT_GT(converter.Convert(source.GetSpec(), destination.GetSpec(), options), 0)
                            << SelectMatrixRows(word).name << " to " << format << "\n"
                            << LinesAtLevel5(*capture);
                    }
                    // Only the target rectangle may change. This catches writes into the padding
                    // or into the odd last column and row.
                    ASSERT_EQ(destination.DescribeLostPoison(target), "") << SelectMatrixRows(word).name;
                    // Whole planes are copied, with their padding and unwritten parts, so the
                    // comparison covers more than the pixels of the target.
                    std::vector<uint8_t> bytes;
                    for (int plane = 0; plane < GetPlaneCount(format); ++plane)
                        bytes.insert(bytes.end(), destination.GetPlane(plane),
                                     destination.GetPlane(plane) + destination.GetPlaneSize(plane));
                    results.push_back(bytes);
                }
                // With no runnable words besides 0 this loop does nothing, and the poison checks
                // are what remains.
                for (size_t i = 1; i < results.size(); ++i)
                    EXPECT_TRUE(results[i] == results[0])
                        << SelectMatrixRows(words[i]).name << " differs from the reference, format " << format;
                // Every byte of the target was written: none keeps the poison
                // (random sources make a poison-valued output rare, not
                // impossible, so allow a few).
                CGuardPagedImage probe(
                    MakeTraits(format, destinationWidth, destinationHeight, kOpaque, f.destinationSpec),
                    {g.destinationOffset, g.destinationPadding});
                // The converted images are gone by now, so the probe, built with the same traits
                // and layout, supplies the strides and plane sizes. The offset "at" marks where
                // the current plane starts in the joined bytes.
                size_t poisoned = 0;
                size_t total = 0;
                size_t at = 0;
                for (int plane = 0; plane < GetPlaneCount(format); ++plane) {
                    const int64_t stride = probe.GetSpec().GetPlaneRowBytes(plane);
                    // Rows and elements come from the written size, not the allocated one;
                    // otherwise the untouched last row or column of a halved picture would count
                    // as poisoned.
                    const int64_t rows = QVKernelFrame::GetPlaneRows(format, plane, height);
                    const int64_t rowBytes =
                        int64_t{QVKernelFrame::GetPlaneElements(format, plane, width)} * GetBytesPerElement(format, plane);
                    for (int64_t y = 0; y < rows; ++y)
                        for (int64_t x = 0; x < rowBytes; ++x) {
                            poisoned += results[0][at + y * stride + x] == CGuardPagedImage::kPoison;
                            ++total;
                        }
                    at += probe.GetPlaneSize(plane);
                }
                // A 100 x 30 destination with 4 bytes per pixel has 12000 bytes, so up to 189 may
                // equal the poison; random data would give about 47. The added 2 keeps tiny
                // pictures from failing on a chance match.
                EXPECT_LE(poisoned, total / 64 + 2) << "format " << format;
            }
        }
    // Checked once for the whole run: no successful conversion may have logged at level 5 or
    // above.
    EXPECT_EQ(LinesAtLevel5(*capture), "");
}

// Tiled destinations on the tile grid, fixed and through a matrix: every
// variant writes the reference's bytes; an origin off (0, 0) is refused.
TEST(MatrixKernelsThroughConverter, TiledEveryVariantEqualsTheReference)
{
    // An empty logger pointer is passed, so these conversions also run without a logger.
    QVBasicConverter converter{CRelayLoggerPtr()};
    const std::vector<uint32_t> words = VariantWords();
    for (uint32_t spec : {uint32_t{0x02020205}, kBT709})
        for (int32_t sourceFormat : {kARGB, kBGRA, kRGBA})
            for (auto [width, height] : {std::pair{128, 64}, std::pair{96, 32}, std::pair{77, 19}, std::pair{1, 1}}) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
                // The source starts 3 bytes off, while the tiled destination stays at offset 0.
                CGuardPagedImage source(MakeTraits(sourceFormat, width, height, kOpaque), {3, 0});
                source.FillRandom(static_cast<uint32_t>(width + height));
                CImageTraits tiled = MakeTraits(k420SemiPlanarUVTiled64x16, width, height, 0, spec);
                // Whole tiles: 64-pixel rows, and a row count (kept by the crop
                // to the picture) of whole chroma tile rows.
                tiled.mAlignmentBits = 6;
                // Rounds the height up to a multiple of 32, which is two 16-row luma tiles or one
                // chroma tile: 19 and 1 become 32, and 64 stays 64.
                tiled.mGeometry.mForcedAllocHeight = (height + 31) & ~31;
                CImageConversionOptions options;
                options.mScalingMode = kScalingNone;
                // The buffer is larger than the picture, so the rectangle states the picture's
                // size and pins it to the origin.
                options.mDestRect = {0, 0, double(width), double(height)};
                std::vector<std::vector<uint8_t>> results;
                for (uint32_t word : words) {
                    CGuardPagedImage destination(tiled, {0, 0});
                    {
                        const CNoxCpuFeatureOverride features(word);
                        ASSERT_GT(converter.Convert(source.GetSpec(), destination.GetSpec(), options), 0);
                    }
                    std::vector<uint8_t> bytes;
                    // There is no separate poison check here, but a variant that writes beyond the
                    // others still shows up, because the whole allocated planes are compared.
                    for (int plane = 0; plane < 2; ++plane)
                        bytes.insert(bytes.end(), destination.GetPlane(plane),
                                     destination.GetPlane(plane) + destination.GetPlaneSize(plane));
                    results.push_back(bytes);
                }
                for (size_t i = 1; i < results.size(); ++i)
                    EXPECT_TRUE(results[i] == results[0]) << SelectMatrixRows(words[i]).name;
            }

    // Placed at (64, 0) of a larger tiled picture: refused, nothing written.
    CGuardPagedImage source(MakeTraits(kBGRA, 64, 32, kOpaque));
    CImageTraits tiled = MakeTraits(k420SemiPlanarUVTiled64x16, 256, 32);
    tiled.mAlignmentBits = 6 | (4 << 16);
    CGuardPagedImage destination(tiled);
    CImageConversionOptions options;
    options.mScalingMode = kScalingNone;
    // The rectangle is 64 x 32, exactly the source size, so the refusal cannot come from a scaling
    // mismatch.
    options.mDestRect = {64, 0, 128, 32};
    EXPECT_EQ(converter.Convert(source.GetSpec(), destination.GetSpec(), options), 0);
    // Called without a target, so a change anywhere in the image fails the test.
    EXPECT_EQ(destination.DescribeLostPoison(), "");
}

}  // namespace
