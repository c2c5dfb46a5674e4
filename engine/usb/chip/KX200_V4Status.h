#pragma once

#include <cstdint>

// The generation-4 controller's status block (command 0x04), as read.
struct KX200_V4Status {
    static constexpr uint32_t kSize = 12;

    // Both non-zero while there is a signal.
    uint16_t signal0;
    uint16_t signal1;
    // Lines per field for interlaced signals.
    uint16_t height;
    uint16_t width;
    // Whole frames or fields per second.
    uint8_t rate;
    // Bit 1: rate x 1000/1001; bit 2: the input is full range.
    uint8_t flags;
    // 1..7: 32000, 44100, 48000, 88200, 96000, 176400, 192000 Hz.
    uint8_t audioIndex;
    uint8_t unused;

    static KX200_V4Status FromBytes(const uint8_t bytes[kSize]);
};
