/*
 * Moves and releases the holds of a mapped frame so that each hold is dropped once.
 */
#include "portable-core/frames/core/CAbstractFrameMappedLock.h"

#include <utility>

#include "portable-core/frames/core/FrameAliasAndMapLocks.h"

// Constant initialization makes this ready before any dynamic initializer copies it into a lock.
constinit const CImageBufferSpec kEmptyMappedBuffer{};

CAbstractFrameMappedLock::CAbstractFrameMappedLock(CAbstractFrameMappedLock&& other) noexcept
    : mLocked(std::move(other.mLocked)), mMapWrite(other.mMapWrite), mHoldsMap(other.mHoldsMap),
      mBuffer(other.mBuffer)
{
    // A moved-from lock must not release the map hold again.
    other.mHoldsMap = false;
    other.mMapWrite = false;
}

CAbstractFrameMappedLock& CAbstractFrameMappedLock::operator=(CAbstractFrameMappedLock&& other) noexcept
{
    if (this != &other) {
        // Its own holds go first, or overwriting the flags would lose them.
        ReleaseMappedFrameHolds(*this);
        mLocked = std::move(other.mLocked);
        mMapWrite = other.mMapWrite;
        mHoldsMap = other.mHoldsMap;
        mBuffer = other.mBuffer;
        other.mHoldsMap = false;
        other.mMapWrite = false;
    }
    return *this;
}

CAbstractFrameMappedLock::~CAbstractFrameMappedLock()
{
    ReleaseMappedFrameHolds(*this);
}
