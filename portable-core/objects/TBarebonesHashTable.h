#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "portable-core/base/NoxHash.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/CGenericConstructionPars.h"
#include "portable-core/objects/TAtomicCountedPtr.h"
#include "portable-core/objects/TBarebonesHashKeyTraits.h"
#include "portable-core/objects/TGenericConstructionLocal.h"
#include "portable-core/threads/CBarebonesSpinLocker.h"

// An open-addressing hash table of counted values that readers search without
// any lock while writers insert and grow under a spin lock of their own.
// Entries are never removed, only replaced.
//
// KeyTraits says how keys are stored in a slot (Atomic, with Load and Store),
// which key marks a free slot (IsEmpty), when two keys are equal (IsEqual)
// and where a key's probe starts (GetBucketHash modulo the buckets). An empty
// key is never stored. Value is a counted class; the table holds one
// reference to every value it stores.
//
// Publication: a writer stores a slot's value before its key, with full
// fences around the key, so a reader that sees a key also sees its value.
// Readers take their reference through the slot's TAtomicCountedPtr, so a
// writer replacing the value cannot release it under them. A block replaced
// by growth keeps its values until the growth after next; its memory stays
// until the table goes, so a reader still probing it never reads freed
// memory (blocks grow geometrically, so the retired ones together are smaller
// than the current one).
template <class Key, class Value, class KeyTraits = TBarebonesHashKeyTraits<Key>>
class TBarebonesHashTable {
public:
    // The first block holds NextHashTableSize(capacity) buckets. Throws when
    // it cannot be allocated.
    explicit TBarebonesHashTable(int capacity) { mCurrent.store(NewBlock(capacity), std::memory_order_release); }
    ~TBarebonesHashTable()
    {
        delete mPrevious;
        delete mCurrent.load(std::memory_order_acquire);
        while (mRetired) {
            Block* next = mRetired->nextRetired;
            delete mRetired;
            mRetired = next;
        }
    }
    TBarebonesHashTable(const TBarebonesHashTable&) = delete;
    TBarebonesHashTable& operator=(const TBarebonesHashTable&) = delete;

    // The value stored under key with a new reference, or null.
    CCountedPtr<Value> Find(const Key& key) const
    {
        if (KeyTraits::IsEmpty(key))
            return nullptr;
        for (;;) {
            const Block* block = mCurrent.load(std::memory_order_acquire);
            const int32_t buckets = block->buckets;
            int32_t index = StartBucket(key, buckets);
            for (int32_t probe = 0; probe < buckets; ++probe) {
                const Slot& slot = block->slots[index];
                const Key found = slot.key.Load();
                if (KeyTraits::IsEmpty(found))
                    return nullptr;
                if (KeyTraits::IsEqual(found, key)) {
                    CCountedPtr<Value> value = slot.value.Take();
                    // A block retired twice has let go of its values while
                    // this reader was still in it: look again in the current
                    // one.
                    if (!value && block != mCurrent.load(std::memory_order_acquire))
                        break;
                    return value;
                }
                index = index + 1 == buckets ? 0 : index + 1;
            }
            if (block == mCurrent.load(std::memory_order_acquire))
                return nullptr;
        }
    }

