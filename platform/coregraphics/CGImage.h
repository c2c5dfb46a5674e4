#pragma once

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/coregraphics/CGGeometry.h"

#include <cstddef>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

// A source of image bytes: here a file known by its path.
struct CGDataProvider {
    std::string path;
    int references = 1;
};
using CGDataProviderRef = CGDataProvider*;

// A decoded image: cairo's ARGB32 surface of the picture (premultiplied,
// B, G, R, A in memory on this little-endian build), counted.
struct CGImage {
    cairo_surface_t* surface = nullptr;
    size_t width = 0;
    size_t height = 0;
    int references = 1;
};
using CGImageRef = CGImage*;

enum CGColorRenderingIntent : int {
    kCGRenderingIntentDefault = 0,
};

// Null for a null path.
CGDataProviderRef CGDataProviderCreateWithFilename(const char* path);
void CGDataProviderRelease(CGDataProviderRef provider);

// The PNG file of the provider decoded by cairo; null when it cannot be read
// or decoded. The decode array, interpolation and intent change nothing.
CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat* decode, bool shouldInterpolate,
                                            CGColorRenderingIntent intent);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
// The stand-in's own: the decoded pixels.
cairo_surface_t* CGImageGetCairoSurface(CGImageRef image);

// Draws the image scaled into the rectangle, whose origin is the context's
// lower-left corner, over what the context holds (source over).
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);
