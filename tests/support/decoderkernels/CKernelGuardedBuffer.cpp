/*
 * Places a block of bytes against a guard page and fills the rest of the mapping with poison, so
 * stray writes there can be found later.
 */
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

CKernelGuardedBuffer::CKernelGuardedBuffer(size_t size, Flush flush, size_t alignment, uint8_t poison)
    : mMemory(size + (alignment == 0 ? 0 : alignment - 1)), mSize(size), mPoison(poison)
{
    // Runs after mMemory is built, which is why the initializer handles a zero alignment itself.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > GuardedMemory::PageSize())
        throw std::invalid_argument("alignment must be a power of two up to the page size");
    std::memset(mMemory.Begin(), poison, mMemory.Size());
    if (flush == Flush::Start) {
        mData = mMemory.Begin();
    } else {
        const uintptr_t end = reinterpret_cast<uintptr_t>(mMemory.End());
        // Rounding down can move the start by up to alignment - 1 bytes, which the larger mapping
        // allows for. Size 20 at alignment 16 starts 32 bytes before the end, leaving 12 spare
        // bytes behind the data.
        mData = reinterpret_cast<uint8_t*>((end - size) & ~uintptr_t(alignment - 1));
    }
}

CKernelGuardedBuffer::CKernelGuardedBuffer(std::span<const uint8_t> bytes, Flush flush, size_t alignment,
                                           uint8_t poison)
    : CKernelGuardedBuffer(bytes.size(), flush, alignment, poison)
{
    if (!bytes.empty())
        std::memcpy(mData, bytes.data(), bytes.size());
}

bool CKernelGuardedBuffer::SpareBytesIntact() const
{
    const auto poisoned = [this](const uint8_t* from, const uint8_t* to) {
        return std::all_of(from, to, [this](uint8_t byte) { return byte == mPoison; });
    };
    return poisoned(mMemory.Begin(), mData) && poisoned(mData + mSize, mMemory.End());
}
