#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "portable-core/base/NoxHash.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/threads/CSpinLockGuard.h"
#include "portable-core/threads/NoxSpinBackoff.h"

// An open-addressing hash table of counted values that readers search without
// any lock while writers insert and grow under a spin lock of their own.
//
// Key is a plain value with GetHash(), equality, EmptyKey(), RemovedKey() and
// a nested Atomic form (Load/Store) for the slots. Value is a counted class
// (AddRef/Release); the table holds one reference to every value it stores.
//
// Publication: a writer stores a slot's value before its key, with full
// fences around the key, so a reader that sees a key also sees its value.
// Readers take their reference under a busy marker (value word 1) so that a
// writer replacing the value cannot release it under them. A block replaced
// by growth keeps its values until the growth after next; its memory stays
// until the table goes, so a reader still probing it never reads freed
// memory (the blocks grow geometrically, so the retired ones together are
// smaller than the current one).
template <class Key, class Value>
class TBarebonesHashTable {
public:
    // The first block holds NextHashTableSize(capacity) slots.
    explicit TBarebonesHashTable(int capacity) { mCurrent.store(NewBlock(capacity), std::memory_order_release); }
    ~TBarebonesHashTable()
    {
        FreeBlock(mPrevious);
        FreeBlock(mCurrent.load(std::memory_order_acquire));
        while (mRetired) {
            Block* next = mRetired->nextRetired;
            FreeBlock(mRetired);
            mRetired = next;
        }
    }
    TBarebonesHashTable(const TBarebonesHashTable&) = delete;
    TBarebonesHashTable& operator=(const TBarebonesHashTable&) = delete;

    // The value stored under key with a new reference, or null.
    CCountedPtr<Value> Find(const Key& key) const
    {
        const Block* block = mCurrent.load(std::memory_order_acquire);
        const int32_t capacity = block->capacity;
        int32_t index = StartSlot(key, capacity);
        for (int32_t probe = 0; probe < capacity; ++probe) {
            Slot& slot = block->slots[index];
            const Key found = slot.key.Load();
            if (found == key)
                return TakeReference(slot);
            if (found == Key::EmptyKey())
                return nullptr;
            index = index + 1 == capacity ? 0 : index + 1;
        }
        return nullptr;
    }

    // Stores value (the table takes its own reference) under key: false when
    // a new slot was filled, true when the value of an equal key was replaced.
    bool Insert(const Key& key, Value* value)
    {
        for (;;) {
            Block* block = mCurrent.load(std::memory_order_acquire);
            const int32_t capacity = block->capacity;
            int32_t index = StartSlot(key, capacity);
            bool restart = false;
            for (int32_t probe = 0; probe < capacity && !restart; ++probe) {
                Slot& slot = block->slots[index];
                const Key found = slot.key.Load();
                if (found == Key::EmptyKey()) {
                    if (block->count.load(std::memory_order_relaxed) >= block->limit) {
                        const int32_t live =
                            block->count.load(std::memory_order_relaxed) - block->removed.load(std::memory_order_relaxed);
                        GrowFrom(block, std::max<int64_t>(capacity, int64_t{live} * 20));
                        restart = true;
                        break;
                    }
                    CSpinLockGuard guard(&mLock, true);
                    // Another writer may have grown the table or taken this
                    // slot since it was probed.
                    if (mCurrent.load(std::memory_order_acquire) != block || !(slot.key.Load() == Key::EmptyKey())) {
                        restart = true;
                        break;
                    }
                    if (value)
                        value->AddRef();
                    // Sequentially consistent stores: full fences on either
                    // side of the key, which readers see only after the value.
                    slot.value.store(reinterpret_cast<uintptr_t>(value), std::memory_order_seq_cst);
                    do
                        slot.key.Store(key);
                    while (!(slot.key.Load() == key));
                    block->count.fetch_add(1, std::memory_order_seq_cst);
                    return false;
                }
                if (found == key) {
                    CSpinLockGuard guard(&mLock, true);
                    if (mCurrent.load(std::memory_order_acquire) != block) {
                        restart = true;
                        break;
                    }
                    if (value)
                        value->AddRef();
                    Release(Exchange(slot, reinterpret_cast<uintptr_t>(value)));
                    return true;
                }
                index = index + 1 == capacity ? 0 : index + 1;
            }
            if (!restart)
                GrowFrom(block, int64_t{capacity} * 2);
        }
    }

    // Moves every stored value to a new block of at least size slots.
    void Rehash(int size)
    {
        CSpinLockGuard guard(&mLock, true);
        RehashLocked(size);
    }

