/*
 * Decodes a PNG and draws it into memory that the caller owns, checking orientation, blending and
 * row padding. The picture is written with cairo to a temporary file, loaded through a data
 * provider, and drawn into a context whose rows are longer than the pixels need. Other tests cover
 * refused row lengths and files that cannot be read.
 */
#include "platform/coregraphics/CGImage.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A 4 x 2 PNG: the top row opaque red, the bottom row half-transparent blue.
std::string WritePNG()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgba(cairo, 1, 0, 0, 1);
    cairo_rectangle(cairo, 0, 0, 4, 1);
    cairo_fill(cairo);
    cairo_set_source_rgba(cairo, 0, 0, 1, 0.5);
    cairo_rectangle(cairo, 0, 1, 4, 1);
    cairo_fill(cairo);
    cairo_destroy(cairo);
    // A modifiable array, because mkstemps writes the chosen name over the six X characters. The 4
    // passed below is the length of ".png", the suffix it must leave alone.
    char path[] = "/tmp/pontaro-cgimage-XXXXXX.png";
    // Creates the file to reserve a unique name. The descriptor is closed at once, since cairo
    // opens the file again by its path.
    const int fd = mkstemps(path, 4);
    if (fd >= 0)
        close(fd);
    cairo_surface_write_to_png(surface, path);
    cairo_surface_destroy(surface);
    return path;
}

TEST(CGImageTest, APNGDrawsIntoTheCallersRowsUpright)
{
    const std::string path = WritePNG();
    CGDataProviderRef provider = CGDataProviderCreateWithFilename(path.c_str());
    CGImageRef image = CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault);
    // The provider and the file are both gone before the image is drawn, so the image must not
    // depend on either.
    CGDataProviderRelease(provider);
    std::remove(path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 4u);
    EXPECT_EQ(CGImageGetHeight(image), 2u);

    // Rows of 64 bytes, as a pixel buffer pads them; the padding stays untouched.
    std::vector<uint8_t> memory(64 * 2, 0xEE);
    // Clears the 4 x 4 = 16 pixel bytes of each row and leaves the other 48 at 0xEE. Without this
    // the half-transparent row would blend with the filler.
    for (int y = 0; y < 2; ++y)
        std::fill_n(memory.data() + y * 64, 16, 0);
    CGContextRef context = CGBitmapContextCreate(memory.data(), 4, 2, 8, 64, nullptr,
                                                 kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    ASSERT_NE(context, nullptr);
    CGContextDrawImage(context, CGRectMake(0, 0, 4, 2), image);
    CGContextRelease(context);
    const uint8_t red[4] = {0, 0, 255, 255};
    // Half-transparent blue over cleared memory: 255 x 0.5 is about 128 for blue and for alpha, in
    // blue, green, red, alpha order. An upside-down image would put these values in the first row.
    const uint8_t blue[4] = {128, 0, 0, 128};
    for (int x = 0; x < 4; ++x) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(memory[x * 4 + i], red[i]) << x;
            EXPECT_NEAR(memory[64 + x * 4 + i], blue[i], 1) << x;
        }
    }
    // Byte 16 is the first padding byte of the top row, and byte 64 + 63 the last of the bottom
    // row.
    EXPECT_EQ(memory[16], 0xEE);
    EXPECT_EQ(memory[64 + 63], 0xEE);
    CGImageRelease(image);
}

TEST(CGImageTest, ContextsOverMemoryNeedRowsThatHoldTheWidth)
{
    std::vector<uint8_t> memory(4096);
    const uint32_t info = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;
    // Sixteen pixels need 16 x 4 = 64 bytes a row, so 63 is one short.
    EXPECT_EQ(CGBitmapContextCreate(memory.data(), 16, 4, 8, 63, nullptr, info), nullptr);
    EXPECT_EQ(CGBitmapContextCreate(memory.data(), 16, 4, 8, 62, nullptr, info), nullptr);
    EXPECT_EQ(CGBitmapContextCreate(memory.data(), 16, 4, 8, 64, nullptr, kCGImageAlphaPremultipliedLast), nullptr);
    // Zero picks the smallest row that fits, 64 bytes, also when the caller supplies the memory.
    CGContextRef context = CGBitmapContextCreate(memory.data(), 16, 4, 8, 0, nullptr, info);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(CGBitmapContextGetData(context), memory.data());
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), 64u);
    CGContextRelease(context);
}

TEST(CGImageTest, UnreadableFilesGiveNoImage)
{
    CGDataProviderRef provider = CGDataProviderCreateWithFilename("/nonexistent/file.png");
    // A missing file shows up here at the latest: the result is a null image, not a crash or an
    // empty picture.
    EXPECT_EQ(CGImageCreateWithPNGDataProvider(provider, nullptr, false, kCGRenderingIntentDefault), nullptr);
    CGDataProviderRelease(provider);
    EXPECT_EQ(CGDataProviderCreateWithFilename(nullptr), nullptr);
    EXPECT_EQ(CGImageCreateWithPNGDataProvider(nullptr, nullptr, false, kCGRenderingIntentDefault), nullptr);
}

}  // namespace
