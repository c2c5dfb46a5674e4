#pragma once

#include <cstdint>

class CAbstractFrameDevice;

// The record of a scoped context lock: the device first, then whether the
// lock is held.
struct CAbstractFrameDeviceContextHolder {
    CAbstractFrameDevice* mDevice = nullptr;
    bool mLocked = false;
};

// The context lock entries of the GPU backends' scoped locks.
int32_t LockFrameDeviceContext(CAbstractFrameDeviceContextHolder& holder);
bool TryLockFrameDeviceContext(CAbstractFrameDeviceContextHolder& holder);
int32_t UnlockFrameDeviceContext(CAbstractFrameDeviceContextHolder& holder);
