#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class I2cIO_Base;

// The update of the on-board system controller's firmware through its
// loader: entry handshake, configuration, erase, 512-byte pages, check,
// configuration restore and restart, with every stage and error posted as
// a firmware status (KX200_FirmwareStatus.h).

// Stage codes (posted as stage | 0x80 | percentage) and error codes.
enum : int32_t {
    kKX200UpdateStageAttempt = 0x300,
    kKX200UpdateStageConfig = 0x400,
    kKX200UpdateStageErase = 0x500,
    kKX200UpdateStageErased = 0x800,
    kKX200UpdateStageProgramming = 0x2000,
    kKX200UpdateStagePage = 0x4000,
    kKX200UpdateStageLeaving = 0x8000,
    kKX200UpdateStageLeft = 0x10000,
    kKX200UpdateStageComplete = 0x20000,
    kKX200UpdateErrorNoEntry = 0x100000,
    kKX200UpdateErrorNoImage = 0x200000,
    kKX200UpdateErrorErase = 0x400000,
    kKX200UpdateErrorProgramming = 0x800000,
    kKX200UpdateErrorPage = 0x1000000,
    kKX200UpdateErrorVerify = 0x2000000,
    kKX200UpdateErrorBusy = 0x4000000,
    kKX200UpdateErrorNoRestart = 0x8000000,
    kKX200UpdateErrorModeLost = 0x10000000,
    kKX200UpdateErrorChunk = 0x20000000,
    kKX200UpdateErrorFile = -1,
};

inline constexpr size_t kKX200FirmwarePageBytes = 512;
inline constexpr size_t kKX200FirmwareMinFileBytes = 30668;
inline constexpr size_t kKX200FirmwareMaxFileBytes = 32768;

// The update's state, one for the whole process.
struct KX200_FirmwareUpdateState {
    int32_t status = 0;
    int32_t currentPage = 0;
    int32_t pageCount = 0;
    // "Update page %d..." before each page, "Update config ...%d" before the
    // configuration restore.
    char statusText[64] = {};
    std::array<uint8_t, 64> command{};
    std::array<uint8_t, 3> reply{};
};

// A copy of the process-wide state. Only one update may run in the process
// at a time: nothing guards the state.
KX200_FirmwareUpdateState KX200_GetFirmwareUpdateState();

// One update run with the given mode (only mode 2 exists; others do
// nothing). The outcome is the status it leaves and the statuses it posts.
void KX200_RunControllerUpdate(I2cIO_Base* io, const uint8_t* image, size_t length, int32_t mode);
// 0 when the loader acknowledged the entry request (6 tries), else 1.
int KX200_EnterUpdateMode(I2cIO_Base* io);
// 0 page accepted; 1 or 2 the two rejected replies; 3 no recognised reply;
// kKX200UpdateErrorChunk when a chunk was not acknowledged.
int KX200_WriteFirmwarePage(I2cIO_Base* io, int page, const uint8_t* bytes, size_t pageLength, int32_t mode);
