#pragma once

#include "tests/support/GuardedMemory.h"

#include <cstddef>
#include <cstdint>
#include <span>

// A kernel's input or output buffer between PROT_NONE pages. The data lies
// flush against the page after it (Flush::End) or the page before it
// (Flush::Start). With Flush::End the start is rounded down to the alignment,
// so the data ends exactly at the guard when its size is a multiple of it; the
// spare bytes around the data inside the mapping hold the poison byte.
class CKernelGuardedBuffer {
public:
    enum class Flush { End, Start };
    static constexpr uint8_t kPoison = 0xA5;

    explicit CKernelGuardedBuffer(size_t size, Flush flush = Flush::End, size_t alignment = 16,
                                  uint8_t poison = kPoison);
    // A buffer holding a copy of bytes.
    CKernelGuardedBuffer(std::span<const uint8_t> bytes, Flush flush = Flush::End, size_t alignment = 16,
                         uint8_t poison = kPoison);

    uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }
    std::span<uint8_t> Bytes() const { return {mData, mSize}; }
    // First bytes of the PROT_NONE pages before and after the mapped pages.
    const uint8_t* LeadingGuard() const { return mMemory.LeadingGuard(); }
    const uint8_t* TrailingGuard() const { return mMemory.TrailingGuard(); }
    // Whether every spare byte still holds the poison (nothing wrote outside).
    bool SpareBytesIntact() const;

private:
    GuardedMemory mMemory;
    uint8_t* mData = nullptr;
    size_t mSize = 0;
    uint8_t mPoison = kPoison;
};
