/*
 * Exercises the line and text drawing of CImageBufferSpec on guard-paged images. Small luma
 * pictures are compared pixel by pixel with expected patterns, while other formats are drawn on
 * far past their edges to show that clipping holds. A stray access faults at a guard page or shows
 * up as lost poison, so tests that look for untouched bytes must leave the image unfilled
 * beforehand. Text checks measure coverage in chosen rows and columns instead of comparing whole
 * glyphs.
 */
#include "portable-core/imageconversion/CImageBufferSpec.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/imageconversion/CGuardPagedImage.h"

namespace {

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    return traits;
}

// The whole of every plane: only bytes before, after or in the slack of a
// plane count as lost.
const CImageRect kEverything{0, 0, 1e6, 1e6};

// Which pixels of a one-plane 8-bit image hold the mark.
std::string MarkedPixels(const CImageBufferSpec& spec, int width, int height, uint8_t mark)
{
    // One text row for each image row, top first, each ended by a newline, so a failed comparison
    // prints both pictures. Only the low byte is compared, as the upper component slots of a luma
    // pixel read as ones.
    std::string rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rows += (CImageBufferSpec::GetPixel(spec, x, y) & 0xFF) == mark ? '#' : '.';
        rows += '\n';
    }
    return rows;
}

TEST(CImageBufferSpecDrawLine, StepsAlongTheLongerAxisWithBlocks)
{
    CGuardPagedImage image(MakeTraits(kLuma8, 10, 6));
    CImageBufferSpec& spec = image.GetSpec();
    CImageBufferSpec::FillWithColor(spec, 0);
    // The line covers 7 columns and 3 rows, so it steps in x and the row is rounded down: x = 3
    // gives 1 + 2 * 3 / 7 = 1.86, row 1, and x = 4 gives 2.29, row 2.
    CImageBufferSpec::DrawLine(spec, 9, 1, 1, 8, 4, 1, 1, 0);
    EXPECT_EQ(MarkedPixels(spec, 10, 6, 9),
              "..........\n"
              ".###......\n"
              "....##....\n"
              "......##..\n"
              "........#.\n"
              "..........\n");
    CImageBufferSpec::FillWithColor(spec, 0);
    // Three across (vertically for a mostly horizontal line), two along.
    CImageBufferSpec::DrawLine(spec, 9, 3, 2, 5, 2, 3, 2, 0);
    // The ends are x = 3 and x = 5 on row 2. Three across centres on the row and covers rows 1 to
    // 3; two along reaches one column back from each step, so the run starts at column 2.
    EXPECT_EQ(MarkedPixels(spec, 10, 6, 9),
              "..........\n"
              "..####....\n"
              "..####....\n"
              "..####....\n"
              "..........\n"
              "..........\n");
}

TEST(CImageBufferSpecDrawLine, DashesRunAboutTheDashLength)
{
    CGuardPagedImage image(MakeTraits(kLuma8, 16, 3));
    CImageBufferSpec& spec = image.GetSpec();
    CImageBufferSpec::FillWithColor(spec, 0);
    // The last argument is the dash length: two pixels on, two off, starting with a drawn one.
    // Zero, as in the test above, gives a solid line.
    CImageBufferSpec::DrawLine(spec, 9, 0, 1, 15, 1, 1, 1, 2);
    EXPECT_EQ(MarkedPixels(spec, 16, 3, 9),
              "................\n"
              "##..##..##..##..\n"
              "................\n");
}

