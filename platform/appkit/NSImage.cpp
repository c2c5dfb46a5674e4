#include "platform/appkit/NSImage.h"

#include "platform/appkit/NSGraphicsContext.h"
#include "platform/foundation/NSBundle.h"

#include <cairo.h>

#include <fstream>

namespace {

uint32_t BigEndian32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

} // namespace

NSImagePtr NSImage::imageWithContentsOfFile(const std::string& path, const std::string& name)
{
    // The signature, then the first chunk, which must be IHDR with its size.
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[24] = {};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(head), sizeof head))
        return nullptr;
    for (size_t i = 0; i < sizeof kSignature; ++i)
        if (head[i] != kSignature[i])
            return nullptr;
    if (BigEndian32(head + 8) != 13 || std::string(reinterpret_cast<char*>(head + 12), 4) != "IHDR")
        return nullptr;
    const uint32_t width = BigEndian32(head + 16);
    const uint32_t height = BigEndian32(head + 20);
    if (width == 0 || height == 0)
        return nullptr;
    return std::make_shared<NSImage>(name, path, width, height);
}

NSImagePtr NSImage::imageNamed(const std::string& name)
{
    const std::string path = NSBundle::mainBundle()->pathForImageResource(name);
    return path.empty() ? nullptr : imageWithContentsOfFile(path, name);
}

void NSImage::drawInRect(CGRect rect) const
{
    const NSGraphicsContextPtr context = NSGraphicsContext::currentContext();
    if (!context || rect.size.width <= 0 || rect.size.height <= 0)
        return;
    cairo_surface_t* picture = cairo_image_surface_create_from_png(mPath.c_str());
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS && width > 0 && height > 0) {
        cairo_t* cairo = CGContextGetCairo(context->CGContext());
        const CGRect target = context->bitmapRect(rect);
        cairo_save(cairo);
        cairo_rectangle(cairo, target.origin.x, target.origin.y, target.size.width, target.size.height);
        cairo_clip(cairo);
        cairo_translate(cairo, target.origin.x, target.origin.y);
        cairo_scale(cairo, target.size.width / width, target.size.height / height);
        cairo_set_source_surface(cairo, picture, 0, 0);
        // Edge pixels repeat outwards, so scaling fades no border in.
        cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
        cairo_paint(cairo);
        cairo_restore(cairo);
    }
    cairo_surface_destroy(picture);
}

bool NSImage::isEqual(const NSObject* other) const
{
    const auto* image = dynamic_cast<const NSImage*>(other);
    return image && image->mPath == mPath && image->mName == mName;
}

ObjCClass* NSImage::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSImage", nullptr);
    return sClass;
}
