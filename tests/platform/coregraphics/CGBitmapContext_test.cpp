/*
 * Checks which bitmap contexts can be made and how their pixels lie in memory. A table pairs
 * creation arguments with the expected outcome, and accepted contexts must report tightly packed
 * rows of four bytes a pixel. A second test paints through the underlying cairo context and reads
 * the raw bytes back.
 */
#include "platform/coregraphics/CGBitmapContext.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ContextCase {
    // Printed when a check fails, since the cases share one loop.
    const char* what;
    size_t width;
    size_t height;
    size_t bitsPerComponent;
    // Zero lets the context choose the length, which comes out as width x 4: 3 pixels give 12
    // bytes, without padding.
    size_t bytesPerRow;
    uint32_t bitmapInfo;
    bool made;
};

TEST(CGBitmapContextTest, MakesOnlyPremultipliedFirstEightBitContextsWithRowsOfFourBytesAPixel)
{
    // The last case asks for 2^20 x 2^20 pixels, which at four bytes each is 2^42 bytes, and must
    // be refused rather than attempted.
    const ContextCase cases[] = {
        {"row length chosen here", 1920, 1080, 8, 0, kCGImageAlphaPremultipliedFirst, true},
        {"row length width x 4", 1280, 720, 8, 1280 * 4, kCGImageAlphaPremultipliedFirst, true},
        {"odd width", 3, 2, 8, 0, kCGImageAlphaPremultipliedFirst, true},
        {"padded rows", 1280, 720, 8, 1280 * 4 + 64, kCGImageAlphaPremultipliedFirst, false},
        {"alpha last", 16, 16, 8, 0, kCGImageAlphaPremultipliedLast, false},
        {"no alpha", 16, 16, 8, 0, kCGImageAlphaNone, false},
        {"16 bits", 16, 16, 16, 0, kCGImageAlphaPremultipliedFirst, false},
        {"no width", 0, 16, 8, 0, kCGImageAlphaPremultipliedFirst, false},
        {"no height", 16, 0, 8, 0, kCGImageAlphaPremultipliedFirst, false},
        {"too large", size_t(1) << 20, size_t(1) << 20, 8, 0, kCGImageAlphaPremultipliedFirst, false},
    };
    CGColorSpaceRef space = CGColorSpaceCreateWithName(kCGColorSpaceITUR_709);
    ASSERT_NE(space, nullptr);
    for (const ContextCase& c : cases) {
        CGContextRef context =
            CGBitmapContextCreate(nullptr, c.width, c.height, c.bitsPerComponent, c.bytesPerRow, space, c.bitmapInfo);
        EXPECT_EQ(context != nullptr, c.made) << c.what;
        if (context != nullptr) {
            EXPECT_EQ(CGBitmapContextGetWidth(context), c.width) << c.what;
            EXPECT_EQ(CGBitmapContextGetHeight(context), c.height) << c.what;
            EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), c.width * 4) << c.what;
            EXPECT_NE(CGBitmapContextGetData(context), nullptr) << c.what;
        }
        // Also reached with null for the refused cases, which CGContextRelease accepts.
        CGContextRelease(context);
    }
    // The context keeps its own reference to the colour space.
    CGContextRef context = CGBitmapContextCreate(nullptr, 4, 4, 8, 0, space, kCGImageAlphaPremultipliedFirst);
    // The name is read from the context after this release, which works only if the context holds
    // a reference of its own.
    CGColorSpaceRelease(space);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->colorSpace->name, kCGColorSpaceITUR_709);
    CGContextRelease(context);
    EXPECT_EQ(CGColorSpaceCreateWithName("no such space"), nullptr);
}

TEST(CGBitmapContextTest, PixelsLieAsPremultipliedBlueGreenRedAlphaFromTheTopRow)
{
    CGContextRef context = CGBitmapContextCreate(nullptr, 4, 2, 8, 0, nullptr, kCGImageAlphaPremultipliedFirst);
    ASSERT_NE(context, nullptr);
    cairo_t* cairo = CGContextGetCairo(context);
    // Red 1.0, green 0.5, blue 0.25 at half opacity, on the top row only.
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    // Cairo takes the colour unmultiplied and stores it multiplied by alpha: blue is 0.25 x 0.5 x
    // 255, about 32. The tolerance of 1 below allows for rounding.
    cairo_set_source_rgba(cairo, 1.0, 0.5, 0.25, 0.5);
    cairo_rectangle(cairo, 0, 0, 4, 1);
    cairo_fill(cairo);
    // A row is 4 x 4 = 16 bytes, so bytes 0 to 15 are the painted row and 16 to 31 the second.
    const uint8_t* data = CGBitmapContextGetData(context);
    EXPECT_NEAR(data[0], 32, 1);   // blue 0.25 x 0.5
    EXPECT_NEAR(data[1], 64, 1);   // green 0.5 x 0.5
    EXPECT_NEAR(data[2], 128, 1);  // red 1.0 x 0.5
    EXPECT_NEAR(data[3], 128, 1);  // alpha
    // A new context starts transparent: the second row is untouched.
    for (size_t i = 16; i < 32; ++i)
        EXPECT_EQ(data[i], 0) << i;
    CGContextRelease(context);
}

} // namespace