// A line clipped by the planes draws exactly the pixels of the same line on a
// larger picture, dashes included.
TEST(CImageBufferSpecDrawLine, ClippingKeepsTheLineAndItsDashes)
{
    CGuardPagedImage large(MakeTraits(kLuma8, 300, 200));
    CGuardPagedImage window(MakeTraits(kLuma8, 100, 60));
    CImageBufferSpec::FillWithColor(large.GetSpec(), 0);
    CImageBufferSpec::FillWithColor(window.GetSpec(), 0);
    CImageBufferSpec::DrawLine(large.GetSpec(), 200, 3, 7, 290, 171, 3, 2, 9);
    // The window shows the large picture from (120, 80) on, so both ends are shifted by that much.
    // The line then starts at (-117, -73), and the clipped part must still advance the slope and
    // the dash phase, or the pixels inside would differ.
    CImageBufferSpec::DrawLine(window.GetSpec(), 200, 3 - 120, 7 - 80, 290 - 120, 171 - 80, 3, 2, 9);
    int drawn = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint64_t expected = CImageBufferSpec::GetPixel(large.GetSpec(), 120 + x, 80 + y);
            ASSERT_EQ(CImageBufferSpec::GetPixel(window.GetSpec(), x, y), expected) << x << "," << y;
            drawn += (expected & 0xFF) == 200;
        }
    // Without this, two blank areas would match each other and the test would pass on nothing.
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(window.DescribeLostPoison(kEverything), "");
}

// Lines along and beyond every edge, thin and thick, on formats with
// subsampled, packed and wide planes: nothing is written outside a plane.
TEST(CImageBufferSpecDrawLine, EdgesLeaveGuardsAndPoisonIntact)
{
    const int32_t formats[] = {k420Planar, k422UYVY, kBGRA, kRGB24, k420SemiPlanarUV16, kRGBA64};
    // Ends are inclusive. The across value is the thickness at right angles to the longer axis,
    // along is the block length in the stepping direction, and a dash of 0 means solid.
    struct Line {
        int x0, y0, x1, y1, across, along, dash;
    };
    const int w = 38;
    const int h = 13;
    const int rows = h + 2;  // two spare rows
    // The lines from INT_MIN to INT_MAX span 2^32 - 1 pixels, which does not fit in an int, so
    // differences and step counts need wider arithmetic, and the clipping has to skip the hidden
    // steps instead of walking them.
    const Line lines[] = {
        {0, 0, w - 1, 0, 1, 1, 0},          {0, rows - 1, w - 1, rows - 1, 1, 1, 0},
        {0, 0, 0, rows - 1, 1, 1, 0},       {w - 1, 0, w - 1, rows - 1, 1, 1, 0},
        {0, 0, w - 1, rows - 1, 5, 5, 0},   {w - 1, 0, 0, rows - 1, 4, 6, 3},
        {-20, -5, w + 20, rows + 5, 7, 3, 2}, {-50, rows / 2, w + 50, rows / 2, 9, 9, 0},
        {w / 2, -50, w / 2, rows + 50, 40, 1, 0},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 3, 3, 5}, {INT_MAX, 0, INT_MIN, rows - 1, 2, 40, 0},
    };
    for (int32_t format : formats) {
        for (int offset : {-1, 3}) {
            SCOPED_TRACE("format " + std::to_string(format) + " offset " + std::to_string(offset));
            CGuardPagedImage::Options options;
            // With 3, each plane starts 3 bytes past a 16-byte boundary, so the drawing cannot
            // count on aligned rows.
            options.mStartOffsetMod16 = offset;
            CGuardPagedImage image(MakeTraits(format, w, h), options);
            // All bytes of the colour are 0x11, so the corner checks below hold for every format,
            // whatever its element size or component order.
            for (const Line& line : lines)
                CImageBufferSpec::DrawLine(image.GetSpec(), 0x1111111111111111, line.x0, line.y0, line.x1, line.y1,
                                           line.across, line.along, line.dash);
            EXPECT_EQ(image.DescribeLostPoison(kEverything), "");
            // The corners were reached.
            EXPECT_EQ(CImageBufferSpec::GetPixel(image.GetSpec(), 0, 0) & 0xFF, 0x11u);
            EXPECT_EQ(CImageBufferSpec::GetPixel(image.GetSpec(), w - 1, rows - 1) & 0xFF, 0x11u);
        }
    }
}

