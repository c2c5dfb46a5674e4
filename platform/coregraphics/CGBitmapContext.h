#pragma once

#include "platform/coregraphics/CGColorSpace.h"

#include <cstddef>
#include <cstdint>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// The alpha settings of a bitmap context; only premultiplied-first is drawn.
enum CGImageAlphaInfo : uint32_t {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
};
// The byte order bits of a bitmap info: 32-bit words in little-endian order.
// On this little-endian build it lays the pixels as the default order does.
inline constexpr uint32_t kCGBitmapByteOrderDefault = 0;
inline constexpr uint32_t kCGBitmapByteOrder32Little = 0x2000;
inline constexpr uint32_t kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr uint32_t kCGBitmapByteOrderMask = 0x7000;

// A bitmap context over a cairo ARGB32 image surface. A 32-bit word per pixel
// with alpha in its high byte, colour premultiplied: on this little-endian
// build the bytes lie as B, G, R, A in memory. Rows are exactly width x 4
// bytes, so the bytes handed on need no repacking.
struct CGContext {
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    size_t width = 0;
    size_t height = 0;
    CGColorSpaceRef colorSpace = nullptr;
};
using CGContextRef = CGContext*;

// Null unless the layout is 8 bits per component, premultiplied alpha first
// in the default or 32-bit little-endian byte order, and the rows fit: with
// storage owned by the context (data null) a row length of 0 (chosen here:
// width x 4) or width x 4; over the caller's memory (data given, which must
// outlive the context) a row length of at least width x 4 and a multiple of
// 4. Null for an empty or too large size.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo);
// The first byte of the pixels, rows from the top; drawing is flushed first.
uint8_t* CGBitmapContextGetData(CGContextRef context);
size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
size_t CGBitmapContextGetWidth(CGContextRef context);
size_t CGBitmapContextGetHeight(CGContextRef context);
void CGContextRelease(CGContextRef context);

// The cairo drawing state behind a context, for the drawing layers above.
cairo_t* CGContextGetCairo(CGContextRef context);
// The cairo surface the context draws into.
cairo_surface_t* CGContextGetCairoSurface(CGContextRef context);
