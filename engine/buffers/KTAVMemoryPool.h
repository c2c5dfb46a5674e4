#pragma once

#include "engine/buffers/KTAVMemoryPoolEntry.h"
#include "engine/buffers/KTAVMemoryPoolIndex.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/core/KTAVTimestamp.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A bounded list of blocks, each in use or free, that hands a freed block to
// the next request it fits (first fit in creation order). When the list is
// full a request may still get a plain, unrecorded block. The concrete pools
// supply the raw hooks; concrete destructors call Clear, since the hooks are
// gone once the base destructor runs.
//
// The free entries are kept per reuse class (a request is only ever served
// from its own class, so the first free entry of that class that fits is the
// first of the whole list) as bit sets in creation order, and every block
// finds its entry through a map, so a steady stream's get and release each
// take the mutex once, for a few loads and stores. The mutex is a plain one:
// no hook calls back into its pool.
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
    {
    }
    KTAVMemoryPool(const KTAVMemoryPool&) = delete;
    KTAVMemoryPool& operator=(const KTAVMemoryPool&) = delete;
    virtual ~KTAVMemoryPool() = default;

    virtual int64_t GetTotalSizeMB() = 0;

    // A block for config, or null. allowUnpooled lets a full list (or a pool
    // without entries) fall back to a block the pool does not record.
    virtual TBuffer Allocate(const std::string& ownerName, const TConfig& config, bool allowUnpooled)
    {
        if (mMaxEntryCount <= 0) {
            KTAVAssertionFailed();
            return allowUnpooled ? AllocateUnpooled(config) : TBuffer{};
        }
        {
            std::lock_guard<std::mutex> locker(mMutex);
            // Reuse pass: the request's own class only, first fit.
            const int reuseClass = ClampedClass(config);
            for (int32_t index = NextFree(mFree[reuseClass], 0); index >= 0;
                 index = NextFree(mFree[reuseClass], index + 1)) {
                Entry& entry = mEntries[static_cast<size_t>(index)];
                if (CanReuse(entry.mConfig, config)) {
                    HandOut(entry, index, ownerName);
                    return entry.mBuffer;
                }
            }
            // Growth pass: every free entry, first fit in creation order.
            for (int32_t index = NextFreeOfAny(0); index >= 0; index = NextFreeOfAny(index + 1)) {
                Entry& entry = mEntries[static_cast<size_t>(index)];
                if (!CanGrow(entry.mConfig, config))
                    continue;
                // A failed growth leaves the old block in place (the hook
                // keeps it valid, as realloc does), so nothing leaks.
                TBuffer grown = ReallocateRaw(entry.mBuffer, config);
                if (!grown) {
                    KTAVAssertionFailed();
                    return TBuffer{};
                }
                HandOut(entry, index, ownerName);
                if (grown != entry.mBuffer) {
                    mIndexOfBuffer.Erase(entry.mBuffer);
                    mIndexOfBuffer.Insert(grown, index);
                    entry.mBuffer = grown;
                }
                entry.mConfig = config;
                entry.mReuseClass = reuseClass;
                return grown;
            }
            if (static_cast<int64_t>(mEntries.size()) < mMaxEntryCount) {
                TBuffer buffer = AllocateRaw(config);
                if (!buffer) {
                    KTAVAssertionFailed();
                    return TBuffer{};
                }
                Entry entry;
                entry.mBuffer = buffer;
                entry.mConfig = config;
                entry.mOwnerName = ownerName;
                entry.mCreationTime = KTAVTimestamp::Now().GetMicroseconds();
                entry.mInUse = true;
                entry.mReuseClass = reuseClass;
                const auto index = static_cast<int32_t>(mEntries.size());
                mEntries.push_back(std::move(entry));
                mIndexOfBuffer.Insert(buffer, index);
                const size_t words = mEntries.size() / 64 + 1;
                for (std::vector<uint64_t>& free : mFree)
                    free.resize(words, 0);
                return buffer;
            }
        }
        return allowUnpooled ? AllocateUnpooled(config) : TBuffer{};
    }

    // Gives a block back: a pooled one becomes free, any other is freed.
    virtual void Release(TBuffer buffer)
    {
        if (!buffer)
            return;
        {
            std::lock_guard<std::mutex> locker(mMutex);
            const int32_t index = mIndexOfBuffer.Find(buffer);
            if (index >= 0) {
                Entry& entry = mEntries[static_cast<size_t>(index)];
                if (entry.mInUse) {
                    entry.mInUse = false;
                    SetFree(entry.mReuseClass, index, true);
                }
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
        for (Entry& entry : mEntries) {
            if (entry.mBuffer && !entry.mInUse)
                FreeRaw(entry.mBuffer);
        }
        mEntries.clear();
        mIndexOfBuffer.Clear();
        for (std::vector<uint64_t>& free : mFree)
            free.clear();
    }

    virtual void Dump() {}

    const std::string& GetName() const { return mName; }
    int32_t GetMaxEntryCount() const { return mMaxEntryCount; }
    // Stored for the caller; the pool itself does not enforce it.
    uint64_t GetSizeLimit() const { return mSizeLimit; }
    int32_t GetEntryCount()
    {
        std::lock_guard<std::mutex> locker(mMutex);
        return static_cast<int32_t>(mEntries.size());
    }
    int32_t GetInUseCount()
    {
        std::lock_guard<std::mutex> locker(mMutex);
        int32_t free = 0;
        for (const std::vector<uint64_t>& words : mFree) {
            for (uint64_t word : words)
                free += __builtin_popcountll(word);
        }
        return static_cast<int32_t>(mEntries.size()) - free;
    }

protected:
    virtual TBuffer AllocateRaw(const TConfig& config) = 0;
    // Null on failure, with the old buffer left valid and untouched.
    virtual TBuffer ReallocateRaw(TBuffer buffer, const TConfig& config) = 0;
    virtual void FreeRaw(TBuffer buffer) = 0;
    // A free entry made for entryConfig serves wanted as it is.
    virtual bool CanReuse(const TConfig& entryConfig, const TConfig& wanted) = 0;
    // A free entry made for entryConfig can be regrown to serve wanted.
    virtual bool CanGrow(const TConfig& entryConfig, const TConfig& wanted) = 0;
    // The reuse class of a configuration, 0 to kReuseClasses - 1: CanReuse
    // must hold only between configurations of one class. One class for all
    // by default.
    virtual int GetReuseClass(const TConfig&) { return 0; }

    // Calls visit on every entry, in creation order, under the mutex.
    template <typename Visit>
    void ForEachEntry(Visit visit)
    {
        std::lock_guard<std::mutex> locker(mMutex);
        for (const Entry& entry : mEntries)
            visit(entry);
    }

    std::string mName;
    std::unique_ptr<KTAVLogThrottle> mLogThrottle;
    int32_t mMaxEntryCount;
    uint64_t mSizeLimit;

private:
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

    void HandOut(Entry& entry, int32_t index, const std::string& ownerName)
    {
        entry.mInUse = true;
        SetFree(entry.mReuseClass, index, false);
        // Most hand-outs go to the owner of the last one: the compare spares the copy.
        if (entry.mOwnerName != ownerName)
            entry.mOwnerName = ownerName;
    }

    void SetFree(int reuseClass, int32_t index, bool free)
    {
        uint64_t& word = mFree[reuseClass][static_cast<size_t>(index) / 64];
        const uint64_t bit = uint64_t{1} << (index % 64);
        word = free ? (word | bit) : (word & ~bit);
    }

    // The first set bit at or after from, or -1.
    static int32_t NextFree(const std::vector<uint64_t>& words, int32_t from)
    {
        size_t w = static_cast<size_t>(from) / 64;
        if (w >= words.size())
            return -1;
        uint64_t word = words[w] & (~uint64_t{0} << (from % 64));
        while (word == 0) {
            if (++w >= words.size())
                return -1;
            word = words[w];
        }
        return static_cast<int32_t>(w * 64 + static_cast<size_t>(__builtin_ctzll(word)));
    }

    int32_t NextFreeOfAny(int32_t from) const
    {
        size_t w = static_cast<size_t>(from) / 64;
        uint64_t mask = ~uint64_t{0} << (from % 64);
        for (; w < mFree[0].size(); ++w, mask = ~uint64_t{0}) {
            uint64_t word = 0;
            for (const std::vector<uint64_t>& free : mFree)
                word |= free[w];
            word &= mask;
            if (word != 0)
                return static_cast<int32_t>(w * 64 + static_cast<size_t>(__builtin_ctzll(word)));
        }
        return -1;
    }

    // Under mMutex: the entries in creation order, each free entry's bit in
    // the set of its reuse class, and the entry of every pooled block.
    std::deque<Entry> mEntries;
    std::vector<uint64_t> mFree[kReuseClasses];
    KTAVMemoryPoolIndex<TBuffer> mIndexOfBuffer;
    std::mutex mMutex;
};
