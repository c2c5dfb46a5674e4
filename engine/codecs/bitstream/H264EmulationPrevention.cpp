/*
 * Adds and strips the 0x03 bytes that keep start codes from appearing inside a NAL unit; both
 * passes track the last two bytes in a history that starts as 0xFFFF, so no zeros are assumed
 * before the first byte.
 */
#include "engine/codecs/bitstream/H264EmulationPrevention.h"

int32_t InsertEmulationPreventionBytes(const uint8_t* source, uint8_t* destination, int32_t length) {
    if (!source || !destination || length <= 0)
        return 0;
    uint32_t history = 0xFFFF;
    int32_t out = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t b = source[i];
        if ((history & 0xFFFF) == 0 && b <= 3) {
            destination[out++] = 3;
            destination[out++] = b;
            // The inserted 3 ends the zero run, and b may begin a new one: five zeros become 00 00
            // 03 00 00 03 00.
            history = 0x0300 | b;
        } else {
            destination[out++] = b;
            history = (history << 8) | b;
        }
    }
    return out;
}

int32_t RemoveEmulationPreventionBytes(const uint8_t* source, uint8_t* destination, int32_t length) {
    if (!source || !destination || length <= 0)
        return 0;
    uint32_t history = 0xFFFF;
    int32_t out = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t b = source[i];
        if (!((history & 0xFFFF) == 0 && b == 3))
            destination[out++] = b;
        history = (history << 8) | b;
    }
    return out;
}
