#pragma once

#include "engine/buffers/KTAVMemoryPoolEntry.h"
#include "engine/buffers/KTAVMemoryPoolIndex.h"
#include "engine/buffers/KTAVMemoryPoolThreadCache.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/core/KTAVTimestamp.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// A bounded list of blocks, each in use or free, that hands a freed block to
// the next request it fits (first fit in creation order). When the list is
// full a request may still get a plain, unrecorded block. The concrete pools
// supply the raw hooks; concrete destructors call Clear, since the hooks are
// gone once the base destructor runs.
//
// A thread that frees a block it took remembers it (KTAVMemoryPoolThreadCache)
// and takes it again, or gives it back, with one compare-and-swap on the
// entry's state word and no lock, provided no earlier free entry of the same
// reuse class is waiting in the pool's shared free set. Everything else (a
// block freed by another thread, growth, a new entry, Clear) takes the mutex,
// where the passes walk the whole list in creation order and may take any
// free entry, remembered or not. One thread alone thus gets exactly the first
// fit; across threads a thread's own freed block may win over an earlier one
// that another thread freed and still remembers. Entry counts, owner names and
// the in-use accounting stay exact.
//
// A block that stays free for about ten seconds gives its memory back to the
// system (ReturnPages); the entry stays and serves again. The look for such
// blocks rides on the mutex's passes, at most once a second, and costs the
// lock-free paths nothing.
template <typename TBuffer, typename TConfig>
class KTAVMemoryPool {
public:
    using Entry = KTAVMemoryPoolEntry<TBuffer, TConfig>;
    // Reuse classes a pool may sort its requests into (GetReuseClass).
    static constexpr int kReuseClasses = 4;

    KTAVMemoryPool(const std::string& name, int32_t maxEntryCount, uint64_t sizeLimit)
        : mName(name)
        , mLogThrottle(std::make_unique<KTAVLogThrottle>(KTAVDuration::OneMinute(), 2))
        , mMaxEntryCount(maxEntryCount)
        , mSizeLimit(sizeLimit)
        , mSerial(NextSerial())
        , mLink(std::make_shared<Link>(this))
        , mFreeWords((std::clamp<int32_t>(maxEntryCount, 0, kMaxRemembered) + 63) / 64)
    {
        for (auto& words : mFreeBits) {
            words = std::make_unique<std::atomic<uint64_t>[]>(static_cast<size_t>(mFreeWords) + 1);
            for (int32_t w = 0; w <= mFreeWords; ++w)
                words[static_cast<size_t>(w)].store(0, std::memory_order_relaxed);
        }
    }
    KTAVMemoryPool(const KTAVMemoryPool&) = delete;
    KTAVMemoryPool& operator=(const KTAVMemoryPool&) = delete;
    virtual ~KTAVMemoryPool()
    {
        // Threads that still remember entries of this pool find it gone.
        std::lock_guard<std::mutex> hold(mLink->mMutex);
        mLink->mPool = nullptr;
    }

    virtual int64_t GetTotalSizeMB() = 0;

    // A block for config, or null. allowUnpooled lets a full list (or a pool
    // without entries) fall back to a block the pool does not record.
    virtual TBuffer Allocate(const std::string& ownerName, const TConfig& config, bool allowUnpooled)
    {
        if (mMaxEntryCount <= 0) {
            KTAVAssertionFailed();
            return allowUnpooled ? AllocateUnpooled(config) : TBuffer{};
        }
        Cache& cache = LocalCache();
        const int reuseClass = ClampedClass(config);
        TBuffer buffer{};
        if (TakeRemembered(cache, ownerName, config, reuseClass, &buffer))
            return buffer;
        bool served = false;
        {
            std::lock_guard<std::mutex> locker(mMutex);
            served = AllocateLocked(cache, ownerName, config, reuseClass, &buffer);
        }
        if (served)
            return buffer;
        return allowUnpooled ? AllocateUnpooled(config) : TBuffer{};
    }

