#pragma once

#include "engine/buffers/KTAVMemoryPool.h"

#include <cstdint>
#include <string>

// The pool of memory blocks for RAM storage. A block is reused only by a
// request of the same size class (below 1 MiB, below 10 MiB, above) that it
// is large enough for; blocks are never split.
class KTAVMemoryPoolRAM : public KTAVMemoryPool<unsigned char*, long long> {
public:
    KTAVMemoryPoolRAM(const std::string& name, int32_t maxEntryCount, uint64_t sizeLimit);
    ~KTAVMemoryPoolRAM() override;

    // Whole mebibytes of every entry, in use or free.
    int64_t GetTotalSizeMB() override;
    void Dump() override;

    enum SizeClass { SizeClassSmall, SizeClassMedium, SizeClassLarge };
    static SizeClass GetSizeClass(long long size);

protected:
    unsigned char* AllocateRaw(const long long& size) override;
    unsigned char* ReallocateRaw(unsigned char* buffer, const long long& size) override;
    void FreeRaw(unsigned char* buffer) override;
    bool CanReuse(const long long& entrySize, const long long& wanted) override;
    bool CanGrow(const long long& entrySize, const long long& wanted) override;
    // The whole pages inside a block of 64 KiB or more.
    void ReturnPages(unsigned char* buffer, const long long& size) override;
    // The whole pages past wanted, once 64 KiB or more of them may be held:
    // a block made for a larger picture (a placeholder's RGBA) that serves
    // smaller ones kept its whole size resident.
    void ReturnTail(unsigned char* buffer, long long& touched, const long long& wanted) override;
    // Free blocks are kept by size class, the only class a request takes from.
    int GetReuseClass(const long long& size) override;
};
