#pragma once

#include <cstdint>

// The stream parser's audio state, one per chip context: the staging area
// that takes payload as it arrives and the block being assembled.
struct KX200_AudioParseState {
    static constexpr int32_t kAreaBytes = 8192;

    int32_t blockFill = 0;
    int32_t blockSize = 0;
    int32_t deliveryMark = 0;
    int32_t discardWords = 0;
    int32_t stagedBytes = 0;
    int32_t deficit = 0;
    int32_t nominalRate = 0;
    int32_t gap = 0;
    uint8_t staging[kAreaBytes] = {};
    uint8_t block[kAreaBytes] = {};
};
