/*
 * Creates and destroys bitmap contexts that pair a cairo image surface with a cairo drawing state.
 * CGBitmapContextCreate checks the pixel layout and size, then takes either the caller's memory or
 * storage allocated by cairo, and both paths end in WrapSurface. The context owns the surface, the
 * drawing state and one colour space reference until CGContextRelease. The accessors accept a null
 * context and answer zero or null.
 */
#include "platform/coregraphics/CGBitmapContext.h"

#include <cairo.h>

#include <bit>
#include <climits>

static_assert(std::endian::native == std::endian::little,
              "ARGB32 words lie as B, G, R, A in memory only on little-endian builds");

namespace {

// Takes the surface over. Null when cairo could not make it or, with a
// non-zero requiredStride, when its rows are not that many bytes long.
CGContextRef WrapSurface(cairo_surface_t* surface, size_t width, size_t height, size_t requiredStride,
                         CGColorSpaceRef space)
{
    // Cairo reports failure through an error surface rather than a null pointer, so the status has
    // to be asked.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        (requiredStride != 0 && size_t(cairo_image_surface_get_stride(surface)) != requiredStride)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto* context = new CGContext;
    context->surface = surface;
    context->cairo = cairo_create(surface);
    context->width = width;
    context->height = height;
    context->colorSpace = CGColorSpaceRetain(space);
    return context;
}

CGContextRef CreateOverMemory(void* data, size_t width, size_t height, size_t bytesPerRow, CGColorSpaceRef space)
{
    // Dividing INT_MAX by the row length bounds the total byte count without a multiplication that
    // could overflow. For width 100, a row of 400 or 404 bytes passes, 396 is too short and 402 is
    // not a whole number of pixels.
    if (bytesPerRow < width * 4 || bytesPerRow % 4 != 0 || bytesPerRow > size_t(INT_MAX) ||
        height > size_t(INT_MAX) / bytesPerRow)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data),
                                                                   CAIRO_FORMAT_ARGB32, int(width), int(height),
                                                                   int(bytesPerRow));
    // A required stride of 0 turns the row check off, since the caller's rows may carry padding.
    return WrapSurface(surface, width, height, 0, space);
}

}  // namespace

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, uint32_t bitmapInfo)
{
    const uint32_t byteOrder = bitmapInfo & kCGBitmapByteOrderMask;
    if (bitsPerComponent != 8 || (bitmapInfo & kCGBitmapAlphaInfoMask) != kCGImageAlphaPremultipliedFirst ||
        (byteOrder != kCGBitmapByteOrderDefault && byteOrder != kCGBitmapByteOrder32Little) ||
        (bitmapInfo & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask)) != 0)
        return nullptr;
    // The order matters: width is known to be non-zero and at most INT_MAX / 4 before width * 4 is
    // used as a divisor. The limits also make the later casts to int lossless.
    if (width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX / (width * 4))
        return nullptr;
    if (data != nullptr)
        return CreateOverMemory(data, width, height, bytesPerRow == 0 ? width * 4 : bytesPerRow, space);
    if (bytesPerRow != 0 && bytesPerRow != width * 4)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    // Both readers of these bytes take rows of width x 4 bytes.
    return WrapSurface(surface, width, height, width * 4, space);
}

uint8_t* CGBitmapContextGetData(CGContextRef context)
{
    if (context == nullptr)
        return nullptr;
    // Cairo may hold back drawing, so it is flushed before the pixels are read directly.
    cairo_surface_flush(context->surface);
    return cairo_image_surface_get_data(context->surface);
}

size_t CGBitmapContextGetBytesPerRow(CGContextRef context)
{
    return context == nullptr ? 0 : size_t(cairo_image_surface_get_stride(context->surface));
}

size_t CGBitmapContextGetWidth(CGContextRef context)
{
    return context == nullptr ? 0 : context->width;
}

size_t CGBitmapContextGetHeight(CGContextRef context)
{
    return context == nullptr ? 0 : context->height;
}

void CGContextRelease(CGContextRef context)
{
    if (context == nullptr)
        return;
    // The drawing state holds its own reference to the surface; the second call drops the one
    // taken over in WrapSurface.
    cairo_destroy(context->cairo);
    cairo_surface_destroy(context->surface);
    CGColorSpaceRelease(context->colorSpace);
    delete context;
}

cairo_t* CGContextGetCairo(CGContextRef context)
{
    return context == nullptr ? nullptr : context->cairo;
}

cairo_surface_t* CGContextGetCairoSurface(CGContextRef context)
{
    return context == nullptr ? nullptr : context->surface;
}
