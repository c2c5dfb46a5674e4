/*
 * Loads PNG pictures and draws them with cairo. Loading checks only the head of the file and keeps
 * its path, name and pixel size, not the pixels; drawing reads and decodes the file again at each
 * call. A resource name is turned into a path by the main bundle and then takes the same route as
 * a plain file. Drawing needs a current graphics context on the calling thread, which supplies the
 * cairo handle and the conversion to bitmap coordinates.
 */
#include "platform/appkit/NSImage.h"

#include "platform/appkit/NSGraphicsContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixReadRegularFile.h"

#include <cairo.h>

#include <cerrno>
#include <cstring>

namespace {

// The picture file's bytes; false, told unless the file is missing, when it
// is no regular file of a sensible size or cannot be read.
bool ReadPicture(const std::string& path, std::string& bytes)
{
    const int error = PosixReadRegularFile(path, bytes);
    // Both exceptions mean that nothing lies at the path; the caller's null or skipped draw is
    // answer enough.
    if (error != 0 && error != ENOENT && error != ENOTDIR)
        NSLog("Could not read the image %s: %s", path.c_str(), PosixReadFileErrorText(error).c_str());
    return error == 0;
}

// Hands cairo the next bytes of a picture held in memory.
struct PictureReader {
    // A reference, so the string must outlive the decoding.
    const std::string& bytes;
    size_t done = 0;

    static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length)
    {
        auto* reader = static_cast<PictureReader*>(closure);
        // The count done never passes the size, so the subtraction cannot wrap. With 10 bytes, 8
        // done and 4 asked for, 2 < 4 fails the read and copies nothing.
        if (reader->bytes.size() - reader->done < length)
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, reader->bytes.data() + reader->done, length);
        reader->done += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

uint32_t BigEndian32(const unsigned char* bytes)
{
    // The bytes 00 00 01 02 give 256 + 2 = 258, whatever the machine's own byte order.
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

} // namespace

NSImagePtr NSImage::imageWithContentsOfFile(const std::string& path, const std::string& name)
{
    // The signature, then the first chunk, which must be IHDR with its size.
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::string bytes;
    // 24 bytes reach the end of the height: 8 of signature, then 4 each of chunk length, chunk
    // type, width and height.
    if (!ReadPicture(path, bytes) || bytes.size() < 24)
        return nullptr;
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < sizeof kSignature; ++i)
        if (head[i] != kSignature[i])
            return nullptr;
    if (BigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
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
    std::string bytes;
    if (!ReadPicture(mPath, bytes))
        return;
    PictureReader reader{bytes};
    cairo_surface_t* picture = cairo_image_surface_create_from_png_stream(&PictureReader::Read, &reader);
    // The decoded size counts here, not the stored one, so a file replaced since loading still
    // fills the rectangle.
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS && width > 0 && height > 0) {
        cairo_t* cairo = CGContextGetCairo(context->CGContext());
        const CGRect target = context->bitmapRect(rect);
        cairo_save(cairo);
        cairo_rectangle(cairo, target.origin.x, target.origin.y, target.size.width, target.size.height);
        // The clip is set in bitmap units, before the scaling, and bounds the paint below, which
        // would otherwise spread the repeated edge pixels over the whole bitmap.
        cairo_clip(cairo);
        cairo_translate(cairo, target.origin.x, target.origin.y);
        // A picture 64 wide in a target 16 wide is scaled by 16 / 64 = 0.25.
        cairo_scale(cairo, target.size.width / width, target.size.height / height);
        cairo_set_source_surface(cairo, picture, 0, 0);
        // Edge pixels repeat outwards, so scaling fades no border in.
        cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
        cairo_paint(cairo);
        cairo_restore(cairo);
    }
    // cairo returns a surface object even for a failed decode, so both paths release it here.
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
