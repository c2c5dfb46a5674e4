/*
 * Draws text and pictures into a small bitmap and reads the raw bytes back to see where the ink
 * fell. Drawing goes to the current graphics context, which each test sets around the fixture's
 * bitmap, flipped or not. Picture files are written to a temporary folder first, since images are
 * loaded by path and their files are read again when drawn.
 */
#include "platform/appkit/NSGraphicsContext.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSStringDrawing.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The rows of a bitmap holding a pixel other than transparent black, as
// [first, last], or {-1, -1}.
std::pair<int, int> InkedRows(CGContextRef context)
{
    const uint8_t* data = CGBitmapContextGetData(context);
    const size_t stride = CGBitmapContextGetBytesPerRow(context);
    int first = -1, last = -1;
    // Rows are counted in memory order, from the top of the picture down. One byte that is not
    // zero marks the row, so the rest of it is skipped.
    for (size_t y = 0; y < CGBitmapContextGetHeight(context); ++y)
        for (size_t i = 0; i < stride; ++i)
            if (data[y * stride + i] != 0) {
                // The first inked row is set once and the last moves along: ink in rows 160 to 190
                // gives {160, 190}.
                if (first < 0)
                    first = int(y);
                last = int(y);
                break;
            }
    return {first, last};
}

// Gives each test a fresh 400 x 200 bitmap but does not make it current, so that a test can also
// draw with no context at all.
class DrawingTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With null data and 0 bytes per row the bitmap allocates its own memory and chooses its
        // stride, which is why the tests ask for the stride instead of computing it.
        mContext = CGBitmapContextCreate(nullptr, kWidth, kHeight, 8, 0, nullptr, kCGImageAlphaPremultipliedFirst);
        ASSERT_NE(mContext, nullptr);
    }
    void TearDown() override
    {
        // The current context is global. It is cleared before the bitmap is released, so that it
        // does not outlast its memory and the next test starts without one.
        NSGraphicsContext::setCurrentContext(nullptr);
        CGContextRelease(mContext);
    }
    static constexpr size_t kWidth = 400;
    static constexpr size_t kHeight = 200;
    CGContextRef mContext = nullptr;
    // The 34 is the size against which the height of a measured line is checked.
    NSStringAttributes mAttributes{"Helvetica-Bold", 34, 1.0, 1.0, NSStringAttributes::Alignment::Center};
};

TEST_F(DrawingTest, TextIsMeasuredWrappedAtTheWidthAndDrawnYUpWhenNotFlipped)
{
    const CGRect one = NSStringDrawing::boundingRectWithSize("Signal", CGSizeMake(kWidth, kHeight), mAttributes);
    EXPECT_GT(one.size.width, 0);
    EXPECT_LT(one.size.width, kWidth);
    EXPECT_GE(one.size.height, 34);
    // A text longer than the width wraps: no wider than it, and taller.
    const std::string longText = "Searching for a signal on every input of this device";
    const CGRect wrapped = NSStringDrawing::boundingRectWithSize(longText, CGSizeMake(kWidth, kHeight), mAttributes);
    EXPECT_LE(wrapped.size.width, kWidth);
    // At least two lines, with one unit of slack for rounding.
    EXPECT_GE(wrapped.size.height, 2 * one.size.height - 1);

    // Drawn at y = 0 of an unflipped context, the text lies along the bottom edge.
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithCGContext(mContext, false));
    NSStringDrawing::drawInRect("Signal", CGRectMake(0, 0, one.size.width, one.size.height), mAttributes);
    auto [first, last] = InkedRows(mContext);
    EXPECT_GE(first, int(kHeight - one.size.height));
    EXPECT_LE(last, int(kHeight) - 1);
    EXPECT_GT(last, first);
}