    // Gives a block back: a pooled one becomes free, any other is freed.
    virtual void Release(TBuffer buffer)
    {
        if (!buffer)
            return;
        Cache& cache = LocalCache();
        const int slot = cache.FindHeld(buffer);
        if (slot >= 0) {
            typename Cache::Record& held = cache.mRecord[slot];
            uint64_t state = held.state;
            const uint64_t cached = Entry::Next(state, Entry::kCached);
            if (held.entry->mState.compare_exchange_strong(state, cached, std::memory_order_acq_rel)) {
                held.state = cached;
                cache.MakeFree(slot);
                return;
            }
            cache.MakeEmpty(slot);
        }
        {
            std::lock_guard<std::mutex> locker(mMutex);
            const int32_t index = mIndexOfBuffer.Find(buffer);
            if (index >= 0) {
                Entry& entry = mEntries[static_cast<size_t>(index)];
                uint64_t state = entry.mState.load(std::memory_order_acquire);
                while (Entry::StatusOf(state) == Entry::kInUse) {
                    if (entry.mState.compare_exchange_weak(state, Entry::Next(state, Entry::kFree),
                                                           std::memory_order_acq_rel)) {
                        SetFree(entry.mReuseClass, index, true);
                        break;
                    }
                }
                ReturnIdleMemoryLocked();
                return;
            }
        }
        FreeRaw(buffer);
    }

    // Frees every free block and empties the list. A block still in use is
    // not freed here: its holder's Release no longer finds it in the list and
    // frees it then, so every block is freed exactly once.
    virtual void Clear()
    {
        std::lock_guard<std::mutex> locker(mMutex);
        for (int32_t index = 0; index < mEntryCount; ++index) {
            Entry& entry = mEntries[static_cast<size_t>(index)];
            const uint64_t state = Retire(entry);
            if (Entry::IsFree(state) && entry.mBuffer)
                FreeRaw(entry.mBuffer);
            entry.mBuffer = TBuffer{};
        }
        mEntryCount = 0;
        mIndexOfBuffer.Clear();
        for (auto& words : mFreeBits) {
            for (int32_t w = 0; w <= mFreeWords; ++w)
                words[static_cast<size_t>(w)].store(0, std::memory_order_relaxed);
        }
    }

    virtual void Dump() {}

    const std::string& GetName() const { return mName; }
    int32_t GetMaxEntryCount() const { return mMaxEntryCount; }
    // Stored for the caller; the pool itself does not enforce it.
    uint64_t GetSizeLimit() const { return mSizeLimit; }
    int32_t GetEntryCount()
    {
        std::lock_guard<std::mutex> locker(mMutex);
        return mEntryCount;
    }
    int32_t GetInUseCount()
    {
        std::lock_guard<std::mutex> locker(mMutex);
        int32_t inUse = 0;
        for (int32_t index = 0; index < mEntryCount; ++index)
            inUse += mEntries[static_cast<size_t>(index)].IsInUse() ? 1 : 0;
        return inUse;
    }

protected:
    virtual TBuffer AllocateRaw(const TConfig& config) = 0;
    // Null on failure, with the old buffer left valid and untouched.
    virtual TBuffer ReallocateRaw(TBuffer buffer, const TConfig& config) = 0;
    virtual void FreeRaw(TBuffer buffer) = 0;
    // A free entry made for entryConfig serves wanted as it is. Called with
    // and without the mutex: it must depend on its arguments only.
    virtual bool CanReuse(const TConfig& entryConfig, const TConfig& wanted) = 0;
    // A free entry made for entryConfig can be regrown to serve wanted.
    virtual bool CanGrow(const TConfig& entryConfig, const TConfig& wanted) = 0;
    // Gives the memory of a free block back to the system while the block
    // stays valid (its bytes may read as zero afterwards). Called under the
    // mutex; nothing by default.
    virtual void ReturnPages(TBuffer, const TConfig&) {}
    // A block handed out for wanted, of which touched may hold pages: gives
    // back what lies past wanted when that is worth a call, and updates
    // touched. Called by the block's holder; nothing by default.
    virtual void ReturnTail(TBuffer, TConfig&, const TConfig&) {}
    // The reuse class of a configuration, 0 to kReuseClasses - 1: CanReuse
    // must hold only between configurations of one class. One class for all
    // by default.
    virtual int GetReuseClass(const TConfig&) { return 0; }

