#include "portable-core/threads/CNoxRingBuffer.h"

#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CNoxRingBuffer::CNoxRingBuffer(const char* name) : mName(name != nullptr ? name : "")
{
    Reset();
}

CNoxRingBuffer::~CNoxRingBuffer()
{
    Free();
}

bool CNoxRingBuffer::Allocate(int size)
{
    CNoxThreadMutexLocker locker(mMutex);
    Free();
    if (size < 0)
        return false;
    // A ring of 0 bytes is allocated too and stores nothing; a 0-byte calloc
    // may answer null, so it asks for one byte.
    mStorage = static_cast<uint8_t*>(std::calloc(size > 0 ? static_cast<size_t>(size) : 1, 1));
    if (mStorage == nullptr)
        return false;
    mSize.store(size, std::memory_order_relaxed);
    return true;
}

void CNoxRingBuffer::Free()
{
    CNoxThreadMutexLocker locker(mMutex);
    std::free(mStorage);
    mStorage = nullptr;
    mSize.store(0, std::memory_order_relaxed);
    Reset();
}

void CNoxRingBuffer::Reset()
{
    CNoxThreadMutexLocker locker(mMutex);
    if (mStorage != nullptr)
        std::memset(mStorage, 0, static_cast<size_t>(mSize.load(std::memory_order_relaxed)));
    mWritePosition = 0;
    mReadPosition = 0;
    mFill.store(0, std::memory_order_relaxed);
    mOverrunCount = 0;
    mBytesRead = 0;
}

int CNoxRingBuffer::Write(const void* data, int length, bool* overrun, bool halveOnOverrun)
{
    CNoxThreadMutexLocker locker(mMutex);
    if (overrun != nullptr)
        *overrun = false;
    const int32_t size = mSize.load(std::memory_order_relaxed);
    if (data == nullptr || mStorage == nullptr || length <= 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int32_t oldWrite = mWritePosition;
    const int32_t read = mReadPosition;
    const int32_t fill = mFill.load(std::memory_order_relaxed);
    int32_t count = 0;
    int32_t newWrite = 0;
    bool passed = false;

    if (oldWrite + length < size) {
        count = length;
        std::memcpy(mStorage + oldWrite, bytes, static_cast<size_t>(count));
        newWrite = oldWrite + count;
        passed = fill > 0 && oldWrite <= read && read < newWrite;
    } else {
        // Only the last size bytes of an overlong block fit.
        count = std::min(length, size);
        bytes += length - count;
        const int32_t tail = size - oldWrite;
        std::memcpy(mStorage + oldWrite, bytes, static_cast<size_t>(tail));
        std::memcpy(mStorage, bytes + tail, static_cast<size_t>(count - tail));
        newWrite = count - tail;
        passed = fill > 0 && (oldWrite <= read || newWrite > read);
    }
    mWritePosition = newWrite;
    mFill.store(fill + count, std::memory_order_relaxed);

    if (passed) {
        if (halveOnOverrun) {
            // The reader goes on with the newest half of the ring.
            int32_t newRead = newWrite + size / 2;
            if (newRead > size)
                newRead -= size;
            mReadPosition = newRead;
            mFill.store(size / 2, std::memory_order_relaxed);
            ++mOverrunCount;
        } else {
            // The reader restarts at the block just written.
            int32_t newRead = newWrite - count;
            if (newRead < 0)
                newRead += size;
            mReadPosition = newRead;
            mFill.store(size, std::memory_order_relaxed);
        }
    }
    if (overrun != nullptr)
        *overrun = passed;
    return count;
}

int CNoxRingBuffer::Read(void* destination, int length, bool skipOnly)
{
    CNoxThreadMutexLocker locker(mMutex);
    const int32_t size = mSize.load(std::memory_order_relaxed);
    if (mStorage == nullptr || (destination == nullptr && !skipOnly))
        return 0;
    if (mReadPosition > size)
        mReadPosition -= size;
    const int32_t fill = mFill.load(std::memory_order_relaxed);
    const int32_t n = std::min(length, fill);
    if (n < 1)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    const int32_t read = mReadPosition;
    if (read + n < size) {
        if (!skipOnly)
            std::memcpy(out, mStorage + read, static_cast<size_t>(n));
        mReadPosition = read + n;
    } else {
        const int32_t tail = size - read;
        if (!skipOnly) {
            std::memcpy(out, mStorage + read, static_cast<size_t>(tail));
            std::memcpy(out + tail, mStorage, static_cast<size_t>(n - tail));
        }
        mReadPosition = read + n - size;
    }
    mFill.store(fill - n, std::memory_order_relaxed);
    mBytesRead = std::min(size, mBytesRead + n);
    return n;
}

bool CNoxRingBuffer::Reread(void* destination, int length) const
{
    CNoxThreadMutexLocker locker(mMutex);
    const int32_t size = mSize.load(std::memory_order_relaxed);
    if (mStorage == nullptr || destination == nullptr || length < 1 ||
        length > size - mFill.load(std::memory_order_relaxed) || length > mBytesRead)
        return false;
    auto* out = static_cast<uint8_t*>(destination);
    int32_t start = (mReadPosition % size) - length;
    if (start < 0)
        start += size;
    const int32_t first = std::min(length, size - start);
    std::memcpy(out, mStorage + start, static_cast<size_t>(first));
    std::memcpy(out + first, mStorage, static_cast<size_t>(length - first));
    return true;
}

int CNoxRingBuffer::Skip(int length)
{
    return Read(nullptr, length, true);
}

int CNoxRingBuffer::GetFreeSpace() const
{
    return mSize.load(std::memory_order_relaxed) - mFill.load(std::memory_order_relaxed);
}

int CNoxRingBuffer::GetOverrunCount() const
{
    CNoxThreadMutexLocker locker(mMutex);
    return mOverrunCount;
}
