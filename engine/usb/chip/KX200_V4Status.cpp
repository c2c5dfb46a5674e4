#include "engine/usb/chip/KX200_V4Status.h"

KX200_V4Status KX200_V4Status::FromBytes(const uint8_t bytes[kSize])
{
    auto word = [bytes](int offset) { return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8); };
    return {word(0), word(2), word(4), word(6), bytes[8], bytes[9], bytes[10], bytes[11]};
}