    // Calls visit on every entry, in creation order, under the mutex.
    template <typename Visit>
    void ForEachEntry(Visit visit)
    {
        std::lock_guard<std::mutex> locker(mMutex);
        for (int32_t index = 0; index < mEntryCount; ++index)
            visit(static_cast<const Entry&>(mEntries[static_cast<size_t>(index)]));
    }

    std::string mName;
    std::unique_ptr<KTAVLogThrottle> mLogThrottle;
    int32_t mMaxEntryCount;
    uint64_t mSizeLimit;

private:
    using Cache = KTAVMemoryPoolThreadCache<TBuffer, TConfig>;
    // Entries past this index are never remembered by a thread.
    static constexpr int32_t kMaxRemembered = 1 << 16;

    // The pool as the threads' tables see it: null once the pool is gone.
    struct Link {
        explicit Link(KTAVMemoryPool* pool) : mPool(pool) {}
        std::mutex mMutex;
        KTAVMemoryPool* mPool;
    };

    // A thread's caches of the few pools it used last. A cache that leaves
    // the table (the thread ends, or uses more pools) gives its remembered
    // entries back to its pool's shared free sets, if the pool still lives.
    struct ThreadTable {
        static constexpr int kPools = 8;
        struct Slot {
            uint64_t serial = 0;
            std::shared_ptr<Link> link;
            std::unique_ptr<Cache> cache;
        };
        Slot slots[kPools];
        int next = 0;
        // The slot found last.
        int last = 0;

        ~ThreadTable()
        {
            for (Slot& slot : slots)
                GiveBack(slot);
        }
        static void GiveBack(Slot& slot)
        {
            if (!slot.cache)
                return;
            std::lock_guard<std::mutex> hold(slot.link->mMutex);
            if (slot.link->mPool)
                slot.link->mPool->ForgetAll(*slot.cache);
        }
    };

