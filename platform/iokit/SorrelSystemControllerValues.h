#pragma once

#include <cstdint>

// The fixed values of the Sorrel boards' system controller firmware, shared
// by the chip code and the simulated device: the two-byte prefix of every
// command (command register, then the byte every command carries), the
// present answer (two fixed bytes and a third that says accepted or
// waiting) and the busy answer.
inline constexpr uint8_t kSorrelControllerPrefix[2] = {0x20, 0xC3};
inline constexpr uint8_t kSorrelControllerPresent[2] = {0x50, 0x54};
inline constexpr uint8_t kSorrelControllerAccepted = 0x01;
inline constexpr uint8_t kSorrelControllerWaiting = 0x02;
inline constexpr uint8_t kSorrelControllerBusy[3] = {0xB5, 0x59, 0x00};

// Commands behind the prefix.
inline constexpr uint8_t kSorrelControllerPresence = 0x57;
inline constexpr uint8_t kSorrelControllerVersion = 0x58;
inline constexpr uint8_t kSorrelControllerStatus = 0x60;
inline constexpr uint8_t kSorrelControllerOpenEDID = 0x66;
inline constexpr uint8_t kSorrelControllerCloseEDID = 0x77;
inline constexpr uint8_t kSorrelControllerAudioRouting = 0x90;
