#include "engine/codecs/bitstream/HEVCEmulationPrevention.h"

#include <cstring>

namespace {

// The walk shared by removal and counting: calls emit(byte) for every byte
// kept; returns the number of bytes dropped, or -1.
template <class Emit>
int32_t WalkEmulationPrevention(const uint8_t* source, int32_t length, Emit emit) {
    int32_t zeros = 0;
    int32_t dropped = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t b = source[i];
        if (zeros >= 2) {
            if (b == 0x03) {
                if (i + 1 < length && source[i + 1] > 0x03)
                    return -1;
                ++dropped;
                zeros = 0;
                continue;
            }
            if (b <= 0x02)
                return -1;
        }
        emit(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return dropped;
}

}  // namespace

int32_t HEVCRemoveEmulationPrevention(uint8_t* destination, const uint8_t* source, int32_t length) {
    if (!destination || !source || length < 0)
        return -1;
    if (length < 3) {
        std::memmove(destination, source, static_cast<size_t>(length));
        return length;
    }
    int32_t written = 0;
    // Writing never overtakes reading, so the copy may run in place.
    const int32_t dropped = WalkEmulationPrevention(source, length, [&](uint8_t b) { destination[written++] = b; });
    return dropped < 0 ? -1 : written;
}

int32_t HEVCCountEmulationPrevention(const uint8_t* source, int32_t length) {
    if (!source || length < 0)
        return -1;
    if (length < 3)
        return 0;
    return WalkEmulationPrevention(source, length, [](uint8_t) {});
}

int32_t HEVCStripEmulationPrevention(const uint8_t* source, uint8_t* destination, int32_t length) {
    if (!source || !destination || length <= 0)
        return 0;
    int32_t written = 0;
    int32_t zeros = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t b = source[i];
        if (zeros >= 2 && b == 0x03) {
            zeros = 0;
            continue;
        }
        destination[written++] = b;
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return written;
}

int32_t HEVCInsertEmulationPrevention(const uint8_t* source, uint8_t* destination, int32_t length) {
    if (!source || !destination || length <= 0)
        return 0;
    int32_t written = 0;
    int32_t zeros = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t b = source[i];
        if (zeros >= 2 && b <= 0x03) {
            destination[written++] = 0x03;
            zeros = 0;
        }
        destination[written++] = b;
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return written;
}
