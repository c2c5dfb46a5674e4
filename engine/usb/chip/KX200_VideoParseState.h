#pragma once

#include <cstdint>

// The stream parser's video state, one per chip context; it outlives the
// parser objects made at every format change.
struct KX200_VideoParseState {
    // Byte offset of the next line in the frame buffer; negative before the
    // first line of a first field. Kept wide so a stream that never ends its
    // field cannot run it past the integer range.
    int64_t writePosition = 0;
    int32_t fieldOffset = 0;
    // Bit 0: inside a field; bit 1: the frame has no destination buffer.
    int32_t frameFlags = 0;
    int32_t syncPending = 0;
    int32_t headerSeen = 0;
    int32_t videoBytesToCome = 0;
    int32_t audioBytesToCome = 0;
    int32_t packetLength = 0;
    uint8_t lastFlags = 0;
    uint8_t fieldHistory = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameCounter = 0;
    int32_t lastShortFrame = 0;
    int32_t lastShortField = 0;
    int32_t shortFrameRepeats = 0;
    int32_t shortFieldRepeats = 0;
    int32_t lineRemainder = 0;
    int32_t headerHistory = 0;
    int32_t audioPatternCounter = 0;
    int32_t missingFrameTimer = 0;
    int32_t missingFrameState = 0;
};