    static uint64_t NextSerial()
    {
        static std::atomic<uint64_t> serials{0};
        return serials.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    static ThreadTable& LocalTable()
    {
        static thread_local ThreadTable table;
        return table;
    }

    Cache& LocalCache()
    {
        ThreadTable& table = LocalTable();
        if (table.slots[table.last].serial == mSerial)
            return *table.slots[table.last].cache;
        return BindCache(table);
    }

    __attribute__((noinline)) Cache& BindCache(ThreadTable& table)
    {
        for (int i = 0; i < ThreadTable::kPools; ++i) {
            if (table.slots[i].serial == mSerial) {
                table.last = i;
                return *table.slots[i].cache;
            }
        }
        const int i = table.next;
        table.next = (table.next + 1) % ThreadTable::kPools;
        typename ThreadTable::Slot& slot = table.slots[i];
        ThreadTable::GiveBack(slot);
        slot.serial = mSerial;
        slot.link = mLink;
        slot.cache = std::make_unique<Cache>();
        table.last = i;
        return *slot.cache;
    }

    // Owner names are short and mostly equal to the last: compared inline.
    static bool SameText(const std::string& a, const std::string& b)
    {
        const size_t size = a.size();
        if (size != b.size())
            return false;
        const char* x = a.data();
        const char* y = b.data();
        for (size_t i = 0; i < size; ++i) {
            if (x[i] != y[i])
                return false;
        }
        return true;
    }

    // The remembered entry that first fit allows, taken without the mutex.
    bool TakeRemembered(Cache& cache, const std::string& ownerName, const TConfig& config, int reuseClass,
                        TBuffer* out)
    {
        int best = -1;
        for (uint32_t slots = cache.mFreeSlots; slots != 0; slots &= slots - 1) {
            const int slot = __builtin_ctz(slots);
            if ((best < 0 || cache.mIndex[slot] < cache.mIndex[best]) && cache.mRecord[slot].reuseClass == reuseClass &&
                CanReuse(cache.mRecord[slot].config, config))
                best = slot;
        }
        if (best < 0 || AnyFreeBefore(reuseClass, cache.mIndex[best]))
            return false;
        typename Cache::Record& record = cache.mRecord[best];
        uint64_t state = record.state;
        const uint64_t inUse = Entry::Next(state, Entry::kInUse);
        if (!record.entry->mState.compare_exchange_strong(state, inUse, std::memory_order_acq_rel)) {
            cache.MakeEmpty(best);
            return false;
        }
        record.state = inUse;
        cache.MakeHeld(best);
        ReturnTail(cache.mBuffer[best], record.entry->mTouched, config);
        if (!SameText(record.owner, ownerName)) {
            record.owner = ownerName;
            std::lock_guard<std::mutex> locker(mMutex);
            if (record.entry->mState.load(std::memory_order_acquire) == inUse)
                record.entry->mOwnerName = ownerName;
        }
        *out = cache.mBuffer[best];
        return true;
    }

    // Hands a remembered entry back to the shared free set.
    void Forget(Cache& cache, int slot)
    {
        typename Cache::Record& record = cache.mRecord[slot];
        uint64_t state = record.state;
        if (cache.IsFree(slot) &&
            record.entry->mState.compare_exchange_strong(state, Entry::Next(state, Entry::kFree),
                                                         std::memory_order_acq_rel))
            SetFree(record.reuseClass, cache.mIndex[slot], true);
        cache.MakeEmpty(slot);
    }

    void ForgetAll(Cache& cache)
    {
        for (int slot = 0; slot < Cache::kSlots; ++slot)
            Forget(cache, slot);
    }

    // Under mMutex: the passes of a request that this thread's records did
    // not serve. False when the list is full and nothing served.
    bool AllocateLocked(Cache& cache, const std::string& ownerName, const TConfig& config, int reuseClass,
                        TBuffer* out)
    {
        ReturnIdleMemoryLocked();
        // Reuse pass: first fit in creation order.
        for (int32_t index = 0; index < mEntryCount; ++index) {
            Entry& entry = mEntries[static_cast<size_t>(index)];
            uint64_t state = entry.mState.load(std::memory_order_acquire);
            if (!Entry::IsFree(state) || !CanReuse(entry.mConfig, config))
                continue;
            if (Claim(entry, index, &state)) {
                ReturnTail(entry.mBuffer, entry.mTouched, config);
                *out = HandOut(cache, entry, index, state, ownerName);
                return true;
            }
        }
        // Growth pass: every free entry, first fit in creation order.
        for (int32_t index = 0; index < mEntryCount; ++index) {
            Entry& entry = mEntries[static_cast<size_t>(index)];
            uint64_t state = entry.mState.load(std::memory_order_acquire);
            if (!Entry::IsFree(state) || !CanGrow(entry.mConfig, config) || !Claim(entry, index, &state))
                continue;
            // A failed growth leaves the old block in place (the hook keeps
            // it valid, as realloc does), so nothing leaks.
            TBuffer grown = ReallocateRaw(entry.mBuffer, config);
            if (!grown) {
                entry.mState.store(Entry::Next(state, Entry::kFree), std::memory_order_release);
                SetFree(entry.mReuseClass, index, true);
                KTAVAssertionFailed();
                *out = TBuffer{};
                return true;
            }
            if (grown != entry.mBuffer) {
                mIndexOfBuffer.Erase(entry.mBuffer);
                mIndexOfBuffer.Insert(grown, index);
                entry.mBuffer = grown;
            }
            entry.mConfig = config;
            entry.mTouched = config;
            entry.mReuseClass = reuseClass;
            *out = HandOut(cache, entry, index, state, ownerName);
            return true;
        }
        if (mEntryCount >= mMaxEntryCount)
            return false;
        TBuffer buffer = AllocateRaw(config);
        if (!buffer) {
            KTAVAssertionFailed();
            *out = TBuffer{};
            return true;
        }
        const int32_t index = mEntryCount;
        // Entries left by Clear are taken again in place: no thread reads
        // more of an entry than its state word without owning it.
        Entry& entry = static_cast<size_t>(index) < mEntries.size() ? mEntries[static_cast<size_t>(index)]
                                                                     : mEntries.emplace_back();
        entry.mBuffer = buffer;
        entry.mConfig = config;
        entry.mTouched = config;
        entry.mOwnerName = ownerName;
        entry.mCreationTime = KTAVTimestamp::Now().GetMicroseconds();
        entry.mReuseClass = reuseClass;
        const uint64_t state = Entry::Next(entry.mState.load(std::memory_order_relaxed), Entry::kInUse);
        entry.mState.store(state, std::memory_order_release);
        ++mEntryCount;
        mIndexOfBuffer.Insert(buffer, index);
        // A bit a thread set while Clear ran may have outlived the old entry.
        for (int c = 0; c < kReuseClasses; ++c)
            SetFree(c, index, false);
        Hold(cache, entry, index, state);
        *out = buffer;
        return true;
    }

    // Takes a free entry for the caller; state becomes its in-use word.
    bool Claim(Entry& entry, int32_t index, uint64_t* state)
    {
        while (Entry::IsFree(*state)) {
            const uint64_t before = *state;
            if (entry.mState.compare_exchange_weak(*state, Entry::Next(before, Entry::kInUse),
                                                   std::memory_order_acq_rel)) {
                if (Entry::StatusOf(before) == Entry::kFree)
                    SetFree(entry.mReuseClass, index, false);
                *state = Entry::Next(before, Entry::kInUse);
                return true;
            }
        }
        return false;
    }

    // Under mMutex, for an entry just claimed.
    TBuffer HandOut(Cache& cache, Entry& entry, int32_t index, uint64_t state, const std::string& ownerName)
    {
        // Most hand-outs go to the owner of the last one: the compare spares the copy.
        if (entry.mOwnerName != ownerName)
            entry.mOwnerName = ownerName;
        Hold(cache, entry, index, state);
        return entry.mBuffer;
    }

    // Under mMutex: this thread's record of an entry it now holds.
    void Hold(Cache& cache, Entry& entry, int32_t index, uint64_t state)
    {
        if (index >= kMaxRemembered)
            return;
        const int slot = cache.SlotFor(entry.mBuffer, [this, &cache] {
            // The latest-made remembered entry gives way (first fit prefers
            // the early ones), else a held one, whose release then takes the
            // mutex.
            int victim = 0;
            for (int i = 1; i < Cache::kSlots; ++i) {
                const bool freeI = cache.IsFree(i);
                const bool freeVictim = cache.IsFree(victim);
                if (freeI != freeVictim ? freeI : cache.mIndex[i] > cache.mIndex[victim])
                    victim = i;
            }
            Forget(cache, victim);
            return victim;
        });
        typename Cache::Record& held = cache.mRecord[slot];
        cache.MakeHeld(slot);
        cache.mBuffer[slot] = entry.mBuffer;
        cache.mIndex[slot] = index;
        held.entry = &entry;
        held.state = state;
        held.reuseClass = entry.mReuseClass;
        held.config = entry.mConfig;
        held.owner = entry.mOwnerName;
    }

    // Under mMutex: blocks whose state word has not changed, free, since a
    // look at least kIdleMicroseconds ago give their memory back. A block a
    // thread remembers is first taken from it (its record no longer matches
    // the state word, so its next use goes through the mutex).
    void ReturnIdleMemoryLocked()
    {
        const int64_t now = KTAVTimestamp::Now().GetMicroseconds();
        if (mLastIdleLook >= 0 && now - mLastIdleLook < kIdleLookMicroseconds && now >= mLastIdleLook)
            return;
        mLastIdleLook = now;
        for (int32_t index = 0; index < mEntryCount; ++index) {
            Entry& entry = mEntries[static_cast<size_t>(index)];
            uint64_t state = entry.mState.load(std::memory_order_acquire);
            if (state != entry.mSeenState || entry.mSeenSince < 0) {
                entry.mSeenState = state;
                entry.mSeenSince = now;
                continue;
            }
            if (!Entry::IsFree(state) || state == entry.mReturnedState || now - entry.mSeenSince < kIdleMicroseconds)
                continue;
            if (Entry::StatusOf(state) == Entry::kCached) {
                const uint64_t free = Entry::Next(state, Entry::kFree);
                if (!entry.mState.compare_exchange_strong(state, free, std::memory_order_acq_rel))
                    continue;
                SetFree(entry.mReuseClass, index, true);
                state = free;
                entry.mSeenState = free;
            }
            ReturnPages(entry.mBuffer, entry.mConfig);
            entry.mTouched = TConfig{};
            entry.mReturnedState = state;
        }
    }

    static uint64_t Retire(Entry& entry)
    {
        uint64_t state = entry.mState.load(std::memory_order_acquire);
        while (!entry.mState.compare_exchange_weak(state, Entry::Next(state, Entry::kRetired),
                                                   std::memory_order_acq_rel))
            ;
        return state;
    }

    TBuffer AllocateUnpooled(const TConfig& config)
    {
        TBuffer buffer = AllocateRaw(config);
        if (!buffer)
            KTAVAssertionFailed();
        return buffer;
    }

    int ClampedClass(const TConfig& config)
    {
        const int reuseClass = GetReuseClass(config);
        return reuseClass >= 0 && reuseClass < kReuseClasses ? reuseClass : 0;
    }

    void SetFree(int reuseClass, int32_t index, bool free)
    {
        if (index >= kMaxRemembered)
            return;
        std::atomic<uint64_t>& word = mFreeBits[reuseClass][static_cast<size_t>(index) / 64];
        const uint64_t bit = uint64_t{1} << (index % 64);
        if (free)
            word.fetch_or(bit, std::memory_order_release);
        else
            word.fetch_and(~bit, std::memory_order_release);
    }

    // An entry of the class before index is free and remembered by no thread.
    bool AnyFreeBefore(int reuseClass, int32_t index) const
    {
        const std::atomic<uint64_t>* words = mFreeBits[reuseClass].get();
        const int32_t last = index / 64;
        for (int32_t w = 0; w < last; ++w) {
            if (words[w].load(std::memory_order_acquire) != 0)
                return true;
        }
        const uint64_t below = (uint64_t{1} << (index % 64)) - 1;
        return (words[last].load(std::memory_order_acquire) & below) != 0;
    }

    static constexpr int64_t kIdleMicroseconds = 10'000'000;
    static constexpr int64_t kIdleLookMicroseconds = 1'000'000;

    const uint64_t mSerial;
    const std::shared_ptr<Link> mLink;
    // Under mMutex: engine time of the last look for idle blocks.
    int64_t mLastIdleLook = -1;
    // Under mMutex: the entries in creation order (the first mEntryCount of
    // them are the list; the rest were left by Clear and are taken again in
    // place) and the entry of every pooled block.
    std::deque<Entry> mEntries;
    int32_t mEntryCount = 0;
    KTAVMemoryPoolIndex<TBuffer> mIndexOfBuffer;
    // Per reuse class, the free entries that no thread remembers, by index.
    const int32_t mFreeWords;
    std::unique_ptr<std::atomic<uint64_t>[]> mFreeBits[kReuseClasses];
    std::mutex mMutex;
};
