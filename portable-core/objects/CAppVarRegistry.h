#pragma once

#include <atomic>
#include <cstdint>

// Layouts shared by every module of the process: the registry block, its
// pages and entries. Each module compiles this code, so fields stay in order.

class CAppVarRegistry;

// One 64-bit value cell: a pointer value itself, or the address of a value
// that the variable's construct callback allocated.
struct CAppVarDatum {
    std::atomic<uint64_t> mValue{0};

    uint64_t Get() const { return mValue.load(std::memory_order_acquire); }
    void Set(uint64_t value) { mValue.store(value, std::memory_order_release); }
    template <class T>
    T* GetPointer() const
    {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(Get()));
    }
    void SetPointer(const void* pointer) { Set(reinterpret_cast<uintptr_t>(pointer)); }
    bool CompareExchange(uint64_t& expected, uint64_t desired)
    {
        return mValue.compare_exchange_weak(expected, desired, std::memory_order_acq_rel, std::memory_order_acquire);
    }
};
static_assert(sizeof(CAppVarDatum) == 8);

struct CAppVarEntry {
    CAppVarDatum datum;
    CAppVarRegistry* registry;  // null while the slot is free
    int32_t references;         // live while above 0
    const char* key;
    const char* signature;      // significant part, or null
};

constexpr int32_t kAppVarEntriesPerPage = 256;

struct CAppVarEntryPage {
    CAppVarEntryPage* next;
    int32_t live;
    int32_t used;  // slots handed out since the page was last empty
    CAppVarEntry entries[kAppVarEntriesPerPage];
};

constexpr int32_t kAppVarArenaSize = 4096;
constexpr int32_t kAppVarTagSize = 48;

// The process's registry. Its lock guards every field after it and every
// entry and page; operations below expect the caller to hold it.
class CAppVarRegistry {
public:
    // Zeroed header and first page, cursor at the arena, tag written.
    CAppVarRegistry();

    CAppVarEntry* FindEntry(const char* key, const char* signature);
    CAppVarEntry* CreateEntry(const char* key, const char* signature, uint64_t datum);
    // True when the released reference was the last one.
    bool ReleaseEntry(CAppVarEntry* entry);
    char* CopyText(const char* text, int32_t length, const char* prefix);
    void FreeText(const char* text);

    // True when the block at the address carries the registry's tag, read
    // without risking a fault.
    static bool HasRegistryTag(const void* address);

    int* LockWord() { return &mLock; }
    std::atomic<int32_t>& UseCount() { return mUseCount; }
    CAppVarEntryPage& FirstPage() { return mFirstPage; }
    bool IsArenaText(const char* text) const { return text >= mArena && text < mArena + kAppVarArenaSize; }

private:
    char mTag[kAppVarTagSize];
    int mLock;
    std::atomic<int32_t> mUseCount;
    char* mArenaCursor;
    CAppVarEntryPage mFirstPage;
    char mArena[kAppVarArenaSize];
};
