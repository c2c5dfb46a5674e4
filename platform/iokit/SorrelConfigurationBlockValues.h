#pragma once

#include <cstdint>

// The marker bytes of the 10-byte configuration block (request 0xEC) that
// the board firmware checks: bytes 0-1 and byte 9. Shared by the chip code
// and the simulated device.
inline constexpr uint8_t kSorrelConfigurationMarker[2] = {0x5A, 0xA5};
inline constexpr uint8_t kSorrelConfigurationEndMarker = 0x3C;
