#pragma once

#include <cstdint>

// How a frame is to be mapped, a 4-bit set; 0 means any mode.
enum CAbstractFrameMapMode : int32_t {
    kFrameMapModeAny = 0,
    kFrameMapModeRead = 1,
    kFrameMapModeWrite = 2,
    kFrameMapModeReadWrite = 3,
    kFrameMapModeDiscard = 4,
    kFrameMapModeReadDiscard = 5,
    kFrameMapModeWriteDiscard = 6,
    kFrameMapModeReadWriteDiscard = 7,
    kFrameMapModeTarget = 8,
    // A flag beside the set, for frames that can map without waiting
    // (CAbstractFrame::CanMapWithoutWaiting): fail rather than wait for the
    // frame's own storage lock.
    kFrameMapModeNoWait = 0x100,
};

// "<AnyMode>" ... "Target"; "<Unknown>" for 9 and above and below 0.
const char* GetFrameMapModeName(const CAbstractFrameMapMode& mode);
