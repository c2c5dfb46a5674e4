/*
 * Holds LED animations in fixed-size slots, so a whole table is one block with no further
 * allocation.
 */
#pragma once

#include "engine/usb/chip/KX200_LEDFrame.h"

#include <array>
#include <cstdint>

// One entry of the 26-entry animation table.
struct KX200_LEDAnimation {
    static constexpr uint16_t kMaxFrames = 500;

    std::array<KX200_LEDFrame, kMaxFrames> frames{};
    uint16_t frameCount = 1;
    int32_t secondValue = 2;
    uint16_t thirdValue = 0;
    int32_t animationNumber = 0;
    int32_t alwaysSixteen = 16;
    int32_t alwaysZero = 0;
    int32_t modeFlag = 0;
    // Becomes 1 once a parsed file has filled the entry.
    uint8_t loaded = 0;
};

inline constexpr int kKX200AnimationCount = 26;
using KX200_LEDAnimationTable = std::array<KX200_LEDAnimation, kKX200AnimationCount>;
