#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>

// A private anonymous mapping whose readable and writable region lies between
// two PROT_NONE pages, so that a read or write one byte before or after it
// faults. The region is a whole number of pages (possibly none).
class GuardedMemory {
public:
    explicit GuardedMemory(size_t usableBytes)
    {
        const size_t page = PageSize();
        mUsableSize = (usableBytes + page - 1) / page * page;
        mMappedSize = mUsableSize + 2 * page;
        void* base = mmap(nullptr, mMappedSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            throw std::bad_alloc();
        mBase = static_cast<uint8_t*>(base);
        if (mUsableSize != 0 && mprotect(mBase + page, mUsableSize, PROT_READ | PROT_WRITE) != 0) {
            munmap(mBase, mMappedSize);
            throw std::bad_alloc();
        }
    }
    ~GuardedMemory() { munmap(mBase, mMappedSize); }
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    static size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

    uint8_t* Begin() const { return mBase + PageSize(); }
    uint8_t* End() const { return Begin() + mUsableSize; }
    size_t Size() const { return mUsableSize; }
    // First bytes of the PROT_NONE pages before and after the region.
    const uint8_t* LeadingGuard() const { return mBase; }
    const uint8_t* TrailingGuard() const { return End(); }

private:
    uint8_t* mBase = nullptr;
    size_t mUsableSize = 0;
    size_t mMappedSize = 0;
};
