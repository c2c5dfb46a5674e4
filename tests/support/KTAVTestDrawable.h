#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CAMetalLayer;

// A picture as BGRA rows: the drawable a Metal layer presented last, or a
// PNG file read back. Tests write drawables as PNG with the engine's writer
// and look at their pixels.
struct KTAVTestDrawable {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgra;

    // Empty (0 x 0) before the layer presented anything.
    static KTAVTestDrawable FromLayer(const CAMetalLayer& layer);
    // False when the file cannot be read as an 8-bit RGB or RGBA PNG.
    static bool ReadPNG(const std::string& path, KTAVTestDrawable* out);
    bool WritePNG(const std::string& path) const;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    // B, G, R, A of one pixel.
    const uint8_t* Pixel(int32_t x, int32_t y) const
    {
        return bgra.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
};
