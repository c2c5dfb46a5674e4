/*
 * Backs the pool's hooks with the C heap: blocks come from malloc, grow by realloc and end in
 * free, and a block's configuration is simply its size in bytes. Three size classes limit which
 * free block may serve a request, so a small request does not tie up a large block. ReturnPages
 * and ReturnTail give physical pages back to the system while the block's address range stays
 * allocated.
 */
#include "engine/buffers/KTAVMemoryPoolRAM.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

KTAVMemoryPoolRAM::KTAVMemoryPoolRAM(const std::string& name, int32_t maxEntryCount, uint64_t sizeLimit)
    : KTAVMemoryPool(name, maxEntryCount, sizeLimit)
{
}

KTAVMemoryPoolRAM::~KTAVMemoryPoolRAM()
{
    // Must run here: in the base destructor, virtual calls no longer reach this class's FreeRaw.
    Clear();
}

int64_t KTAVMemoryPoolRAM::GetTotalSizeMB()
{
    int64_t total = 0;
    ForEachEntry([&total](const Entry& entry) { total += entry.mConfig; });
    return total / 1048576;
}

void KTAVMemoryPoolRAM::Dump()
{
    if (!mLogThrottle->Print("virtual void KTAVMemoryPoolRAM::Dump()", "Memory Pool:\n"))
        return;
    // The engine keeps no diagnostic log: each entry's line is formatted
    // under the pool's mutex and dropped.
    ForEachEntry([](const Entry& entry) {
        char line[512];
        std::snprintf(line, sizeof(line), "  %s %lld bytes %s created %lld\n", entry.IsInUse() ? "used" : "free",
                      entry.mConfig, entry.mOwnerName.c_str(), static_cast<long long>(entry.mCreationTime));
    });
}

KTAVMemoryPoolRAM::SizeClass KTAVMemoryPoolRAM::GetSizeClass(long long size)
{
    if (size < 1048576)
        return SizeClassSmall;
    if (size < 10485760)
        return SizeClassMedium;
    return SizeClassLarge;
}

unsigned char* KTAVMemoryPoolRAM::AllocateRaw(const long long& size)
{
    if (size < 0)
        return nullptr;
    return static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
}

// When realloc fails, or size is negative, the result is null and the old block stays allocated.
unsigned char* KTAVMemoryPoolRAM::ReallocateRaw(unsigned char* buffer, const long long& size)
{
    if (size < 0)
        return nullptr;
    return static_cast<unsigned char*>(std::realloc(buffer, static_cast<size_t>(size)));
}

void KTAVMemoryPoolRAM::FreeRaw(unsigned char* buffer)
{
    std::free(buffer);
}

bool KTAVMemoryPoolRAM::CanReuse(const long long& entrySize, const long long& wanted)
{
    // A free 12 MiB block is refused for a 2 MiB request: big enough, but large against medium.
    return entrySize >= wanted && GetSizeClass(entrySize) == GetSizeClass(wanted);
}

int KTAVMemoryPoolRAM::GetReuseClass(const long long& size)
{
    return GetSizeClass(size);
}

bool KTAVMemoryPoolRAM::CanGrow(const long long& entrySize, const long long& wanted)
{
    return entrySize < wanted;
}

void KTAVMemoryPoolRAM::ReturnPages(unsigned char* buffer, const long long& size)
{
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (buffer == nullptr || size < 65536)
        return;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + static_cast<uintptr_t>(size)) & ~(page - 1);
    // The block's first and last partial pages stay: the allocator's own
    // records may share them.
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

void KTAVMemoryPoolRAM::ReturnTail(unsigned char* buffer, long long& touched, const long long& wanted)
{
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // A tail under 64 KiB keeps its pages, so touched may only rise here, never drop to wanted.
    if (touched - wanted < 65536) {
        touched = std::max(touched, wanted);
        return;
    }
    if (buffer != nullptr && wanted >= 0) {
        // With 4096-byte pages, a page-aligned buffer, touched 1000000 and wanted 100000, offsets
        // 102400 to 999424 go back; rounding start up spares the page that still holds wanted
        // bytes.
        const uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + static_cast<uintptr_t>(wanted) + page - 1) & ~(page - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + static_cast<uintptr_t>(touched)) & ~(page - 1);
        if (end > start)
            madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
    }
    touched = wanted;
}
