#pragma once

#include <cstdint>
#include <cstring>

// One step of an LED animation: 14 LED data bytes and a duration.
struct KX200_LEDFrame {
    static constexpr uint16_t kDataSize = 14;

    KX200_LEDFrame() = default;
    KX200_LEDFrame(const uint8_t source[kDataSize], int32_t frameDuration)
        : duration(frameDuration)
    {
        std::memcpy(data, source, kDataSize);
    }

    uint8_t data[kDataSize] = {};
    uint16_t dataSize = kDataSize;
    int32_t duration = 0;
};