    // The current block's figures (writers change them under the lock).
    int32_t GetCount() const { return mCurrent.load(std::memory_order_acquire)->count.load(std::memory_order_relaxed); }
    int32_t GetCapacity() const { return mCurrent.load(std::memory_order_acquire)->capacity; }
    int32_t GetLimit() const { return mCurrent.load(std::memory_order_acquire)->limit; }

private:
    static constexpr uintptr_t kBusy = 1;

    struct Slot {
        typename Key::Atomic key;
        std::atomic<uintptr_t> value{0};
    };
    // Header of four 32-bit words, then the slots.
    struct Block {
        std::atomic<int32_t> count{0};
        std::atomic<int32_t> removed{0};
        int32_t capacity = 0;
        int32_t limit = 0;
        Slot* slots = nullptr;
        // The chain of blocks whose values are gone but whose memory a
        // late reader may still probe.
        Block* nextRetired = nullptr;
    };

    static int32_t StartSlot(const Key& key, int32_t capacity)
    {
        return static_cast<int32_t>(key.GetHash() % static_cast<uint32_t>(capacity));
    }

    static Block* NewBlock(int64_t size)
    {
        const int32_t capacity = NextHashTableSize(static_cast<int>(std::min<int64_t>(size, INT32_MAX)));
        Block* block = new Block;
        try {
            block->slots = new Slot[static_cast<size_t>(capacity)];
        } catch (...) {
            delete block;
            throw;
        }
        block->capacity = capacity;
        block->limit = capacity / 10;
        return block;
    }

    // Releases every value of the block, then frees it.
    static void FreeBlock(Block* block)
    {
        if (!block)
            return;
        for (int32_t i = 0; i < block->capacity; ++i)
            Release(Exchange(block->slots[i], 0));
        delete[] block->slots;
        delete block;
    }

    static void Release(uintptr_t word)
    {
        if (word != 0)
            reinterpret_cast<Value*>(word)->Release();
    }

    // Swaps a slot's value word, waiting while a reader holds it busy.
    static uintptr_t Exchange(Slot& slot, uintptr_t desired)
    {
        uintptr_t expected = slot.value.load(std::memory_order_acquire);
        for (int attempt = 0;; ++attempt) {
            if (expected != kBusy &&
                slot.value.compare_exchange_weak(expected, desired, std::memory_order_acq_rel, std::memory_order_acquire))
                return expected;
            if (expected == kBusy) {
                SpinBackoff(attempt);
                expected = slot.value.load(std::memory_order_acquire);
            }
        }
    }

    static CCountedPtr<Value> TakeReference(Slot& slot)
    {
        const uintptr_t word = Exchange(slot, kBusy);
        CCountedPtr<Value> result(reinterpret_cast<Value*>(word));
        slot.value.store(word, std::memory_order_release);
        return result;
    }

    void GrowFrom(const Block* seen, int64_t size)
    {
        CSpinLockGuard guard(&mLock, true);
        if (mCurrent.load(std::memory_order_acquire) == seen)
            RehashLocked(size);
    }

    void RehashLocked(int64_t size)
    {
        Block* old = mCurrent.load(std::memory_order_acquire);
        Block* block = NewBlock(size);
        int32_t moved = 0;
        for (int32_t i = 0; i < old->capacity; ++i) {
            Slot& from = old->slots[i];
            const Key key = from.key.Load();
            if (key == Key::EmptyKey() || key == Key::RemovedKey())
                continue;
            CCountedPtr<Value> value = TakeReference(from);
            int32_t index = StartSlot(key, block->capacity);
            while (!(block->slots[index].key.Load() == Key::EmptyKey()))
                index = index + 1 == block->capacity ? 0 : index + 1;
            block->slots[index].value.store(reinterpret_cast<uintptr_t>(value.detach()), std::memory_order_relaxed);
            block->slots[index].key.Store(key);
            ++moved;
        }
        block->count.store(moved, std::memory_order_relaxed);
        mCurrent.store(block, std::memory_order_seq_cst);
        Retire(mPrevious);
        mPrevious = old;
    }

    // Drops the block's values but keeps its memory for readers that loaded
    // it before two growths ago; the values live on in the newer blocks.
    void Retire(Block* block)
    {
        if (!block)
            return;
        for (int32_t i = 0; i < block->capacity; ++i)
            Release(Exchange(block->slots[i], 0));
        block->nextRetired = mRetired;
        mRetired = block;
    }

    int mLock = 0;
    std::atomic<Block*> mCurrent{nullptr};
    // The block replaced by the last growth, kept whole for readers still in
    // it, and the older ones, kept as memory only.
    Block* mPrevious = nullptr;
    Block* mRetired = nullptr;
};