TEST_F(DrawingTest, TextInAFlippedContextLiesFromTheTopAndNothingIsDrawnWithoutAContext)
{
    // SetUp leaves no current context, so this call has nowhere to draw.
    NSStringDrawing::drawInRect("Signal", CGRectMake(0, 0, kWidth, 50), mAttributes);
    EXPECT_EQ(InkedRows(mContext).first, -1);

    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithCGContext(mContext, true));
    NSStringDrawing::drawInRect("Signal", CGRectMake(0, 0, kWidth, 50), mAttributes);
    auto [first, last] = InkedRows(mContext);
    // Flipped, the rectangle covers rows 0 to 49. The lower bound also proves that something was
    // drawn, as an empty bitmap gives -1.
    EXPECT_GE(first, 0);
    EXPECT_LT(last, 50);
}

TEST_F(DrawingTest, AnImageIsScaledIntoTheWholeRectangle)
{
    // A 2 x 1 picture: a blue pixel left of an opaque red one.
    CTestTemporaryFolder folder("drawing");
    const std::string path = folder.Path("TwoPixels.png");
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(picture));
    // A pixel is one native 32-bit word with alpha in the top byte, so this is opaque blue and the
    // next opaque red.
    pixels[0] = 0xFF0000FF;
    pixels[1] = 0xFFFF0000;
    // Cairo has to be told of pixels written behind its back before it reads the surface again.
    cairo_surface_mark_dirty(picture);
    ASSERT_EQ(cairo_surface_write_to_png(picture, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(picture);
    NSImagePtr image = NSImage::imageWithContentsOfFile(path, "TwoPixels");
    ASSERT_TRUE(image);

    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithCGContext(mContext, false));
    // Each source pixel is stretched to 200 columns and the full 200 rows.
    image->drawInRect(CGRectMake(0, 0, kWidth, kHeight));
    const uint8_t* data = CGBitmapContextGetData(mContext);
    const size_t stride = CGBitmapContextGetBytesPerRow(mContext);
    // Corners keep their source colour: the padded edge fades nothing in.
    for (size_t y : {size_t(0), kHeight - 1}) {
        const uint8_t* left = data + y * stride;
        // The last pixel of the row, 399 * 4 = 1596 bytes in.
        const uint8_t* right = data + y * stride + (kWidth - 1) * 4;
        // The bytes lie in the order blue, green, red, alpha, so blue reads FF 00 00 FF.
        EXPECT_EQ(std::memcmp(left, "\xFF\x00\x00\xFF", 4), 0) << y;
        EXPECT_EQ(std::memcmp(right, "\x00\x00\xFF\xFF", 4), 0) << y;
    }
}

// A picture file that is, or becomes, no regular file of a sensible size is
// neither waited on nor read: it is told, and nothing is drawn.
TEST_F(DrawingTest, APictureThatIsNotARegularFileOfASensibleSizeIsToldAndNotDrawn)
{
    CTestTemporaryFolder folder("drawing");
    const std::string path = folder.Path("Picture.png");
    // Opaque white, so that any drawing shows.
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
    std::memset(cairo_image_surface_get_data(picture), 0xFF, 8);
    cairo_surface_mark_dirty(picture);
    ASSERT_EQ(cairo_surface_write_to_png(picture, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(picture);
    // Loaded while the file is still good, so that the drawing below meets a file that changed
    // after the image was made.
    NSImagePtr image = NSImage::imageWithContentsOfFile(path, "Picture");
    ASSERT_TRUE(image);
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithCGContext(mContext, false));

    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        std::remove(path.c_str());
        file.make(path);
        // A new capture for each kind of file, so that the messages hold this round's alone.
        NSLogTestingCapture log;
        EXPECT_EQ(NSImage::imageWithContentsOfFile(path, "Picture"), nullptr) << file.name;
        image->drawInRect(CGRectMake(0, 0, kWidth, kHeight));
        const std::string told = "Could not read the image " + path + ": " + file.why;
        // Told twice: once by the failed load and once by the drawing of the image loaded earlier.
        EXPECT_EQ(log.messages(), (std::vector<std::string>{told, told}));
        // The bitmap is not cleared between rounds, so ink from one kind of file would fail the
        // later ones as well.
        EXPECT_EQ(InkedRows(mContext), std::make_pair(-1, -1)) << file.name;
    }
}

} // namespace
