#pragma once

#include <cstdint>

// The generation-4 controller's picture block (command 0x12), by its byte
// positions. Bytes 5 to 7 are written back as they were read.
struct KX200_V4PictureBlock {
    static constexpr uint32_t kSize = 8;

    static constexpr int kFullRange = 0;
    static constexpr int kBrightness = 1;
    static constexpr int kContrast = 2;
    static constexpr int kSaturation = 3;
    static constexpr int kHue = 4;
};
