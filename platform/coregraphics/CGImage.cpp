/*
 * Loads PNG files into counted images and paints them into bitmap contexts. A provider merely
 * stores the path; the file is opened when the image is created, and the image keeps no link to
 * the provider, which may then be released. Decoded pixels are brought to ARGB32 once at load, so
 * drawing handles a single format.
 */
#include "platform/coregraphics/CGImage.h"

#include <cairo.h>

CGDataProviderRef CGDataProviderCreateWithFilename(const char* path)
{
    if (path == nullptr)
        return nullptr;
    auto* provider = new CGDataProvider;
    provider->path = path;
    return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider)
{
    if (provider != nullptr && --provider->references == 0)
        delete provider;
}

CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat*, bool, CGColorRenderingIntent)
{
    if (source == nullptr)
        return nullptr;
    cairo_surface_t* decoded = cairo_image_surface_create_from_png(source->path.c_str());
    // A failed decode still returns a surface object carrying the error, which is destroyed like
    // any other.
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(decoded);
        return nullptr;
    }
    // Other formats (RGB24 for opaque files, A8 for grey) are drawn into an
    // ARGB32 surface, so every image has one layout.
    cairo_surface_t* surface = decoded;
    if (cairo_image_surface_get_format(decoded) != CAIRO_FORMAT_ARGB32) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(decoded),
                                             cairo_image_surface_get_height(decoded));
        cairo_t* cairo = cairo_create(surface);
        cairo_set_source_surface(cairo, decoded, 0, 0);
        // SOURCE replaces the target pixels, alpha included, instead of blending them with the
        // empty new surface.
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cairo);
        cairo_destroy(cairo);
        cairo_surface_destroy(decoded);
        // One check after painting is enough for the creation too, because cairo calls on a failed
        // surface do nothing and its error status stays.
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
    }
    auto* image = new CGImage;
    image->surface = surface;
    image->width = size_t(cairo_image_surface_get_width(surface));
    image->height = size_t(cairo_image_surface_get_height(surface));
    return image;
}

CGImageRef CGImageRetain(CGImageRef image)
{
    if (image != nullptr)
        ++image->references;
    return image;
}

void CGImageRelease(CGImageRef image)
{
    if (image == nullptr || --image->references > 0)
        return;
    cairo_surface_destroy(image->surface);
    delete image;
}

size_t CGImageGetWidth(CGImageRef image)
{
    return image == nullptr ? 0 : image->width;
}

size_t CGImageGetHeight(CGImageRef image)
{
    return image == nullptr ? 0 : image->height;
}

cairo_surface_t* CGImageGetCairoSurface(CGImageRef image)
{
    return image == nullptr ? nullptr : image->surface;
}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image)
{
    // Empty images and rectangles leave before the divisions below; a zero scale would also put
    // the cairo state into a lasting error.
    if (context == nullptr || image == nullptr || image->width == 0 || image->height == 0 || rect.size.width <= 0 ||
        rect.size.height <= 0)
        return;
    cairo_t* cairo = CGContextGetCairo(context);
    cairo_save(cairo);
    // The rectangle's origin is the lower-left corner; cairo's the upper-left.
    const double top = double(CGBitmapContextGetHeight(context)) - (rect.origin.y + rect.size.height);
    // In a context 100 high, a rectangle at y 10 with height 30 gets top = 100 - 40 = 60.
    cairo_translate(cairo, rect.origin.x, top);
    // An image 200 pixels wide in a rectangle 50 wide gets a scale of 0.25. The source is set
    // after this step because cairo fixes a pattern to the transformation in force when it is set.
    cairo_scale(cairo, rect.size.width / double(image->width), rect.size.height / double(image->height));
    cairo_set_source_surface(cairo, image->surface, 0, 0);
    cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
    cairo_paint(cairo);
    // Brings back the caller's transformation, source and operator, so that repeated draws do not
    // accumulate offsets and scales.
    cairo_restore(cairo);
    cairo_surface_flush(CGContextGetCairoSurface(context));
}
