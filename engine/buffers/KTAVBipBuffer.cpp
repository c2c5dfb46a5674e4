/*
 * Keeps a byte queue in one block, as up to two regions. Reserve chooses a place and remembers it,
 * Commit compares that place with the regions to decide which one grows, and Decommit takes from
 * region A and moves B into its role once A is used up. There is a single reservation, so a second
 * Reserve replaces the first.
 */
#include "engine/buffers/KTAVBipBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

KTAVBipBuffer::KTAVBipBuffer(const KTAVBipBuffer& other)
{
    CopyFrom(other);
}

KTAVBipBuffer& KTAVBipBuffer::operator=(const KTAVBipBuffer& other)
{
    // Without this check a self-assignment would free the block it is about to copy.
    if (this != &other) {
        Free();
        CopyFrom(other);
    }
    return *this;
}

KTAVBipBuffer::~KTAVBipBuffer()
{
    Free();
}

void KTAVBipBuffer::CopyFrom(const KTAVBipBuffer& other)
{
    if (other.mBuffer && Allocate(other.mBufferSize)) {
        // The whole block is copied, so bytes filled but not yet committed are there for the
        // copied reservation too.
        std::memcpy(mBuffer, other.mBuffer, static_cast<size_t>(other.mBufferSize));
        mRegionAStart = other.mRegionAStart;
        mRegionASize = other.mRegionASize;
        mRegionBStart = other.mRegionBStart;
        mRegionBSize = other.mRegionBSize;
    }
    mReserveStart = other.mReserveStart;
    mReserveSize = other.mReserveSize;
}

bool KTAVBipBuffer::Allocate(uint64_t size)
{
    if (size == 0)
        return false;
    Free();
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!block)
        return false;
    mBuffer = block;
    mBufferSize = size;
    return true;
}

void KTAVBipBuffer::Free()
{
    if (!mBuffer)
        return;
    mRegionAStart = mRegionASize = 0;
    mRegionBStart = mRegionBSize = 0;
    mBufferSize = 0;
    std::free(mBuffer);
    mBuffer = nullptr;
}

void KTAVBipBuffer::Clear()
{
    mRegionAStart = mRegionASize = 0;
    mRegionBStart = mRegionBSize = 0;
    mReserveStart = mReserveSize = 0;
}

uint8_t* KTAVBipBuffer::Reserve(uint64_t requested, uint64_t* reserved)
{
    uint64_t start;
    uint64_t n;
    if (mRegionBSize != 0) {
        // Once B exists, writing goes on only in the gap between its end and A, which keeps B
        // contiguous. With A at 60 and 20 bytes in B, 40 are free.
        const uint64_t free = mRegionAStart - mRegionBStart - mRegionBSize;
        n = std::min(requested, free);
        if (n == 0)
            return nullptr;
        start = mRegionBStart + mRegionBSize;
    } else {
        const uint64_t after = mBufferSize - mRegionAStart - mRegionASize;
        // The larger side wins, and a tie stays behind A. In a block of 100 with A at 30 and 50
        // long, 20 bytes remain behind it, so the 30 in front are offered.
        if (after >= mRegionAStart) {
            if (after == 0)
                return nullptr;
            n = std::min(requested, after);
            start = mRegionAStart + mRegionASize;
        } else {
            n = std::min(requested, mRegionAStart);
            start = 0;
        }
    }
    mReserveStart = start;
    mReserveSize = n;
    if (reserved)
        *reserved = n;
    return mBuffer + start;
}

void KTAVBipBuffer::Commit(uint64_t size)
{
    if (size == 0) {
        mReserveStart = mReserveSize = 0;
        return;
    }
    const uint64_t n = std::min(size, mReserveSize);
    // Reading may have emptied both regions since Reserve, so the reserved place then becomes A.
    // Otherwise a reservation touching A's end extends A, and one elsewhere extends B.
    if (mRegionASize == 0 && mRegionBSize == 0) {
        mRegionAStart = mReserveStart;
        mRegionASize = n;
    } else if (mReserveStart == mRegionAStart + mRegionASize) {
        mRegionASize += n;
    } else {
        mRegionBSize += n;
    }
    mReserveStart = mReserveSize = 0;
}

uint8_t* KTAVBipBuffer::GetContiguousBlock(uint64_t* size)
{
    if (mRegionASize == 0) {
        if (size)
            *size = 0;
        return nullptr;
    }
    if (size)
        *size = mRegionASize;
    return mBuffer + mRegionAStart;
}

void KTAVBipBuffer::Decommit(uint64_t size)
{
    // At most A is dropped, and any excess is not taken from B: with 20 bytes in A and 30 in B,
    // Decommit(25) leaves 30. When B is empty too, A returns to offset 0 and the whole block can
    // be reserved again.
    if (size >= mRegionASize) {
        mRegionAStart = mRegionBStart;
        mRegionASize = mRegionBSize;
        mRegionBStart = 0;
        mRegionBSize = 0;
    } else {
        mRegionAStart += size;
        mRegionASize -= size;
    }
}
