#include "portable-core/JSON/CQJSONNodeAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CQJSON_NODES_FROM_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CQJSON_NODES_FROM_MALLOC 1
#endif
#endif

#ifdef CQJSON_NODES_FROM_MALLOC

void* CQJSONAllocateNode(size_t size)
{
    return ::operator new(size);
}

void CQJSONFreeNode(void* block, size_t)
{
    ::operator delete(block);
}

#else

namespace {

constexpr size_t kGranule = 16;
constexpr size_t kLargestBlock = 256;
constexpr size_t kClasses = kLargestBlock / kGranule;
constexpr size_t kSlabBytes = size_t{64} << 10;
// A thread's list of a size gives a batch back once it holds this many bytes
// (a tree of several MiB comes and goes without touching the shared lists).
constexpr size_t kKeptBytesPerThread = size_t{4} << 20;
constexpr int kBatch = 256;

struct FreeBlock {
    FreeBlock* next;
};

size_t ClassOf(size_t size)
{
    return (size + kGranule - 1) / kGranule - 1;
}

// The lists every thread refills from and spills to, and the slabs. Never
// destroyed: trees may be freed by other static destructors at exit.
struct Shared {
    std::mutex mutex;
    FreeBlock* heads[kClasses] = {};
    std::vector<void*> slabs;  // kept reachable for the process's life
    char* carve = nullptr;
    char* carveEnd = nullptr;
};

Shared& SharedLists()
{
    static Shared* const shared = new Shared();
    return *shared;
}

struct ThreadLists {
    FreeBlock* heads[kClasses] = {};
    int counts[kClasses] = {};
    ~ThreadLists();
};

// Set once this thread's lists are gone (thread exit): its later frees go to
// the shared lists.
thread_local bool tListsEnded = false;

ThreadLists::~ThreadLists()
{
    Shared& shared = SharedLists();
    std::lock_guard<std::mutex> lock(shared.mutex);
    for (size_t c = 0; c < kClasses; ++c) {
        while (FreeBlock* block = heads[c]) {
            heads[c] = block->next;
            block->next = shared.heads[c];
            shared.heads[c] = block;
        }
    }
    tListsEnded = true;
}

ThreadLists& Lists()
{
    static thread_local ThreadLists lists;
    return lists;
}

// Under the shared mutex: up to kBatch blocks of class c onto list.
int Refill(Shared& shared, size_t c, FreeBlock** list)
{
    int taken = 0;
    while (taken < kBatch && shared.heads[c] != nullptr) {
        FreeBlock* block = shared.heads[c];
        shared.heads[c] = block->next;
        block->next = *list;
        *list = block;
        ++taken;
    }
    const size_t size = (c + 1) * kGranule;
    while (taken < kBatch) {
        if (static_cast<size_t>(shared.carveEnd - shared.carve) < size) {
            void* slab = std::malloc(kSlabBytes);
            if (slab == nullptr)
                break;
            shared.slabs.push_back(slab);
            shared.carve = static_cast<char*>(slab);
            shared.carveEnd = shared.carve + kSlabBytes;
        }
        auto* block = reinterpret_cast<FreeBlock*>(shared.carve);
        shared.carve += size;
        block->next = *list;
        *list = block;
        ++taken;
    }
    return taken;
}

} // namespace

void* CQJSONAllocateNode(size_t size)
{
    if (size == 0 || size > kLargestBlock)
        return ::operator new(size);
    const size_t c = ClassOf(size);
    if (tListsEnded) {
        Shared& shared = SharedLists();
        std::lock_guard<std::mutex> lock(shared.mutex);
        FreeBlock* list = nullptr;
        if (Refill(shared, c, &list) == 0)
            throw std::bad_alloc();
        // One block for the caller, the rest back.
        FreeBlock* block = list;
        list = list->next;
        while (list != nullptr) {
            FreeBlock* next = list->next;
            list->next = shared.heads[c];
            shared.heads[c] = list;
            list = next;
        }
        return block;
    }
    ThreadLists& lists = Lists();
    FreeBlock* block = lists.heads[c];
    if (block == nullptr) {
        Shared& shared = SharedLists();
        std::lock_guard<std::mutex> lock(shared.mutex);
        lists.counts[c] += Refill(shared, c, &lists.heads[c]);
        block = lists.heads[c];
        if (block == nullptr)
            throw std::bad_alloc();
    }
    lists.heads[c] = block->next;
    --lists.counts[c];
    return block;
}

void CQJSONFreeNode(void* block, size_t size)
{
    if (block == nullptr)
        return;
    if (size == 0 || size > kLargestBlock) {
        ::operator delete(block);
        return;
    }
    const size_t c = ClassOf(size);
    auto* freed = static_cast<FreeBlock*>(block);
    if (tListsEnded) {
        Shared& shared = SharedLists();
        std::lock_guard<std::mutex> lock(shared.mutex);
        freed->next = shared.heads[c];
        shared.heads[c] = freed;
        return;
    }
    ThreadLists& lists = Lists();
    freed->next = lists.heads[c];
    lists.heads[c] = freed;
    if (static_cast<size_t>(++lists.counts[c]) * (c + 1) * kGranule <= kKeptBytesPerThread)
        return;
    // Too many kept here (a thread that frees what others make): a batch goes
    // back for the others.
    Shared& shared = SharedLists();
    std::lock_guard<std::mutex> lock(shared.mutex);
    for (int i = 0; i < kBatch; ++i) {
        FreeBlock* spilled = lists.heads[c];
        lists.heads[c] = spilled->next;
        spilled->next = shared.heads[c];
        shared.heads[c] = spilled;
    }
    lists.counts[c] -= kBatch;
}

#endif
