#pragma once

#include "portable-core/frames/core/TLockedPtr.h"
#include "portable-core/imageconversion/CImageBufferSpec.h"

// The buffer spec of a lock that maps nothing: default traits, no planes.
extern const CImageBufferSpec kEmptyMappedBuffer;

// A frame mapped into CPU memory: one alias hold (the locked pointer) and,
// while the map flag is set, one map hold, with the planes of the mapping.
// Releasing it drops the map hold first, then the alias hold.
class CAbstractFrameMappedLock {
public:
    CAbstractFrameMappedLock() = default;
    CAbstractFrameMappedLock(CAbstractFrameMappedLock&& other) noexcept;
    CAbstractFrameMappedLock& operator=(CAbstractFrameMappedLock&& other) noexcept;
    CAbstractFrameMappedLock(const CAbstractFrameMappedLock&) = delete;
    CAbstractFrameMappedLock& operator=(const CAbstractFrameMappedLock&) = delete;
    ~CAbstractFrameMappedLock();

    const CCountedPtr<CAbstractFrame>& GetFrame() const { return mLocked.GetFrame(); }
    bool IsAliasWrite() const { return mLocked.IsWrite(); }
    bool IsMapWrite() const { return mMapWrite; }
    bool HoldsMap() const { return mHoldsMap; }
    explicit operator bool() const { return mLocked.GetFrame() != nullptr; }

    CAbstractFrameLockedPtr mLocked;
    bool mMapWrite = false;
    bool mHoldsMap = false;
    // Copied rather than built in place: compilers zero a record of this size
    // with a string store that costs more than a whole uncontended mapping.
    CImageBufferSpec mBuffer = kEmptyMappedBuffer;
};
