#pragma once

#include <cstddef>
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

// The controller's update loader (7-bit address 0x36) and the handshake of
// its firmware images. The two accepted third bytes of the present answer
// are kSorrelControllerAccepted and kSorrelControllerWaiting.
inline constexpr uint8_t kSorrelLoaderEntryRequest = 0x5A;
inline constexpr uint8_t kSorrelLoaderEntryAck[3] = {0x5A, 0xA5, 0x01};
inline constexpr uint8_t kSorrelLoaderConfigUnlock[3] = {0xC0, 0xF1, 0x6E};
inline constexpr uint8_t kSorrelLoaderEraseDone[3] = {0xE0, 0x0D, 0x00};
inline constexpr uint8_t kSorrelLoaderEraseRetry[3] = {0xE0, 0x0D, 0x01};
inline constexpr uint8_t kSorrelLoaderProgramReady[3] = {0xB0, 0x0A, 0x00};
inline constexpr uint8_t kSorrelLoaderProgramRefused[3] = {0xB0, 0x0A, 0xFF};
inline constexpr uint8_t kSorrelLoaderChunkAck = 0x79;
inline constexpr uint8_t kSorrelLoaderCommitMarker[2] = {0x5C, 0xC5};
inline constexpr uint8_t kSorrelLoaderPageAccepted[2] = {0x50, 0x00};
inline constexpr uint8_t kSorrelLoaderPageRejected1[2] = {0x50, 0x01};
inline constexpr uint8_t kSorrelLoaderPageRejected2[2] = {0x50, 0x02};
inline constexpr uint8_t kSorrelLoaderRestarted[3] = {0x4C, 0x52, 0x00};
// Written to the controller (0x55) to hand over to its loader; the first
// byte alone is the retry.
inline constexpr uint8_t kSorrelLoaderRequest[7] = {0x7B, 0x4C, 0x44, 0x52, 0x51, 0x00, 0x7D};
inline constexpr uint8_t kSorrelLoaderRequestAck[3] = {0x7B, 0x4C, 0x01};
// Bytes 1-15 of every controller firmware image.
inline constexpr uint8_t kSorrelImageSignature[15] = {'S', 'O', 'R', 'R', 'E', 'L', '-', 'C',
                                                      'T', 'R', 'L', '-', 'I', 'M', 'G'};
// Where an image keeps its version (major, minor, patch).
inline constexpr size_t kSorrelImageVersionOffset = 16;

// Loader commands.
inline constexpr uint8_t kSorrelLoaderReadConfig = 0xA8;
inline constexpr uint8_t kSorrelLoaderWriteConfig = 0xA1;
inline constexpr uint8_t kSorrelLoaderErase = 0xA2;
inline constexpr uint8_t kSorrelLoaderStartProgramming = 0xAB;
inline constexpr uint8_t kSorrelLoaderChunk = 0xA0;
inline constexpr uint8_t kSorrelLoaderCommit = 0xA7;
inline constexpr uint8_t kSorrelLoaderLeave = 0xA4;
