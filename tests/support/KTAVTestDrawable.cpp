/*
 * Moves pictures between a Metal layer, tightly packed BGRA memory and PNG files. FromLayer copies
 * out the texture presented last, WritePNG reorders the pixels to RGB for the engine's writer, and
 * ReadPNG has libpng decode a file back to BGRA. A picture written and read back therefore loses
 * its original alpha.
 */
#include "tests/support/KTAVTestDrawable.h"

#include "engine/buffers/KTAVPNGWriter.h"
#include "platform/metal/MTLTexture.h"
#include "platform/quartzcore/CAMetalLayer.h"
#include "platform/quartzcore/testing/CAMetalLayerTesting.h"

#include <png.h>

#include <cstdio>
#include <memory>

KTAVTestDrawable KTAVTestDrawable::FromLayer(const CAMetalLayer& layer)
{
    KTAVTestDrawable drawable;
    const std::shared_ptr<MTLTexture> texture = CAMetalLayerTesting::GetPresentedTexture(layer);
    // With no presented texture the default 0 x 0 drawable goes back, which callers detect with
    // IsEmpty.
    if (!texture)
        return drawable;
    drawable.width = static_cast<int32_t>(texture->width());
    drawable.height = static_cast<int32_t>(texture->height());
    // The vector needs its full size first, because getBytes writes through the raw pointer. Rows
    // are width * 4 bytes with no padding, as Pixel expects.
    drawable.bgra.resize(static_cast<size_t>(drawable.width) * static_cast<size_t>(drawable.height) * 4);
    texture->getBytes(drawable.bgra.data(), static_cast<NSUInteger>(drawable.width) * 4,
                      MTLRegionMake2D(0, 0, texture->width(), texture->height()), 0);
    return drawable;
}

bool KTAVTestDrawable::WritePNG(const std::string& path) const
{
    if (IsEmpty())
        return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i) {
        // Bytes 2, 1, 0 of a BGRA pixel become R, G, B, and byte 3 is dropped.
        rgb[i * 3] = bgra[i * 4 + 2];
        rgb[i * 3 + 1] = bgra[i * 4 + 1];
        rgb[i * 3 + 2] = bgra[i * 4];
    }
    return KTAVPNGWriter::WriteRGB(path, rgb.data(), width, height, width * 3);
}

bool KTAVTestDrawable::ReadPNG(const std::string& path, KTAVTestDrawable* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The null test comes first, so no file is opened without a place for the result. libpng
    // requires the version to be set before this call.
    if (!out || !png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set between the begin and finish calls: PNG_IMAGE_SIZE depends on it, and it tells libpng
    // which layout to produce. A 2 x 2 image then needs 16 bytes.
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // out is written after decoding has succeeded, so a failed read leaves the caller's picture
    // unchanged.
    out->width = static_cast<int32_t>(image.width);
    out->height = static_cast<int32_t>(image.height);
    out->bgra = std::move(pixels);
    return true;
}