    // Stores value (the table takes its own reference) under key: false when
    // a new entry was added, true when the value of an equal key was replaced
    // (the old value loses the table's reference). An empty key stores
    // nothing and answers false. Throws when a growth cannot allocate.
    bool Insert(const Key& key, Value* value)
    {
        if (KeyTraits::IsEmpty(key))
            return false;
        for (;;) {
            Block* block = mCurrent.load(std::memory_order_acquire);
            const int32_t buckets = block->buckets;
            int32_t index = StartBucket(key, buckets);
            bool restart = false;
            for (int32_t probe = 0; probe < buckets && !restart; ++probe) {
                Slot& slot = block->slots[index];
                const Key found = slot.key.Load();
                if (KeyTraits::IsEmpty(found)) {
                    const int32_t count = block->count.load(std::memory_order_relaxed);
                    if (count >= block->threshold) {
                        GrowFrom(block, std::max<int64_t>(int64_t{count} * 20, buckets));
                        restart = true;
                        break;
                    }
                    CBarebonesSpinLocker locker(&mLock, true);
                    // Another writer may have grown the table or taken this
                    // slot since it was probed.
                    if (mCurrent.load(std::memory_order_acquire) != block || !KeyTraits::IsEmpty(slot.key.Load())) {
                        restart = true;
                        break;
                    }
                    // The value goes in first (a sequentially consistent
                    // exchange), then the key with sequentially consistent
                    // stores: readers see the key only after the value.
                    slot.value.Replace(CCountedPtr<Value>(value));
                    do
                        slot.key.Store(key);
                    while (!KeyTraits::IsEqual(slot.key.Load(), key));
                    block->count.fetch_add(1, std::memory_order_seq_cst);
                    return false;
                }
                if (KeyTraits::IsEqual(found, key)) {
                    CBarebonesSpinLocker locker(&mLock, true);
                    if (mCurrent.load(std::memory_order_acquire) != block) {
                        restart = true;
                        break;
                    }
                    slot.value.Replace(CCountedPtr<Value>(value));
                    return true;
                }
                index = index + 1 == buckets ? 0 : index + 1;
            }
            // A full probe with no free slot cannot happen below the
            // threshold; grow all the same rather than loop.
            if (!restart)
                GrowFrom(block, int64_t{buckets} * 2);
        }
    }

    // Moves every entry into a new block of NextHashTableSize(size) buckets.
    // Throws when the block cannot be allocated; the current block then stays.
    void Grow(int size)
    {
        CBarebonesSpinLocker locker(&mLock, true);
        GrowLocked(size);
    }

    // The current block's figures (writers change them under the lock).
    int32_t GetCount() const { return mCurrent.load(std::memory_order_acquire)->count.load(std::memory_order_relaxed); }
    int32_t GetCapacity() const { return mCurrent.load(std::memory_order_acquire)->buckets; }
    int32_t GetLimit() const { return mCurrent.load(std::memory_order_acquire)->threshold; }

private:
    struct Slot {
        typename KeyTraits::Atomic key;
        TAtomicCountedPtr<Value> value;
    };
    // The entry count, bucket count and growth threshold, then the slots,
    // every one empty.
    struct Block {
        explicit Block(int32_t bucketCount)
            : buckets(bucketCount), threshold(bucketCount / 10), slots(new Slot[static_cast<size_t>(bucketCount)])
        {
        }
        ~Block() { delete[] slots; }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        std::atomic<int32_t> count{0};
        const int32_t buckets;
        const int32_t threshold;
        Slot* const slots;
        // The chain of blocks whose values are gone but whose memory a late
        // reader may still probe.
        Block* nextRetired = nullptr;
    };

    static int32_t StartBucket(const Key& key, int32_t buckets)
    {
        return static_cast<int32_t>(KeyTraits::GetBucketHash(key) % static_cast<uint32_t>(buckets));
    }

    // A block is made with the throwing construction: out of memory leaves as
    // an exception.
    static Block* NewBlock(int64_t size)
    {
        CGenericConstructionPars pars;
        pars.throwOnError = 1;
        TGenericConstructionLocal<Block, int32_t>::Construct(
            pars, NextHashTableSize(static_cast<int>(std::min<int64_t>(size, INT32_MAX))));
        return static_cast<Block*>(pars.result);
    }

    void GrowFrom(const Block* seen, int64_t size)
    {
        CBarebonesSpinLocker locker(&mLock, true);
        if (mCurrent.load(std::memory_order_acquire) == seen)
            GrowLocked(size);
    }

    void GrowLocked(int64_t size)
    {
        Block* old = mCurrent.load(std::memory_order_acquire);
        Block* block = NewBlock(size);
        int32_t moved = 0;
        for (int32_t i = 0; i < old->buckets; ++i) {
            const Slot& from = old->slots[i];
            const Key key = from.key.Load();
            if (KeyTraits::IsEmpty(key))
                continue;
            int32_t index = StartBucket(key, block->buckets);
            while (!KeyTraits::IsEmpty(block->slots[index].key.Load()))
                index = index + 1 == block->buckets ? 0 : index + 1;
            block->slots[index].value.Replace(from.value.Take());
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
        for (int32_t i = 0; i < block->buckets; ++i)
            block->slots[i].value.Replace(nullptr);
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
