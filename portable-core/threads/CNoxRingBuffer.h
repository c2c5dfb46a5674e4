#pragma once

#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <string>

// A named, mutex-guarded ring of bytes. Writes never block and never fail for
// lack of room: passing over unread data keeps either the newest half of the
// ring or restarts the reader at the block just written, and says so.
class CNoxRingBuffer {
public:
    explicit CNoxRingBuffer(const char* name);
    virtual ~CNoxRingBuffer();

    CNoxRingBuffer(const CNoxRingBuffer&) = delete;
    CNoxRingBuffer& operator=(const CNoxRingBuffer&) = delete;

    // Replaces any storage with size zero-filled bytes (also 0 of them); false
    // (size 0) when the allocation fails or the size is negative.
    bool Allocate(int size);
    void Free();
    // Empties the ring and zeroes its bytes.
    void Reset();
    // Returns the bytes stored (at most the size: only the last size bytes of a
    // longer block); 0 for null data, a length of 0 or less, or no storage.
    int Write(const void* data, int length, bool* overrun, bool halveOnOverrun);
    // Returns the bytes taken (at most the fill); skipOnly drops them uncopied.
    int Read(void* destination, int length, bool skipOnly);
    int Skip(int length);
    // Copies the length bytes read last (those just before the read
    // position) again, without moving it; false when they are not all still
    // in the ring (written over, or never there).
    bool Reread(void* destination, int length) const;
    int GetFreeSpace() const;

    int GetSize() const { return mSize.load(std::memory_order_relaxed); }
    int GetFill() const { return mFill.load(std::memory_order_relaxed); }
    int GetOverrunCount() const;
    const std::string& GetName() const { return mName; }

private:
    mutable CNoxThreadMutex mMutex{true};
    uint8_t* mStorage = nullptr;
    // Size and fill are also read without the mutex (GetFreeSpace).
    std::atomic<int32_t> mSize{0};
    int32_t mWritePosition = 0;
    int32_t mReadPosition = 0;
    std::atomic<int32_t> mFill{0};
    std::string mName;
    int32_t mOverrunCount = 0;
    // Bytes read since the ring was last emptied (at most its size): what
    // lies behind the read position that was ever data.
    int32_t mBytesRead = 0;
};