TEST(CImageBufferSpecDrawLine, ZeroThicknessDrawsNothing)
{
    CGuardPagedImage image(MakeTraits(kBGRA, 8, 8));
    // The image is never filled, so all of it is still poison and an empty description means that
    // no byte changed. One call has no thickness across, the other a negative length along.
    CImageBufferSpec::DrawLine(image.GetSpec(), 1, 0, 0, 7, 7, 0, 1, 0);
    CImageBufferSpec::DrawLine(image.GetSpec(), 1, 0, 0, 7, 7, 1, -3, 0);
    EXPECT_EQ(image.DescribeLostPoison(), "");
}

TEST(CImageBufferSpecDrawText, DrawsLegibleGlyphsInTheTarget)
{
    CGuardPagedImage image(MakeTraits(kLuma8, 56, 40));
    CImageBufferSpec& spec = image.GetSpec();
    CImageBufferSpec::FillWithColor(spec, 0);
    // One glyph cell a character: 28 x 40 pixels.
    CImageBufferSpec::DrawText(spec, "|-", 255, {0, 0, 56, 40});
    // The bar's middle column is full coverage over most of the height, its
    // outside is untouched; the dash is a horizontal run in the second cell.
    int barRows = 0;
    // A luma pixel reads back with its three upper slots as ones, so 0xFFFFFFFF means a luma of
    // 255, that is full coverage.
    for (int y = 0; y < 39; ++y)
        barRows += CImageBufferSpec::GetPixel(spec, 14, y) == 0xFFFFFFFF;
    EXPECT_GT(barRows, 25);
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(CImageBufferSpec::GetPixel(spec, 2, y) & 0xFF, 0u) << y;
        EXPECT_EQ(CImageBufferSpec::GetPixel(spec, 26, y) & 0xFF, 0u) << y;
    }
    int dashColumns = 0;
    // A column counts once if any pixel in rows 15 to 29 is fully covered, so the exact height and
    // thickness of the dash do not matter.
    for (int x = 28; x < 56; ++x) {
        bool marked = false;
        for (int y = 15; y < 30; ++y)
            marked |= (CImageBufferSpec::GetPixel(spec, x, y) & 0xFF) == 0xFF;
        dashColumns += marked;
    }
    EXPECT_GT(dashColumns, 10);
    // Row 2 of the second cell has to stay blank: the dash must not reach the top, which a tall
    // glyph drawn in its place could.
    int dashTop = 0;
    for (int x = 28; x < 56; ++x)
        dashTop += (CImageBufferSpec::GetPixel(spec, x, 2) & 0xFF) != 0;
    EXPECT_EQ(dashTop, 0);
}

TEST(CImageBufferSpecDrawText, EdgesOfGlyphsAreBlended)
{
    CGuardPagedImage image(MakeTraits(kBGRA, 28, 40));
    CImageBufferSpec& spec = image.GetSpec();
    // Black under white text makes each colour channel equal to the coverage, which is why the
    // three channels can be compared with each other.
    CImageBufferSpec::FillWithColor(spec, 0xFF000000);
    CImageBufferSpec::DrawText(spec, "O", 0xFFFFFFFF, {0, 0, 28, 40});
    // Some pixels are partly covered: grey, every channel alike.
    int partial = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 28; ++x) {
            const uint64_t pixel = CImageBufferSpec::GetPixel(spec, x, y);
            const uint64_t blue = pixel & 0xFF;
            ASSERT_EQ((pixel >> 8) & 0xFF, blue);
            ASSERT_EQ((pixel >> 16) & 0xFF, blue);
            partial += blue > 0 && blue < 0xFF;
        }
    EXPECT_GT(partial, 10);

    // 16-bit components blend on 16 bits.
    CGuardPagedImage wide(MakeTraits(kRGBA64, 28, 40));
    CImageBufferSpec::FillWithColor(wide.GetSpec(), 0);
    CImageBufferSpec::DrawText(wide.GetSpec(), "O", 0xFFFFFFFFFFFFFFFF, {0, 0, 28, 40});
    int wideMarked = 0;
    // Counts first components above 0x00FF. Blending on 8 bits and storing the result unscaled
    // could reach 0x00FF at most, so nothing would be counted.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 28; ++x)
            wideMarked += (CImageBufferSpec::GetPixel(wide.GetSpec(), x, y) & 0xFFFF) > 0x00FF;
    EXPECT_GT(wideMarked, 50);
}

