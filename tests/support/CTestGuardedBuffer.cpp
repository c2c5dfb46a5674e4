/*
 * Right-aligns the copy, so any slack from page rounding lies before it.
 */
#include "tests/support/CTestGuardedBuffer.h"

#include <cstring>

CTestGuardedBuffer::CTestGuardedBuffer(const uint8_t* bytes, size_t size)
    : mMemory(size), mData(mMemory.End() - size), mSize(size) {
    if (size)
        std::memcpy(mData, bytes, size);
}
