#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/GuardedMemory.h"

// A copy of some bytes placed so that its last byte ends a readable page and
// the next page is not mapped for access: a read one byte past the end
// faults at once, sanitizer or not.
class CTestGuardedBuffer {
public:
    explicit CTestGuardedBuffer(const std::vector<uint8_t>& bytes) : CTestGuardedBuffer(bytes.data(), bytes.size()) {}
    CTestGuardedBuffer(const uint8_t* bytes, size_t size);
    CTestGuardedBuffer(const CTestGuardedBuffer&) = delete;
    CTestGuardedBuffer& operator=(const CTestGuardedBuffer&) = delete;

    uint8_t* Data() { return mData; }
    size_t Size() const { return mSize; }

private:
    GuardedMemory mMemory;
    uint8_t* mData = nullptr;
    size_t mSize = 0;
};