TEST(CImageBufferSpecDrawText, CharactersOutsideTheFontShareOneGlyph)
{
    CGuardPagedImage control(MakeTraits(kLuma8, 28, 40));
    CGuardPagedImage high(MakeTraits(kLuma8, 28, 40));
    CGuardPagedImage del(MakeTraits(kLuma8, 28, 40));
    // Glyph edges blend with what lies beneath, so the three images need the same background
    // before they can be compared.
    for (CGuardPagedImage* image : {&control, &high, &del})
        CImageBufferSpec::FillWithColor(image->GetSpec(), 0);
    CImageBufferSpec::DrawText(control.GetSpec(), "\x01", 255, {0, 0, 28, 40});
    // Where char is signed this character is -61, so using it directly as a font index would read
    // before the table.
    CImageBufferSpec::DrawText(high.GetSpec(), "\xC3", 255, {0, 0, 28, 40});
    CImageBufferSpec::DrawText(del.GetSpec(), "\x7F", 255, {0, 0, 28, 40});
    int marked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 28; ++x) {
            const uint64_t pixel = CImageBufferSpec::GetPixel(del.GetSpec(), x, y);
            ASSERT_EQ(CImageBufferSpec::GetPixel(control.GetSpec(), x, y), pixel);
            ASSERT_EQ(CImageBufferSpec::GetPixel(high.GetSpec(), x, y), pixel);
            marked += (pixel & 0xFF) != 0;
        }
    // Three blank images would also be equal; the shared glyph has to be visible.
    EXPECT_GT(marked, 20);
}

TEST(CImageBufferSpecDrawText, ClipsToThePlanesAndReturnsEarly)
{
    const int32_t formats[] = {k420Planar, k422UYVY, kBGRA, k420SemiPlanarUV16};
    for (int32_t format : formats) {
        SCOPED_TRACE("format " + std::to_string(format));
        CGuardPagedImage image(MakeTraits(format, 40, 20));
        CImageBufferSpec& spec = image.GetSpec();
        // Empty text, no text, a target without height or width, NaN.
        CImageBufferSpec::DrawText(spec, "", 0x10, {0, 0, 40, 20});
        CImageBufferSpec::DrawText(spec, nullptr, 0x10, {0, 0, 40, 20});
        CImageBufferSpec::DrawText(spec, "abc", 0x10, {0, 5, 40, 5});
        CImageBufferSpec::DrawText(spec, "abc", 0x10, {10, 0, 10, 20});
        // Comparisons with NaN are false, so a check such as bottom <= top does not catch this
        // target.
        CImageBufferSpec::DrawText(spec, "abc", 0x10, {0, 0, 40, std::nan("")});
        // Has to come before the drawing below, while the planes still hold nothing but poison.
        EXPECT_EQ(image.DescribeLostPoison(), "");
        // Over every edge and far beyond.
        CImageBufferSpec::DrawText(spec, "Pontaro", 0x10, {-30, -15, 60, 30});
        // These coordinates do not fit in an int, and converting such a double is undefined, so
        // clipping must come before the conversion.
        CImageBufferSpec::DrawText(spec, "WWWW", 0x10, {-1e12, -1e12, 1e12, 1e12});
        CImageBufferSpec::DrawText(spec, "##", 0x10, {25, 10, 90, 70});
        EXPECT_EQ(image.DescribeLostPoison(kEverything), "");
        // With an empty target each changed byte counts as lost, which proves that some text did
        // land in the planes.
        EXPECT_GT(image.CountLostPoison(CImageRect{}), 0u);
    }
}

}  // namespace
